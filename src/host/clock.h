#pragma once
// Wall clock and frame time. Game time and real time move together (the game never
// changes the time scale); both are seconds since the app started.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

using TimePoint = std::chrono::sys_time<std::chrono::milliseconds>;

// A broken-down date and time (UTC or local, as the call says).
struct DateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 4;  // 0 Sunday .. 6 Saturday
    int dayOfYear = 1;  // 1 .. 366

    static DateTime FromTimePoint(TimePoint t);
    TimePoint ToTimePoint() const;
    bool operator==(const DateTime&) const = default;
};

class Clock {
 public:
    virtual ~Clock() = default;

    virtual TimePoint UtcNow() const = 0;
    // Minutes east of UTC of the local time zone at the current instant.
    virtual int LocalOffsetMinutes() const = 0;
    TimePoint LocalNow() const { return UtcNow() + std::chrono::minutes(LocalOffsetMinutes()); }
    DateTime UtcDateTime() const { return DateTime::FromTimePoint(UtcNow()); }
    DateTime LocalDateTime() const { return DateTime::FromTimePoint(LocalNow()); }

    // Seconds since start, frozen within a frame.
    virtual double GameTime() const = 0;
    virtual double RealTime() const = 0;
    virtual float DeltaTime() const = 0;
    virtual float RealDeltaTime() const = 0;
    virtual uint64_t FrameCount() const = 0;

    // Called by the engine once at the start of every frame.
    virtual void BeginFrame() = 0;
};

// A clock the caller moves: tests and --virtual-time. Each Advance() is one frame.
class VirtualClock : public Clock {
 public:
    explicit VirtualClock(TimePoint start = TimePoint(std::chrono::milliseconds(1798761600000LL)),
                          int offsetMinutes = 0);

    TimePoint UtcNow() const override { return now_; }
    int LocalOffsetMinutes() const override { return offset_; }
    double GameTime() const override { return time_; }
    double RealTime() const override { return time_; }
    float DeltaTime() const override { return delta_; }
    float RealDeltaTime() const override { return delta_; }
    uint64_t FrameCount() const override { return frames_; }
    void BeginFrame() override;

    // The length of the next frame(s) begun with BeginFrame().
    void SetFrameStep(double seconds) { step_ = seconds; }
    double FrameStep() const { return step_; }
    void SetUtc(TimePoint t) { now_ = t; }
    void SetOffsetMinutes(int minutes) { offset_ = minutes; }
    // Moves the wall clock without a frame (a player changing the device clock).
    void ShiftWallClock(std::chrono::milliseconds by) { now_ += by; }

 private:
    TimePoint now_;
    int offset_;
    double time_ = 0;
    float delta_ = 0;
    double step_ = 1.0 / 60.0;
    double carry_ = 0;
    uint64_t frames_ = 0;
};

// Parses "2026-12-22T07:00:00Z" (and "...+02:00"); returns false on a bad text: a field out of
// its range (a year outside 0000..9999, in the text or once the offset is applied, 30 February,
// an offset beyond 14 hours) is a bad text.
bool ParseIso8601(const char* text, TimePoint& out);
// Parses a zone offset "+02:00", "-0530", "+2" into minutes east of UTC; the whole text must be
// the offset, of at most 14 hours and 59 minutes.
bool ParseUtcOffset(std::string_view text, int& minutes);
std::string FormatIso8601(TimePoint t);

}  // namespace host
