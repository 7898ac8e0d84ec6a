/*
 * Drives host::Scheduler on a virtual clock, one frame at a time, and checks when coroutines and
 * delayed calls resume and when their frames are destroyed. Each routine appends to a Tracker as
 * it passes a wait, so the order of events shows how far it got. A Guard inside a routine counts
 * destruction, which tells a finished or stopped routine from one that is merely suspended. The
 * last test checks the clock itself, with its calendar and ISO 8601 text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/routines.h"

namespace {

// A scheduler on a virtual clock, stepped like frames.
struct Loop {
    host::VirtualClock clock;
    double realOffset = 0;  // real time may run ahead of game time in these tests
    host::Scheduler scheduler{[this] { return clock.GameTime(); },
                              [this] { return clock.RealTime() + realOffset; }};
    // The clock moves first, so that waits are judged against the new time. The end-of-frame phase
    // comes after the updates.
    void Frame() {
        clock.BeginFrame();
        scheduler.BeginFrame();
        scheduler.RunUpdatePhase();
        scheduler.RunEndOfFramePhase();
    }
    void Run(double seconds) {
        // The small margin absorbs rounding in the summed steps, which could otherwise cost one
        // frame too many.
        double end = clock.GameTime() + seconds - 1e-9;
        while (clock.GameTime() < end) Frame();
    }
};

struct Tracker {
    std::vector<std::string> events;
    int destroyed = 0;
};

// Lives in a coroutine's frame, so its destructor runs when the body ends or when the suspended
// frame is destroyed.
struct Guard {
    Tracker* t;
    ~Guard() { ++t->destroyed; }
};

// The tracker is held by reference across the waits, so it must outlive the routine.
host::Routine Waits(Tracker& t) {
    Guard g{&t};
    t.events.push_back("start");
    co_await host::WaitSeconds{0.5f};
    t.events.push_back("after 0.5");
    co_await host::NextFrame{};
    t.events.push_back("next frame");
    co_await host::WaitSeconds{1.0f};
    t.events.push_back("after 1.5");
}

host::Routine Realtime(Tracker& t) {
    co_await host::WaitRealtime{1.0f};
    t.events.push_back("real");
}

host::Routine Child(Tracker& t) {
    Guard g{&t};
    co_await host::WaitSeconds{0.2f};
    t.events.push_back("child done");
}

host::Routine Parent(Tracker& t) {
    t.events.push_back("parent start");
    co_await Child(t);
    t.events.push_back("parent after child");
}

host::Routine Forever(Tracker& t) {
    Guard g{&t};
    for (;;) co_await host::NextFrame{};
}

host::Routine EndOfFrame(Tracker& t) {
    co_await host::EndOfFrame{};
    t.events.push_back("end of frame");
}

}  // namespace

TEST(Routines, RunToFirstWaitThenResumeOnGameTime) {
    Loop loop;
    Tracker t;
    // Start runs the body up to its first wait before it returns, hence "start" without a frame.
    auto h = loop.scheduler.Start(Waits(t));
    EXPECT_EQ(t.events, std::vector<std::string>{"start"});
    loop.Run(0.45);
    EXPECT_EQ(t.events.size(), 1u);
    while (t.events.size() < 2 && loop.clock.GameTime() < 1) loop.Frame();
    ASSERT_EQ(t.events.size(), 2u);
    EXPECT_GE(loop.clock.GameTime(), 0.5);
    loop.Frame();
    EXPECT_EQ(t.events.back(), "next frame");
    EXPECT_TRUE(h.Running());
    loop.Run(1.05);
    EXPECT_EQ(t.events.back(), "after 1.5");
    EXPECT_FALSE(h.Running());
    EXPECT_EQ(t.destroyed, 1);
    EXPECT_EQ(loop.scheduler.Count(), 0u);
}

TEST(Routines, RealTimeWaitsFollowTheRealClock) {
    Loop loop;
    Tracker t;
    loop.scheduler.Start(Realtime(t));
    // 0.9 plus one short frame stays below the one second awaited; the jump to 2.0 passes it
    // though game time has hardly moved.
    loop.realOffset = 0.9;
    loop.Frame();
    EXPECT_TRUE(t.events.empty());
    loop.realOffset = 2.0;
    loop.Frame();
    EXPECT_EQ(t.events, std::vector<std::string>{"real"});
}

TEST(Routines, StopDestroysAtTheSuspensionPointAndIsIdempotent) {
    Loop loop;
    Tracker t;
    auto h = loop.scheduler.Start(Forever(t));
    loop.Run(0.1);
    EXPECT_TRUE(h.Running());
    h.Stop();
    EXPECT_FALSE(h.Running());
    EXPECT_EQ(t.destroyed, 1);
    h.Stop();
    loop.Frame();
    EXPECT_EQ(t.destroyed, 1);
}

TEST(Routines, ChildRoutinesResumeTheirParentAndDieWithIt) {
    Loop loop;
    Tracker t;
    loop.scheduler.Start(Parent(t));
    loop.Run(0.5);
    EXPECT_EQ(t.events,
              (std::vector<std::string>{"parent start", "child done", "parent after child"}));

    Tracker t2;
    auto h = loop.scheduler.Start(Parent(t2));
    // No frame has run since Start, so the child is still in its 0.2 s wait and the parent is
    // waiting on the child.
    h.Stop();
    loop.Run(0.5);
    EXPECT_EQ(t2.events, std::vector<std::string>{"parent start"});
    EXPECT_EQ(t2.destroyed, 1);  // the child's guard
}

TEST(Routines, WaitUntilAndEndOfFrame) {
    Loop loop;
    Tracker t;
    bool flag = false;
    auto r = [](Tracker& t, bool& flag) -> host::Routine {
        co_await host::WaitUntil{[&flag] { return flag; }};
        t.events.push_back("until");
    };
    loop.scheduler.Start(r(t, flag));
    loop.Run(1);
    EXPECT_TRUE(t.events.empty());
    flag = true;
    loop.Frame();
    EXPECT_EQ(t.events, std::vector<std::string>{"until"});

    loop.scheduler.Start(EndOfFrame(t));
    // The frame is spelled out instead of calling Frame, to look between the two phases.
    loop.clock.BeginFrame();
    loop.scheduler.BeginFrame();
    loop.scheduler.RunUpdatePhase();
    EXPECT_EQ(t.events.size(), 1u);
    loop.scheduler.RunEndOfFramePhase();
    EXPECT_EQ(t.events.back(), "end of frame");
}

TEST(Routines, DelayedCallsByNameCanBeCancelled) {
    Loop loop;
    int a = 0, b = 0, rep = 0;
    loop.scheduler.Invoke(nullptr, "A", 1.0f, [&] { ++a; });
    loop.scheduler.Invoke(nullptr, "B", 1.0f, [&] { ++b; });
    // Due at 0.5, 1.0, 1.5 and 2.0, which makes four calls within 2.02 s.
    loop.scheduler.InvokeRepeating(nullptr, "R", 0.5f, 0.5f, [&] { ++rep; });
    EXPECT_TRUE(loop.scheduler.IsInvoking(nullptr, "A"));
    loop.scheduler.CancelInvoke(nullptr, "B");
    loop.Run(2.02);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(rep, 4);
    EXPECT_FALSE(loop.scheduler.IsInvoking(nullptr, "A"));
}

TEST(Routines, ARoutineThatStopsItselfEndsCleanly) {
    Loop loop;
    Tracker t;
    host::RoutineHandle self;
    auto r = [](Tracker& t, host::RoutineHandle& self) -> host::Routine {
        Guard g{&t};
        // Start returns the handle only once the body has suspended, so this wait lets `self` be
        // assigned before it is used.
        co_await host::NextFrame{};
        // Stopping from inside does not cut the body short: it runs on to the next co_await, where
        // it ends. That is why "after stop" is recorded and "never" is not.
        self.Stop();
        t.events.push_back("after stop");
        co_await host::NextFrame{};
        t.events.push_back("never");
    };
    self = loop.scheduler.Start(r(t, self));
    loop.Run(0.2);
    EXPECT_EQ(t.events, std::vector<std::string>{"after stop"});
    EXPECT_EQ(t.destroyed, 1);
}

TEST(Clock, VirtualClockCalendarAndIsoParsing) {
    host::TimePoint t;
    ASSERT_TRUE(host::ParseIso8601("2027-01-02T06:59:59Z", t));
    host::DateTime d = host::DateTime::FromTimePoint(t);
    EXPECT_EQ(d.year, 2027);
    EXPECT_EQ(d.dayOfYear, 2);
    EXPECT_EQ(d.hour, 6);
    EXPECT_EQ(d.dayOfWeek, 6);  // a Saturday
    ASSERT_TRUE(host::ParseIso8601("2027-01-02T08:00:00+01:00", t));
    EXPECT_EQ(host::FormatIso8601(t), "2027-01-02T07:00:00.000Z");
    EXPECT_FALSE(host::ParseIso8601("yesterday", t));
    EXPECT_FALSE(host::ParseIso8601("2027-13-02T00:00:00Z", t));

    // The two refused texts must leave `t` at 07:00 UTC. The offset of 120 minutes then makes the
    // local hour 9.
    host::VirtualClock c(t, 120);
    EXPECT_EQ(c.LocalDateTime().hour, 9);
    c.SetFrameStep(0.25);
    // Four steps of 0.25 add up to exactly one second, with no binary rounding.
    for (int i = 0; i < 4; ++i) c.BeginFrame();
    EXPECT_DOUBLE_EQ(c.GameTime(), 1.0);
    EXPECT_EQ(host::FormatIso8601(c.UtcNow()), "2027-01-02T07:00:01.000Z");
}
