/*
 * Wraps a cpp-httplib server so that handlers get a checked request and refuse by throwing. Routes
 * added through PostJson, GetJson, Post and Get run inside Guard, which builds the ApiRequest,
 * parses the body where JSON is expected and turns exceptions into error answers. Hooks set in the
 * constructor work around that: one stamps the start time, one fills empty error bodies, one logs
 * the finished request. Bind must succeed before Serve, which then blocks its thread until Stop is
 * called from another.
 */
#include "core/HttpService.h"

#include <chrono>
#include <limits>

#include "core/Secrets.h"

namespace server {
namespace {

// Set by the pre-routing hook and read by the logger. One value per thread is enough, because
// httplib takes a request from routing to logging on the same pool thread.
thread_local std::chrono::steady_clock::time_point requestStart;

const char* StatusReason(int status) {
    switch (status) {
        case 400:
            return "the request is malformed";
        case 401:
            return "no valid session token";
        case 403:
            return "forbidden";
        case 404:
            return "not found";
        case 405:
            return "method not allowed";
        case 413:
            return "the request body is too large";
        case 414:
            return "the request address is too long";
        case 431:
            return "the request headers are too large";
        default:
            // Covers every status not listed: 502 gives "the server failed", 409 "the request
            // failed".
            return status >= 500 ? "the server failed" : "the request failed";
    }
}

}  // namespace

void SendError(httplib::Response& res, int status, const std::string& reason) {
    res.status = status;
    res.set_content(nlohmann::json{{"error", reason}}.dump(), "application/json; charset=utf-8");
}

std::string ApiRequest::Bearer() const {
    std::string value = http.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    // The <= also turns away a header that is the prefix with nothing after it. The match is
    // case-sensitive, so "bearer x" counts as no token.
    if (value.size() <= prefix.size() || value.compare(0, prefix.size(), prefix) != 0) return {};
    return value.substr(prefix.size());
}

std::string ApiRequest::Field(const std::string& name) const {
    return http.has_param(name.c_str()) ? http.get_param_value(name.c_str()) : std::string();
}

bool ApiRequest::HasField(const std::string& name) const { return http.has_param(name.c_str()); }

std::string ApiRequest::Text(const char* member, size_t maxLength, bool required) const {
    auto it = body.find(member);
    // An explicit JSON null counts as missing, so an optional member may be sent as null and comes
    // back as an empty text.
    if (it == body.end() || it->is_null()) {
        if (required) throw ApiError(400, std::string("\"") + member + "\" is missing");
        return {};
    }
    if (!it->is_string()) throw ApiError(400, std::string("\"") + member + "\" must be a text");
    const auto& s = it->get_ref<const std::string&>();
    // The limit counts UTF-8 bytes, not characters: "é" takes two.
    if (s.size() > maxLength)
        throw ApiError(400, std::string("\"") + member + "\" is longer than " +
                                std::to_string(maxLength) + " bytes");
    return s;
}

int64_t ApiRequest::Integer(const char* member, int64_t min, int64_t max) const {
    auto it = body.find(member);
    // A number written as 5.0 is a float to the parser and is refused, even though its value is
    // whole.
    if (it == body.end() || !it->is_number_integer())
        throw ApiError(400, std::string("\"") + member + "\" must be an integer");
    int64_t v = 0;
    // The parser stores non-negative integers as unsigned, so they can exceed int64_t. Without the
    // check before the cast, 9223372036854775808 would turn into a negative number and be judged
    // by the wrong value.
    if (it->is_number_unsigned()) {
        auto u = it->get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            throw ApiError(400, std::string("\"") + member + "\" is out of range");
        v = static_cast<int64_t>(u);
    } else {
        v = it->get<int64_t>();
    }
    if (v < min || v > max)
        throw ApiError(400, std::string("\"") + member + "\" must be between " +
                                std::to_string(min) + " and " + std::to_string(max));
    return v;
}

// Strict about types: 0, 1 and "true" are refused rather than converted; only an absent or null
// member gives the fallback.
bool ApiRequest::Flag(const char* member, bool fallback) const {
    auto it = body.find(member);
    if (it == body.end() || it->is_null()) return fallback;
    if (!it->is_boolean())
        throw ApiError(400, std::string("\"") + member + "\" must be true or false");
    return it->get<bool>();
}

// The settings, database, clock and log are kept by reference and must outlive the service. The
// session length is computed in 64 bits, since the default 30 days are 2,592,000,000 ms, more than
// a 32-bit int holds.
HttpService::HttpService(const ServerSettings& settings, Database& db, const ServerClock& clock,
                         AccessLog& log)
    : settings_(settings),
      db_(db),
      clock_(clock),
      log_(log),
      sessions_(clock, settings.GetInt("sessionDays", 30) * 24 * 3600 * 1000),
      http_(std::make_unique<httplib::Server>()) {
    int threads = static_cast<int>(settings.GetInt("threads", 8));
    // A pool without threads would never run a handler, so zero and negative settings become one
    // thread.
    if (threads < 1) threads = 1;
    // httplib calls this when it starts to listen, and owns and deletes the pool it gets.
    http_->new_task_queue = [threads] {
        return new httplib::ThreadPool(static_cast<size_t>(threads));
    };
    http_->set_payload_max_length(static_cast<size_t>(settings.GetInt("bodyLimitBytes", 65536)));
    http_->set_keep_alive_timeout(5);
    http_->set_read_timeout(10);
    http_->set_write_timeout(10);
    http_->set_tcp_nodelay(true);
    http_->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        requestStart = std::chrono::steady_clock::now();
        // Unhandled lets the normal routing go on; Handled would end the request here.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Statuses httplib answers itself (413, 404, 400 ...) get a JSON body too.
    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // httplib runs this hook for every status from 400 up, including those Guard has set, so a
        // body that is already there must be kept.
        if (res.body.empty()) SendError(res, res.status, StatusReason(res.status));
    });
    // Guard handles whatever derives from std::exception, so what arrives here from a route is a
    // thrown value of another type, with no text to log.
    http_->set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, const std::exception_ptr&) {
            log_.Event("error", "unhandled failure", {{"path", req.path}});
            SendError(res, 500, StatusReason(500));
        });
    // httplib calls the logger after writing the response, so the time includes sending it.
    http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                              requestStart)
                        .count();
        log_.Request(req.method, req.path, res.status, ms, res.body.size(), req.remote_addr);
    });
}

