/*
 * Turns requests and events into one-line JSON objects. Request and Event each build an object
 * stamped by NowIso and hand it to Write, which puts both streams behind one mutex so that lines
 * from different threads do not mix. The constructor fixes the access stream for the object's
 * life; while out_ is null, requests are not logged but events still reach standard error.
 */
#include "core/AccessLog.h"

#include <chrono>
#include <ctime>
#include <iostream>

namespace server {

AccessLog::AccessLog(const std::string& target) {
    if (target == "-") {
        out_ = &std::cout;
    } else if (!target.empty()) {
        file_.open(target, std::ios::app);
        // A file that cannot be opened leaves out_ null: the server runs on without an access log
        // instead of failing.
        if (file_)
            out_ = &file_;
        else
            std::cerr << "velquor-server: cannot open the access log " << target << "\n";
    }
}

std::string AccessLog::NowIso() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03dZ", buf, static_cast<int>(ms));
    return out;
}

void AccessLog::Request(const std::string& method, const std::string& path, int status, double ms,
                        size_t bytes, const std::string& remote) {
    if (!out_) return;
    // The time is cut, not rounded, to three decimals: 1.23456 ms becomes 1234.56, then 1234, then
    // 1.234.
    Write(*out_, {{"time", NowIso()},
                  {"method", method},
                  {"path", path},
                  {"status", status},
                  {"ms", static_cast<double>(static_cast<int64_t>(ms * 1000)) / 1000},
                  {"bytes", bytes},
                  {"remote", remote}});
}

void AccessLog::Event(const std::string& level, const std::string& message,
                      const nlohmann::json& extra) {
    nlohmann::json line = {{"time", NowIso()}, {"level", level}, {"message", message}};
    // A key of extra that the line already has replaces the earlier value.
    for (auto it = extra.begin(); it != extra.end(); ++it) line[it.key()] = it.value();
    Write(std::cerr, line);
}

void AccessLog::Write(std::ostream& out, const nlohmann::json& line) {
    // Bytes that are not UTF-8, as a request path may hold, are replaced; the default handler
    // would throw. The text is built before the lock, so threads wait only for the writing.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::lock_guard lock(mutex_);
    out << text << '\n';
    out.flush();
}

}  // namespace server
