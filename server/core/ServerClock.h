#pragma once
// The server's wall clock in milliseconds since the Unix epoch. Normally the system's; with a
// clock file (the --clock-file option, for tests that cross a week boundary) the time written
// in that file, read at every call, so a test moves the time of a running server.

#include <cstdint>
#include <string>

namespace server {

class ServerClock {
 public:
    explicit ServerClock(std::string clockFile = {}) : clockFile_(std::move(clockFile)) {}
    // The file holds seconds (a decimal number, fractions allowed) since the Unix epoch.
    int64_t NowMs() const;

 private:
    std::string clockFile_;
};

}  // namespace server
