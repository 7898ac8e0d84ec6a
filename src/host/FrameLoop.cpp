#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "host/clock.h"
#include "host/engine.h"
#include "host/frame_loop.h"
#include "host/host.h"
#include "host/scene.h"
#include "host/screen.h"

namespace host {

namespace {
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

FrameLoop::FrameLoop(Engine& engine, VirtualClock* virtualClock, bool realTime)
    : engine_(engine), virtualClock_(virtualClock), realTime_(realTime || !virtualClock) {}

double FrameLoop::Now() const {
    return realTime_ ? SteadySeconds() : std::max(virtualNow_, virtualClock_->RealTime());
}

void FrameLoop::RestUntil(double when) {
    if (realTime_) {
        const double rest = when - SteadySeconds();
        if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
    } else {
        virtualNow_ = std::max(virtualNow_, when);
    }
}

FrameLoop::Run FrameLoop::RunFor(double seconds) { return Loop(std::max(0.0, seconds)); }

FrameLoop::Run FrameLoop::RunUntilQuit() { return Loop(std::numeric_limits<double>::infinity()); }

FrameLoop::Run FrameLoop::Loop(double seconds) {
    Run run;
    Screen* screen = engine_.GetHost().screen;
    const double start = Now();
    const double end = start + seconds;
    const double previousStep = virtualClock_ ? virtualClock_->FrameStep() : kFrame;
    constexpr double kNever = -std::numeric_limits<double>::infinity();
    // On the virtual clock the last frame was at the clock's time; a real loop has none yet.
    double lastFrame = realTime_ ? kNever : virtualClock_->RealTime();
    bool changed = false;
    while (!quit_) {
        double now = Now();
        if (now >= end) break;
        // A frame that drew may be one of many: the next follows at the frame pace.
        const double need = changed ? 0 : engine_.SecondsUntilNeeded();
        const double earliest = lastFrame + kFrame;
        double due = std::min(std::max(earliest, now + need), end);
        if (due > now) {
            bool input = false;
            if (screen) input = screen->WaitForInput(realTime_ ? due - now : 0);
            // Input ends the rest, but frames still keep their pace.
            if (input) due = std::max(earliest, realTime_ ? Now() : now);
            RestUntil(due);
            run.slept += Now() - now;
            now = Now();
            if (now >= end && !input) break;
        }
        const double since = now - lastFrame;
        if (lastFrame != kNever && since > 1.5 * kFrame) engine_.Rested();
        if (virtualClock_) virtualClock_->SetFrameStep(lastFrame == kNever ? kFrame : since);
        lastFrame = now;
        if (!engine_.Frame()) quit_ = true;
        ++run.frames;
        if (screen) {
            changed = engine_.LastFrameDrew();
        } else if (Scene* scene = engine_.CurrentScene()) {
            // With nothing to draw on, what would have been drawn says whether it changed.
            const uint64_t signature = TreeSignature(scene->Root());
            changed = signature != lastSignature_;
            lastSignature_ = signature;
        }
        if (changed) ++run.drawn;
    }
    if (virtualClock_) virtualClock_->SetFrameStep(previousStep);
    return run;
}

}  // namespace host
