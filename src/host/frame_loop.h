#pragma once
// The frame loop that sleeps: it runs a frame when the engine needs one (input, a timer
// due, something seen moving, a frame that drew and so may draw again) and otherwise waits
// on the screen for input until the next timed wait is due, at most 60 frames a second. A
// window so shows only changed frames and costs next to nothing while nothing moves.

#include <cstdint>

namespace host {

class Engine;
class VirtualClock;

class FrameLoop {
 public:
    struct Run {
        long frames = 0;
        long drawn = 0;    // frames that drew something
        double slept = 0;  // seconds spent waiting between frames
    };

    // On a virtual clock each frame lasts the time since the one before, so routines and
    // animations see the time that passed while the loop slept. `realTime` false (tests)
    // waits no real time: a rest only moves the virtual clock on.
    explicit FrameLoop(Engine& engine, VirtualClock* virtualClock = nullptr, bool realTime = true);

    // Frames for `seconds`, or until the app is asked to quit.
    Run RunFor(double seconds);
    Run RunUntilQuit();
    bool QuitRequested() const { return quit_; }

    static constexpr double kFrame = 1.0 / 60;

 private:
    Run Loop(double seconds);
    double Now() const;
    void RestUntil(double when);

    Engine& engine_;
    VirtualClock* virtualClock_;
    bool realTime_;
    double virtualNow_ = 0;
    bool quit_ = false;
    uint64_t lastSignature_ = 0;
};

}  // namespace host
