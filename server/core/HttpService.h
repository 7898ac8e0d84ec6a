#pragma once
// The HTTP side of the server (cpp-httplib): routes, JSON in and out, the body limit, JSON
// errors with their status codes, session and admin checks, and one access-log line per
// request. Handlers run on the pool's threads and keep nothing between requests.
//
// A handler reports a refusal by throwing ApiError(status, reason): the client gets
// {"error": reason} with that status. Anything else thrown is a server failure: 500 with
// {"error": "the server failed"}, and the cause goes to the error log (never to the client).

#include <httplib.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/AccessLog.h"
#include "core/ServerClock.h"
#include "core/ServerSettings.h"
#include "core/Sessions.h"
#include "storage/Database.h"

namespace server {

class ApiError : public std::runtime_error {
 public:
    ApiError(int status, const std::string& reason) : std::runtime_error(reason), status_(status) {}
    int Status() const { return status_; }

 private:
    int status_;
};

struct ApiRequest {
    const httplib::Request& http;
    // The parsed JSON object of a JSON endpoint; null elsewhere.
    nlohmann::json body;

    // The token of "Authorization: Bearer <token>"; empty when there is none.
    std::string Bearer() const;
    // A field of a URL-encoded form body or of the query; empty when absent.
    std::string Field(const std::string& name) const;
    bool HasField(const std::string& name) const;

    // Members of `body`, checked: a missing or mistyped member is a 400 naming it.
    std::string Text(const char* member, size_t maxLength, bool required = true) const;
    int64_t Integer(const char* member, int64_t min, int64_t max) const;
    bool Flag(const char* member, bool fallback) const;
};

class HttpService {
 public:
    HttpService(const ServerSettings& settings, Database& db, const ServerClock& clock,
                AccessLog& log);
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    using JsonHandler = std::function<nlohmann::json(const ApiRequest&)>;
    using RawHandler = std::function<void(const ApiRequest&, httplib::Response&)>;

    // A POST whose body must be a JSON object (else 400); the handler's value is the 200 answer.
    void PostJson(const std::string& path, JsonHandler handler);
    // A GET answered with the handler's JSON.
    void GetJson(const std::string& path, JsonHandler handler);
    // Routes that write their own answer (forms, pages).
    void Post(const std::string& path, RawHandler handler);
    void Get(const std::string& path, RawHandler handler);

    // The subject of the request's session token of this kind, or ApiError 401.
    std::string RequireSession(SqlConnection& db, const ApiRequest& request,
                               std::string_view kind) const;
    // The admin token of the settings ("adminToken") as a bearer token, or ApiError 401 (403
    // when the server has no admin token configured: admin paths are then closed).
    void RequireAdmin(const ApiRequest& request) const;

    Database& Db() { return db_; }
    const ServerClock& Clock() const { return clock_; }
    const Sessions& SessionStore() const { return sessions_; }
    const ServerSettings& Settings() const { return settings_; }
    AccessLog& Log() { return log_; }

    // Binds to the settings' address and port (0: one the kernel picks). The bound port, or
    // -1 when the address cannot be bound.
    int Bind();
    // Serves until Stop(); false when the server failed.
    bool Serve();
    void Stop();

 private:
    void Guard(const httplib::Request& req, httplib::Response& res,
               const std::function<void(ApiRequest&)>& work, bool jsonBody);

    const ServerSettings& settings_;
    Database& db_;
    const ServerClock& clock_;
    AccessLog& log_;
    Sessions sessions_;
    std::unique_ptr<httplib::Server> http_;
};

// {"error": reason} with a status.
void SendError(httplib::Response& res, int status, const std::string& reason);

}  // namespace server
