/*
 * Runs animators built from JSON controllers on small element trees and checks the states,
 * triggers and element values that result. Shipped loads the game's animators.json once, Attach
 * puts one of its controllers on an element, and Play advances the tree in frames of 1/60 s. Most
 * tests fire a trigger, check what changed before a frame has passed, then play some time and
 * check again. Their timings are bound to the shipped data, so a changed duration there can fail a
 * test here; the door, bad-input and zero-length tests load their own JSON instead.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/animator.h"
#include "host/log.h"

namespace {

using host::Animator;
using host::AnimatorLibrary;
using host::Element;

// A file that cannot be opened gives an empty string and no error of its own, so a wrong path
// shows up only in what the caller does with the text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The game's own controllers, as shipped.
const AnimatorLibrary& Shipped() {
    // Parsed on the first call, then shared by the tests that follow. EXPECT is used because
    // gtest's ASSERT macros need a function returning void, and this lambda returns a value.
    static AnimatorLibrary lib = [] {
        AnimatorLibrary l;
        std::string error;
        EXPECT_TRUE(l.LoadJson(
            ReadFile(std::string(VELQUOR_SOURCE_DATA_DIR) + "/screens/animators.json"), &error))
            << error;
        return l;
    }();
    return lib;
}

// The element owns the animator, so the returned reference is good only while the element lives
// and keeps it. Set the element active or inactive before calling: the window test counts on an
// inactive element starting in Hidden.
Animator& Attach(Element& e, const char* controller) {
    auto c = Shipped().Find(controller);
    EXPECT_TRUE(c) << controller;
    e.SetAnimator(std::make_unique<Animator>(c));
    return *e.GetAnimator();
}

// Time advances in whole steps, so the span is rounded up: 0.05 s is 3 frames, while 0.12 s is 8
// frames, about 0.133 s. The 1e-6 slack keeps rounding in the running sum of t from adding a frame
// when seconds is a multiple of the step.
void Play(Element& root, float seconds, float step = 1.0f / 60) {
    for (float t = 0; t < seconds - 1e-6f; t += step) host::AnimateTree(root, step);
}

TEST(Animator, ShippedControllersHaveTheirContractTriggers) {
    struct Case {
        const char* controller;
        std::vector<const char*> triggers;
    };
    // A required minimum, not the full list: more triggers pass, such as the timer's Unfreeze,
    // which a later test fires.
    const Case cases[] = {
        {"window", {"Show", "Hide", "Stay", "Hidden"}},
        {"question", {"Show", "ShowQuest", "HideQuest", "StayQuestion", "Hide", "Hidden"}},
        {"timer", {"Freeze", "Stay"}},
        {"jackpot", {"Jack", "Hide", "Stay"}},
        {"pulse", {"Stop", "Pulse"}},
    };
    for (const Case& c : cases) {
        auto ctrl = Shipped().Find(c.controller);
        ASSERT_TRUE(ctrl) << c.controller;
        for (const char* t : c.triggers)
            EXPECT_TRUE(ctrl->HasTrigger(t)) << c.controller << " " << t;
    }
}

TEST(Animator, WindowFadesInOverAQuarterSecondThenStaysAndFadesOutToInactive) {
    Element root("Root");
    auto& window = root.Add<Element>("settingsWindow");
    window.SetActive(false);
    Animator& a = Attach(window, "window");
    EXPECT_EQ(a.CurrentState(), "Hidden") << "an inactive window starts hidden";

    a.SetTrigger("Show");
    EXPECT_EQ(a.CurrentState(), "Show");
    EXPECT_TRUE(window.Active()) << "shown at once, so the fade is visible";
    EXPECT_FLOAT_EQ(window.alpha, 0.0f);
    // A fade without scaling: the window's pictures stay at the size they were made for.
    EXPECT_FLOAT_EQ(window.scale, 1.0f);

    // Three frames in. A straight line over a quarter second would stand at 0.05 / 0.25 = 0.2, so
    // the 0.3 bound also asks for a fade that starts fast.
    Play(root, 0.05f);
    EXPECT_GT(window.alpha, 0.3f);
    EXPECT_LT(window.alpha, 1.0f);
    EXPECT_TRUE(a.Animating());
    Play(root, 0.25f);
    EXPECT_TRUE(a.IsInState("Stay"));
    EXPECT_FALSE(a.Animating());
    EXPECT_FLOAT_EQ(window.alpha, 1.0f);
    EXPECT_FLOAT_EQ(window.scale, 1.0f);

    a.SetTrigger("Hide");
    EXPECT_EQ(a.CurrentState(), "Hide");
    Play(root, 0.1f);
    EXPECT_TRUE(window.Active());
    EXPECT_LT(window.alpha, 1.0f);
    // This makes 0.1 + 0.15 = 0.25 s since Hide, so the fade must be over within 15 frames and
    // have switched the window off.
    Play(root, 0.15f);
    EXPECT_EQ(a.CurrentState(), "Hidden");
    EXPECT_FALSE(window.Active());
    EXPECT_FLOAT_EQ(window.alpha, 0.0f);

    // "Hidden" closes at once, whatever was running.
    a.SetTrigger("Show");
    Play(root, 0.05f);
    a.SetTrigger("Hidden");
    EXPECT_EQ(a.CurrentState(), "Hidden");
    EXPECT_FALSE(window.Active());
}

TEST(Animator, TriggersWaitForAStateThatTakesThemUnlessReset) {
    // Only Shut takes the Open trigger and only the Open state takes Close, so a trigger can
    // arrive in a state with no use for it. Opening moves on to Open by itself after 0.1 s.
    AnimatorLibrary lib;
    ASSERT_TRUE(lib.LoadJson(R"({"controllers": {"door": {"initial": "Shut", "states": {
        "Shut": {}, "Opening": {"duration": 0.1, "next": "Open"}, "Open": {}},
        "transitions": [{"trigger": "Open", "from": ["Shut"], "to": "Opening"},
                        {"trigger": "Close", "from": ["Open"], "to": "Shut"}]}}})"));
    Element root("Root");
    auto& door = root.Add<Element>("door");
    door.SetAnimator(std::make_unique<Animator>(lib.Find("door")));
    Animator& a = *door.GetAnimator();
    a.SetTrigger("Close");  // nothing takes it while shut: it waits
    EXPECT_TRUE(a.IsTriggerSet("Close"));
    a.SetTrigger("Open");
    EXPECT_EQ(a.CurrentState(), "Opening");
    // Eight frames, about 0.133 s: Opening runs out at 0.1 s, Open is entered, and the Close still
    // set takes the door on to Shut within this one call.
    Play(root, 0.12f);
    EXPECT_EQ(a.CurrentState(), "Shut") << "the waiting Close fired once the door was open";
    EXPECT_FALSE(a.IsTriggerSet("Close"));

    a.SetTrigger("Close");
    a.ResetTrigger("Close");
    a.SetTrigger("Open");
    Play(root, 0.12f);
    EXPECT_EQ(a.CurrentState(), "Open") << "a reset trigger is gone";
}

TEST(Animator, WindowTriggersFromTheStateTheyLeadToAreTakenQuietly) {
    Element root("Root");
    auto& window = root.Add<Element>("takeMoneyWindow");
    window.SetActive(false);
    Animator& a = Attach(window, "window");
    // Unlike the door's Close above, this trigger must be used up at once. Left waiting, it would
    // fire as soon as the window reached Stay.
    a.SetTrigger("Hide");  // closing a closed window (HideAllWindows does)
    EXPECT_FALSE(a.IsTriggerSet("Hide"));
    a.SetTrigger("Show");
    Play(root, 0.5f);
    EXPECT_EQ(a.CurrentState(), "Stay") << "no stale Hide closes it again";
    // No frame follows, so a replay would be caught by alpha dropping back to the 0 that Show
    // starts from.
    a.SetTrigger("Show");
    EXPECT_EQ(a.CurrentState(), "Stay") << "showing a shown window does not replay it";
    EXPECT_FLOAT_EQ(window.alpha, 1.0f);
    a.SetTrigger("Hide");
    Play(root, 0.1f);
    a.SetTrigger("Hide");
    EXPECT_EQ(a.CurrentState(), "Hide") << "a second Hide lets the first finish";
    Play(root, 0.2f);
    EXPECT_EQ(a.CurrentState(), "Hidden");
}

TEST(Animator, LoopingAndTintStates) {
    Element root("Root");
    auto& timer = root.Add<host::Image>("timer");
    Animator& t = Attach(timer, "timer");
    EXPECT_EQ(t.CurrentState(), "Normal");
    t.SetTrigger("Freeze");
    Play(root, 0.35f);
    EXPECT_EQ(t.CurrentState(), "Frozen");
    EXPECT_TRUE(t.Animating());
    float minScale = 10, maxScale = 0;
    // Two seconds frame by frame instead of through Play, since the extremes and the tint have to
    // be sampled inside the loop.
    for (int i = 0; i < 120; ++i) {
        host::AnimateTree(root, 1.0f / 60);
        minScale = std::min(minScale, timer.scale);
        maxScale = std::max(maxScale, timer.scale);
        EXPECT_LT(timer.tint.r, 220) << "stays icy while frozen";
    }
    EXPECT_NEAR(maxScale, 1.06f, 0.01f);
    EXPECT_NEAR(minScale, 1.0f, 0.01f);
    // Leaving Frozen has to put back both tint and scale, wherever the loop stood at that moment.
    t.SetTrigger("Unfreeze");
    Play(root, 0.4f);
    EXPECT_EQ(t.CurrentState(), "Normal");
    EXPECT_EQ(timer.tint, (host::Color{255, 255, 255, 255}));
    EXPECT_FLOAT_EQ(timer.scale, 1.0f);

    auto& badge = root.Add<Element>("badge");
    Animator& p = Attach(badge, "pulse");
    EXPECT_TRUE(p.Animating()) << "a looping first state runs from the start";
    Play(root, 0.7f);
    EXPECT_NEAR(badge.scale, 1.08f, 0.01f);
}

TEST(Animator, QuestionSlidesInFromTheSide) {
    Element root("Root");
    auto& game = root.Add<Element>("gameWindow");
    Animator& a = Attach(game, "question");
    a.SetTrigger("ShowQuest");
    // The starting offset is in place before any frame runs, so the question is not at rest first
    // and then thrown aside.
    EXPECT_FLOAT_EQ(game.offset.x, 1100);
    Play(root, 0.2f);
    EXPECT_GT(game.offset.x, 0);
    EXPECT_LT(game.offset.x, 1100);
    Play(root, 0.3f);
    EXPECT_EQ(a.CurrentState(), "StayQuestion");
    EXPECT_FLOAT_EQ(game.offset.x, 0);
    a.SetTrigger("ShowQuest");
    EXPECT_EQ(a.CurrentState(), "ShowQuest") << "each question slides in again";
}

TEST(Animator, AnimateTreeReachesInactiveChildrenOfShownParentsOnly) {
    Element root("Root");
    auto& shown = root.Add<Element>("shown");
    auto& window = shown.Add<Element>("window");
    window.SetActive(false);
    // nested is active itself and only its parent is off. The pulse controller runs from the
    // start, so a single frame reaching it would move StateTime away from 0.
    auto& hiddenParent = root.Add<Element>("hiddenParent");
    hiddenParent.SetActive(false);
    auto& nested = hiddenParent.Add<Element>("nested");
    Animator& a = Attach(window, "window");
    Animator& b = Attach(nested, "pulse");
    float before = nested.scale;
    a.SetTrigger("Show");
    Play(root, 0.1f);
    EXPECT_TRUE(a.Animating());
    EXPECT_GT(window.alpha, 0);
    EXPECT_FLOAT_EQ(nested.scale, before) << "a hidden subtree is not animated";
    EXPECT_FLOAT_EQ(b.StateTime(), 0);
}

TEST(Animator, EasingCurvesEndWhereTheyShould) {
    for (host::Ease e :
         {host::Ease::Linear, host::Ease::OutCubic, host::Ease::OutBack, host::Ease::InOutSine}) {
        EXPECT_NEAR(host::ApplyEase(e, 0), 0, 1e-6) << host::EaseName(e);
        EXPECT_NEAR(host::ApplyEase(e, 1), 1, 1e-6) << host::EaseName(e);
        host::Ease back;
        ASSERT_TRUE(host::ParseEase(host::EaseName(e), back));
        EXPECT_EQ(back, e);
    }
    EXPECT_GT(host::ApplyEase(host::Ease::OutBack, 0.7f), 1.0f) << "overshoots";
    // InOutSine passes through the middle, while OutCubic covers more than half its way in the
    // first half: the usual 1 - (1 - t)^3 gives 0.875 at 0.5.
    EXPECT_NEAR(host::ApplyEase(host::Ease::InOutSine, 0.5f), 0.5f, 1e-6);
    EXPECT_GT(host::ApplyEase(host::Ease::OutCubic, 0.5f), 0.5f);
}

TEST(AnimatorLibrary, BadControllersAreRefusedWithTheReason) {
    struct Case {
        const char* json;
        const char* fragment;
    };
    // Each entry breaks one rule, and fragment is only the telling part of the message, so the
    // wording around it may change.
    const Case cases[] = {
        {"not json", "not valid JSON"},
        {R"({"controllers": {"w": {"states": {}}}})", "has no states"},
        {R"({"controllers": {"w": {"states": {"A": {}}, "transitions": [{"trigger": "T", "to": "B"}]}}})",
         "unknown state \"B\""},
        {R"({"controllers": {"w": {"states": {"A": {"ease": "bounce"}}}}})", "unknown ease"},
        {R"({"controllers": {"w": {"states": {"A": {"next": "Z"}}}}})", "unknown state \"Z\""},
        {R"({"controllers": {"w": {"states": {"A": {"loop": true}}}}})", "loops with no duration"},
        {R"({"controllers": {"w": {"states": {"A": {"to": {"tint": "red"}}}}}})", "bad tint"},
        {R"({"controllers": {"w": {"initial": "Q", "states": {"A": {}}}}})", "initial state \"Q\""},
    };
    for (const Case& c : cases) {
        AnimatorLibrary lib;
        std::string error;
        EXPECT_FALSE(lib.LoadJson(c.json, &error)) << c.json;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
        EXPECT_TRUE(lib.Names().empty()) << "nothing half-loaded";
    }
    EXPECT_TRUE(host::Log::Contains("[Animator]"));
}

// Neither state has a duration, so each would pass to the other the moment it is entered, and
// following next without a limit would never return. Coming back from SetTrigger is the real
// check; either state is accepted as the one it stops in.
TEST(Animator, ZeroLengthStateCyclesDoNotHang) {
    AnimatorLibrary lib;
    ASSERT_TRUE(
        lib.LoadJson(R"({"controllers": {"c": {"states": {"A": {"next": "B"}, "B": {"next": "A"}},
                                 "transitions": [{"trigger": "Go", "to": "B"}]}}})"));
    Element e("e");
    e.SetAnimator(std::make_unique<Animator>(lib.Find("c")));
    e.GetAnimator()->SetTrigger("Go");
    EXPECT_TRUE(e.GetAnimator()->IsInState("A") || e.GetAnimator()->IsInState("B"));
}

}  // namespace
