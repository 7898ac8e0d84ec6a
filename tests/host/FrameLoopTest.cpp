/*
 * Drives the frame loop on a virtual clock and checks how many frames it runs, how many it draws
 * and how long it sleeps. A small scene supplies the reasons to wake: a timer, a tap, an animation
 * under way and a routine polled on frames. Each run builds a fresh loop over the same engine and
 * clock, so a test can rest, push input and run on from that moment. The last test covers ambient
 * decoration, which must stop keeping the loop awake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/animator.h"
#include "host/component.h"
#include "host/engine.h"
#include "host/frame_loop.h"
#include "host/scene.h"
#include "host/screen.h"
#include "platform/testing/RecordingScreen.h"
#include "platform/testing/TestHost.h"

namespace {

using host::FrameLoop;

// A ring timer: its label counts down once a second, as the game's does.
class RingTimer : public host::Component {
 public:
    host::Label* label = nullptr;
    int left = 60;
    std::vector<double> ticks;
    void Start() override {
        // The time is taken inside the callback, so ticks holds when the timer really ran, not
        // when it was due.
        InvokeRepeating("tick", 1.0f, 1.0f, [this] {
            ticks.push_back(GetHost().clock->GameTime());
            label->SetText(std::to_string(--left));
        });
    }
};

// The trigger Show enters the state Show, which starts at alpha 0, lasts 0.5 s and hands back to
// Stay by itself, so one trigger gives a fade with a beginning and an end.
std::shared_ptr<const host::AnimatorController> Fade() {
    host::AnimatorController c;
    c.name = "fade";
    c.initial = "Stay";
    host::AnimatorState stay;
    stay.name = "Stay";
    host::AnimatorState show;
    show.name = "Show";
    show.from.alpha = 0;
    show.duration = 0.5f;
    show.next = "Stay";
    c.states = {stay, show};
    c.transitions.push_back({{}, "Show", "Show", true});
    return std::make_shared<const host::AnimatorController>(std::move(c));
}

// A game screen with a ring timer and a window that fades in when its button is tapped.
struct Idle {
    testing::TestHost t;
    RingTimer* timer = nullptr;
    host::Element* window = nullptr;
    host::Button* button = nullptr;
    std::vector<double> taps;

    explicit Idle(bool withTimer = true) {
        t.NewScene("Game", [this, withTimer](host::Scene& scene) {
            auto& bg = scene.Root().Add<host::Image>("gameBackground");
            bg.anchorMin = {0, 0};
            bg.anchorMax = {1, 1};
            auto& label = scene.Root().Add<host::Label>("timerText");
            window = &scene.Root().Add<host::Element>("window");
            window->SetAnimator(std::make_unique<host::Animator>(Fade()));
            button = &scene.Root().Add<host::Button>("open");
            button->size = {200, 200};
            button->onClick.AddListener("Open", [this] {
                taps.push_back(t.clock.GameTime());
                window->GetAnimator()->SetTrigger("Show");
            });
            if (withTimer) {
                timer = &scene.Add<RingTimer>("RingTimer");
                timer->label = &label;
            }
        });
        t.RunFrames(2);
    }
    FrameLoop::Run RunFor(double seconds) {
        return FrameLoop(t.Engine(), &t.clock, false).RunFor(seconds);
    }
};

TEST(FrameLoop, NothingMovingWakesOnlyForTheTimerAndDrawsOnlyItsTicks) {
    Idle idle;
    const double start = idle.t.clock.GameTime();
    const size_t ticksBefore = idle.timer->ticks.size();
    FrameLoop::Run run = idle.RunFor(10.0);
    EXPECT_EQ(run.drawn, 10) << "one drawn frame a tick";
    // A tick's frame draws, the one after it finds nothing changed; the rests between are
    // at most kLongestSleep, so the loop still hears the services polled beside the frames.
    EXPECT_LE(run.frames, 10 * 2 + static_cast<long>(10 / host::Engine::kLongestSleep) + 2);
    // Ten ticks at two frames of 1/60 s take about 0.33 s, which leaves roughly 9.67 s of the ten
    // for sleep.
    EXPECT_GT(run.slept, 9.5);
    ASSERT_EQ(idle.timer->ticks.size(), ticksBefore + 10);
    // A tick held back to the end of a frame could be up to 1/60 s late, far more than the 1e-9
    // allowed here.
    for (size_t i = ticksBefore; i < idle.timer->ticks.size(); ++i)
        EXPECT_NEAR(idle.timer->ticks[i], std::round(idle.timer->ticks[i]), 1e-9)
            << "the timer fires on its second, not at the end of a frame after it";
    EXPECT_NEAR(idle.t.clock.GameTime(), start + 10.0, 1.0 / 60 + 1e-9);
}

TEST(FrameLoop, WithoutTimersTheLoopRestsTheLongestSleepAtATime) {
    // An animator resting in Stay and an unchanged label give no reason to wake, so the sleep
    // limit alone sets the number of frames.
    Idle idle(false);
    FrameLoop::Run run = idle.RunFor(10.0);
    EXPECT_EQ(run.drawn, 0);
    EXPECT_LE(run.frames, static_cast<long>(10 / host::Engine::kLongestSleep) + 1);
    for (double w : idle.t.screen->Waits()) EXPECT_EQ(w, 0) << "virtual waits only look";
}

TEST(FrameLoop, InputEndsARestAtOnce) {
    Idle idle;
    idle.RunFor(0.5);  // resting towards the next tick
    const double before = idle.t.clock.GameTime();
    idle.t.screen->PushTap(540, 960);
    // Time for a single frame, with the next tick still nearly half a second off: the tap can be
    // answered in this run only if it cuts the rest short.
    idle.RunFor(1.0 / 60 + 1e-9);
    ASSERT_EQ(idle.taps.size(), 1u);
    EXPECT_LE(idle.taps[0] - before, 1.0 / 60 + 1e-9) << "the tap is answered in the next frame";
}

TEST(FrameLoop, AnAnimationRunsEveryFrameUntilItEndsAndStartsFromItsBeginning) {
    Idle idle(false);
    idle.RunFor(2.0);  // a long rest first
    idle.t.screen->PushTap(540, 960);
    FrameLoop::Run run = idle.RunFor(0.02);
    ASSERT_EQ(idle.taps.size(), 1u);
    host::Animator& fade = *idle.window->GetAnimator();
    EXPECT_EQ(fade.CurrentState(), "Show");
    EXPECT_LE(fade.StateTime(), 1.0f / 60 + 1e-6f) << "the rest before is not counted into it";
    run = idle.RunFor(0.5);
    EXPECT_EQ(fade.CurrentState(), "Stay");
    // 0.5 s at 60 frames a second is 30; the bounds leave room for the frame already spent in the
    // run before and for rounding at either end.
    EXPECT_GE(run.frames, 28) << "a 0.5 s fade runs at the frame pace";
    EXPECT_LE(run.frames, 31);
    run = idle.RunFor(5.0);
    EXPECT_LE(run.frames, static_cast<long>(5 / host::Engine::kLongestSleep) + 2)
        << "and the loop rests again once it is over";
}

TEST(FrameLoop, ARoutineWaitingOnFramesKeepsTheLoopRunning) {
    struct Watcher : host::Component {
        int checks = 0;
        bool done = false;
        void Start() override { StartCoroutine(Watch()); }
        host::Routine Watch() {
            // The condition is first checked as the routine starts, so the 30th check falls in the
            // 29th frame after it. That takes about 0.48 s of the 0.6 s run, and the remainder
            // needs no frame.
            co_await host::WaitUntil{[this] { return ++checks >= 30; }};
            done = true;
        }
    };
    Idle idle(false);
    Watcher* watcher = nullptr;
    idle.t.NewScene("Watch", [&](host::Scene& scene) { watcher = &scene.Add<Watcher>("Watcher"); });
    FrameLoop::Run run = idle.RunFor(0.6);
    EXPECT_TRUE(watcher->done) << "its condition is checked every frame";
    EXPECT_EQ(run.frames, 29) << "after the check as it started, one a frame, then a rest";
}

TEST(Engine, SecondsUntilNeededNamesTheEarliestReason) {
    Idle idle;
    const double toTick = idle.t.Engine().SecondsUntilNeeded();
    EXPECT_GT(toTick, 0);
    EXPECT_LE(toTick, host::Engine::kLongestSleep);
    host::InputEvent back;
    back.type = host::InputEvent::Type::Back;
    idle.t.Engine().Inject(back);
    EXPECT_EQ(idle.t.Engine().SecondsUntilNeeded(), 0) << "input waits";
    idle.t.RunFrames(1);
    idle.window->GetAnimator()->SetTrigger("Show");
    EXPECT_EQ(idle.t.Engine().SecondsUntilNeeded(), 0) << "a fade under way";
    // Outlasts the 0.5 s fade, so the timer is the remaining reason to wake.
    idle.t.Advance(0.6);
    // Stops 0.1 s short of the next whole second, where the ticks fall: from 2.65 s the step is
    // 0.25 s. The fraction must be below 0.9, or the step would not be positive.
    idle.t.Advance(1.0 - std::fmod(idle.t.clock.GameTime(), 1.0) - 0.1);
    EXPECT_NEAR(idle.t.Engine().SecondsUntilNeeded(), 0.1, 1.0 / 60) << "the next tick";
}

}  // namespace

// A menu left alone: its ambient money rain and pulsing jewel rest once nobody has touched the
// game for the rest time, so the loop sleeps; other animations go on; a tap wakes the rain.
TEST(FrameLoop, AmbientDecorationRestsWithoutInputAndWakesOnATap) {
    testing::TestHost t;
    host::ParticleEffect* rain = nullptr;
    host::Element* jewel = nullptr;
    host::Element* window = nullptr;
    host::Button* button = nullptr;
    t.NewScene("Menu", [&](host::Scene& scene) {
        rain = &scene.Root().Add<host::ParticleEffect>("moneyParticles");
        rain->ambient = true;
        rain->rate = 2;
        rain->lifetime = 3;
        rain->duration = 0;  // for ever, as the menu's
        rain->Play();
        jewel = &scene.Root().Add<host::Element>("jewel");
        // The window below gets the same animator without this flag, so a difference between the
        // two comes from the flag.
        jewel->ambient = true;
        jewel->SetAnimator(std::make_unique<host::Animator>(Fade()));
        window = &scene.Root().Add<host::Element>("window");
        window->SetAnimator(std::make_unique<host::Animator>(Fade()));
        button = &scene.Root().Add<host::Button>("open");
        button->size = {200, 200};
    });
    t.RunFrames(2);
    // One second short of the limit; the 1.5 s that follow pass it by about half a second.
    t.Advance(host::Engine::kAmbientRestSeconds - 1);
    EXPECT_FALSE(t.Engine().Resting());
    EXPECT_TRUE(rain->IsEmitting());

    t.Advance(1.5);
    ASSERT_TRUE(t.Engine().Resting());
    EXPECT_FALSE(rain->IsEmitting()) << "the rain stops coming";
    jewel->GetAnimator()->SetTrigger("Show");
    window->GetAnimator()->SetTrigger("Show");
    t.Advance(0.25);
    EXPECT_EQ(jewel->alpha, 0) << "the ambient animation holds where it was";
    EXPECT_GT(window->alpha, 0) << "what is not decoration goes on";
    // Longer than a note lives, so the last one given off before the rest is gone too. The
    // window's fade has also ended, while the jewel, still held in Show, does not count as a
    // reason to wake.
    t.Advance(rain->lifetime + 1);
    EXPECT_FALSE(rain->IsPlaying()) << "the notes in flight have landed";
    EXPECT_GT(t.Engine().SecondsUntilNeeded(), 0) << "nothing moves: the loop may sleep";
    EXPECT_EQ(FrameLoop(t.Engine(), &t.clock, false).RunFor(10).drawn, 0);

    host::InputEvent tap;
    // The button has no listener here, so the wake comes from the input itself and not from a
    // handler.
    tap.type = host::InputEvent::Type::PointerDown;
    tap.x = tap.y = 50;
    t.Engine().Inject(tap);
    t.RunFrames(1);
    EXPECT_FALSE(t.Engine().Resting());
    EXPECT_TRUE(rain->IsEmitting()) << "a tap wakes the rain";
    t.Advance(0.1);
    EXPECT_GT(jewel->alpha, 0) << "and the jewel's animation goes on";
}
