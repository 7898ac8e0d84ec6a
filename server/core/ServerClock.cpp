/*
 * Takes the time from the clock file when one is set, and otherwise from the system clock.
 */
#include "core/ServerClock.h"

#include <chrono>
#include <fstream>

namespace server {

int64_t ServerClock::NowMs() const {
    if (!clockFile_.empty()) {
        std::ifstream in(clockFile_);
        double seconds = 0;
        // 1704067200.5 in the file gives 1704067200500. A file that is missing or does not start
        // with a number falls through to the system clock.
        if (in >> seconds) return static_cast<int64_t>(seconds * 1000.0);
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace server
