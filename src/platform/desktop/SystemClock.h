#pragma once
// The system's clock: wall time from the system clock, the local zone from the C library,
// frame time from a monotonic clock.

#include <chrono>

#include "host/clock.h"

namespace desktop {

class SystemClock : public host::Clock {
 public:
    SystemClock();
    host::TimePoint UtcNow() const override;
    int LocalOffsetMinutes() const override;
    double GameTime() const override { return time_; }
    double RealTime() const override { return time_; }
    float DeltaTime() const override { return delta_; }
    float RealDeltaTime() const override { return delta_; }
    uint64_t FrameCount() const override { return frames_; }
    void BeginFrame() override;

 private:
    std::chrono::steady_clock::time_point start_;
    double time_ = 0;
    float delta_ = 0;
    uint64_t frames_ = 0;
};

}  // namespace desktop