HttpService::~HttpService() { Stop(); }

// The one place where a handler's exceptions become answers. ApiError is caught first because it
// is a std::exception too: in the other order every refusal would end as a 500.
void HttpService::Guard(const httplib::Request& req, httplib::Response& res,
                        const std::function<void(ApiRequest&)>& work, bool jsonBody) {
    ApiRequest request{req, nullptr};
    try {
        if (jsonBody) {
            // Parsing without exceptions gives a discarded value on bad syntax. Arrays and bare
            // values are refused as well, so a JSON handler can count on body being an object.
            request.body = nlohmann::json::parse(req.body, nullptr, false);
            if (request.body.is_discarded() || !request.body.is_object())
                throw ApiError(400, "the body must be a JSON object");
        }
        work(request);
    } catch (const ApiError& e) {
        SendError(res, e.Status(), e.what());
    } catch (const std::exception& e) {
        log_.Event("error", e.what(), {{"path", req.path}});
        SendError(res, 500, StatusReason(500));
    }
}

void HttpService::PostJson(const std::string& path, JsonHandler handler) {
    // The handler is copied into the route, because the route outlives this call.
    http_->Post(path, [this, handler](const httplib::Request& req, httplib::Response& res) {
        Guard(
            req, res,
            [&](ApiRequest& r) {
                // Runs before the response is touched, so a handler that throws leaves no
                // half-written answer behind.
                nlohmann::json out = handler(r);
                res.status = 200;
                res.set_content(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                "application/json; charset=utf-8");
            },
            true);
    });
}

void HttpService::GetJson(const std::string& path, JsonHandler handler) {
    http_->Get(path, [this, handler](const httplib::Request& req, httplib::Response& res) {
        Guard(
            req, res,
            [&](ApiRequest& r) {
                nlohmann::json out = handler(r);
                res.status = 200;
                res.set_content(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                                "application/json; charset=utf-8");
            },
            false);
    });
}

void HttpService::Post(const std::string& path, RawHandler handler) {
    http_->Post(path, [this, handler](const httplib::Request& req, httplib::Response& res) {
        // The body is not parsed here and request.body stays null, so Text, Integer and Flag would
        // treat every member as absent. Such handlers use Field or the raw request.
        Guard(
            req, res, [&](ApiRequest& r) { handler(r, res); }, false);
    });
}

void HttpService::Get(const std::string& path, RawHandler handler) {
    http_->Get(path, [this, handler](const httplib::Request& req, httplib::Response& res) {
        Guard(
            req, res, [&](ApiRequest& r) { handler(r, res); }, false);
    });
}

std::string HttpService::RequireSession(SqlConnection& db, const ApiRequest& request,
                                        std::string_view kind) const {
    auto subject = sessions_.Subject(db, kind, request.Bearer());
    // Whatever made the lookup come back empty, the client gets the same 401 and does not learn
    // the reason.
    if (!subject) throw ApiError(401, "no valid session token");
    return *subject;
}

void HttpService::RequireAdmin(const ApiRequest& request) const {
    std::string configured = settings_.GetString("adminToken");
    // This must come before the comparison: a request without a token gives an empty text, which
    // would equal an empty configured token and open the admin paths.
    if (configured.empty()) throw ApiError(403, "admin paths are closed: no admin token is set");
    if (!Secrets::Same(request.Bearer(), configured)) throw ApiError(401, "no valid admin token");
}

// Binding is separate from serving so that the caller knows the port before Serve blocks. With
// port 0 the return value is where the chosen number comes out.
int HttpService::Bind() {
    std::string host = settings_.GetString("bind", "127.0.0.1");
    int port = static_cast<int>(settings_.GetInt("port", 8431));
    if (port == 0) return http_->bind_to_any_port(host);
    return http_->bind_to_port(host, port) ? port : -1;
}

bool HttpService::Serve() { return http_->listen_after_bind(); }

void HttpService::Stop() {
    // Does nothing unless the server is running, so an explicit Stop followed by the destructor's
    // is fine.
    if (http_ && http_->is_running()) http_->stop();
}

}  // namespace server
