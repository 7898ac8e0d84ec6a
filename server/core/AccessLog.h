#pragma once
// Structured logs: one JSON object per line. The access log has a line per request (time,
// method, path without its query, status, milliseconds, bytes, remote address); headers,
// bodies and queries never reach it, so no token or secret can. Errors and start-up notes go
// to the error log (standard error) in the same form.

#include <cstdint>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace server {

class AccessLog {
 public:
    // "-" writes to standard output; "" writes nothing; anything else is a file appended to.
    explicit AccessLog(const std::string& target);

    void Request(const std::string& method, const std::string& path, int status, double ms,
                 size_t bytes, const std::string& remote);
    // An event for the error log: {"time", "level", "message", ...extra}.
    void Event(const std::string& level, const std::string& message,
               const nlohmann::json& extra = nlohmann::json::object());

    static std::string NowIso();

 private:
    void Write(std::ostream& out, const nlohmann::json& line);
    std::mutex mutex_;
    std::ofstream file_;
    std::ostream* out_ = nullptr;
};

}  // namespace server
