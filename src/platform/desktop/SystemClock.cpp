#include "platform/desktop/SystemClock.h"

#include <ctime>

namespace desktop {

SystemClock::SystemClock() : start_(std::chrono::steady_clock::now()) {}

host::TimePoint SystemClock::UtcNow() const {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now());
}

int SystemClock::LocalOffsetMinutes() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int>(local.tm_gmtoff / 60);
}

void SystemClock::BeginFrame() {
    ++frames_;
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // A frame after a long stall (a debugger, a suspended laptop) counts as a tenth of a second,
    // so animations do not jump; the wall clock is unaffected.
    double d = now - time_;
    if (d > 0.1) d = 0.1;
    delta_ = static_cast<float>(d < 0 ? 0 : d);
    time_ = now;
}

}  // namespace desktop
