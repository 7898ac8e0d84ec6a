// The player's text size and reduced motion as the element tree, the layouts and the
// animators take them.

#include <gtest/gtest.h>

#include <string>

#include "host/animator.h"
#include "host/layout.h"
#include "host/screen.h"

namespace {

// Each case leaves the process-wide choices as a new player has them.
struct Choices : ::testing::Test {
    // The test framework runs this after a failed ASSERT as well, so a test may stop part-way or
    // end at 1.4 without its text size or reduced motion reaching the next test. Tests that start
    // from the normal size and full motion depend on that and don't set either themselves.
    void TearDown() override {
        host::SetTextScale(1.0f);
        host::SetReducedMotion(false);
    }
};

using TextSize = Choices;
using ReducedMotion = Choices;

// The preferred size is the layout size times the text scale, with the scale first held between
// 1.0 and 1.4: 40 at 1.2 gives 48, while 40 at 3.0 gives 56 and at 0.5 stays 40.
TEST_F(TextSize, GrownTextStartsLargerAndNeverShrinksBelowItsLayoutSize) {
    struct Case {
        float scale, fontSize, minFontSize;
        bool grows;
        // The sizes the label should report. A minFontSize of 0 means the layout sets no floor, so
        // the smallest stays 0 at the normal scale and becomes the layout's own 40 once the text
        // has grown.
        float preferred, smallest;
    };
    const Case cases[] = {
        // At the normal size a label is drawn exactly as its layout says.
        {1.0f, 40, 0, true, 40, 0},
        {1.0f, 40, 24, true, 40, 24},
        // Grown, it starts larger and shrinks to the layout's floor, or to the layout's size
        // when the layout never let it shrink: it fits wherever it fitted before.
        {1.2f, 40, 24, true, 48, 24},
        {1.4f, 40, 0, true, 56, 40},
        {1.4f, 40, 24, true, 56, 24},
        // A label that must not grow keeps its size.
        {1.4f, 40, 24, false, 40, 24},
        // Out of range is held to the range.
        {3.0f, 40, 24, true, 56, 24},
        {0.5f, 40, 24, true, 40, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " size " + std::to_string(c.fontSize) +
                     " min " + std::to_string(c.minFontSize) + (c.grows ? "" : " fixed"));
        host::Label l("l");
        l.fontSize = c.fontSize;
        l.minFontSize = c.minFontSize;
        l.textGrows = c.grows;
        // Set after the label is filled in, so the sizes have to follow the scale in force when
        // they are asked for, not the one the label was built under.
        host::SetTextScale(c.scale);
        const host::Label::FontSizes s = l.DrawnFontSizes();
        EXPECT_FLOAT_EQ(s.preferred, c.preferred);
        EXPECT_FLOAT_EQ(s.smallest, c.smallest);
    }
}

TEST_F(TextSize, AButtonsCaptionOfWordsMayTakeASecondLineOnlyWhenGrown) {
    host::Element root("root");
    auto& button = root.Add<host::Button>("button");
    // The caption sits one level below the button, so a label counts as a caption through an
    // element in between, not only as a direct child. The loose label has no button above it and
    // serves as the contrast.
    auto& inner = button.Add<host::Element>("inner");
    auto& caption = inner.Add<host::Label>("caption");
    auto& loose = root.Add<host::Label>("loose");
    struct Case {
        float scale;
        host::Label* label;
        const char* text;
        bool wraps;
    };
    const Case cases[] = {
        {1.0f, &caption, "TAGES-CHALLENGE", false},  // the layout's one line at the normal size
        {1.4f, &caption, "TAGES-CHALLENGE", true},   // grown: may break after the hyphen
        {1.2f, &caption, "NEW GAME", true},
        {1.4f, &caption, "PLAY", false},           // nowhere to break
        {1.4f, &caption, "-PLAY", false},          // a leading hyphen is no break
        {1.4f, &caption, "1 000 000 $", false},    // figures stay on one line
        {1.4f, &loose, "TAGES-CHALLENGE", false},  // not a button's caption
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.scale));
        host::SetTextScale(c.scale);
        // An explicit wrap would answer true by itself, as the last check shows, so it is cleared
        // to let the scale, the text and the label's place in the tree decide.
        c.label->wrap = false;
        c.label->SetText(c.text);
        EXPECT_EQ(c.label->Wraps(), c.wraps);
    }
    // The scale is still 1.4 from the last case, at which a growing caption with these words may
    // wrap, so the refusal here comes from textGrows alone.
    caption.textGrows = false;
    caption.SetText("NEW GAME");
    EXPECT_FALSE(caption.Wraps()) << "a label that keeps its size keeps its line";
    loose.wrap = true;
    EXPECT_TRUE(loose.Wraps());
}

TEST_F(TextSize, ABoxThatHoldsTextGrowsAboutItsPivotAndRedraws) {
    host::Element root("root");
    auto& row = root.Add<host::Button>("row");
    row.anchorMin = row.anchorMax = {0.5f, 0};
    row.pivot = {0.5f, 0};
    row.position = {0, 200};
    row.size = {800, 100};
    row.growsWithText = true;
    auto& fixed = root.Add<host::Button>("fixed");
    // Left without growsWithText, this button is the control: it has to stay 100 high while the
    // row goes to 100 * 1.4 = 140.
    fixed.size = {800, 100};
    const host::Rect before = row.WorldRect();
    // Taken just before the scale changes, so the rise can only come from SetTextScale; neither
    // box is touched in between.
    const uint64_t revision = host::DrawRevision();
    host::SetTextScale(1.4f);
    EXPECT_GT(host::DrawRevision(), revision) << "a new text size redraws every screen";
    const host::Rect after = row.WorldRect();
    EXPECT_FLOAT_EQ(after.h, 140);
    EXPECT_FLOAT_EQ(after.w, before.w);
    EXPECT_FLOAT_EQ(after.y, before.y) << "a top-pivoted row grows downwards";
    EXPECT_FLOAT_EQ(fixed.WorldRect().h, 100);
}

TEST_F(TextSize, LayoutsMarkWhatGrowsAndWhatStays) {
    const std::string screen = R"({"root": {"name": "r", "type": "Element", "children": [
        {"name": "row", "type": "Button", "growsWithText": true, "children": [
            {"name": "words", "type": "Label"},
            {"name": "digits", "type": "Label", "textGrows": false}]}]}})";
    // Answers every name with the same text and holds it by reference, so the string has to
    // outlive the load.
    auto source = [&](std::string_view) { return std::optional<std::string>(screen); };
    host::LayoutResult r = host::Layout::Load(source, "s");
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_TRUE(r.root->Find("row")->growsWithText);
    // The row's flag is its own: children do not inherit it, and a box that leaves it out does not
    // grow. textGrows is the other way round, on unless the layout turns it off.
    EXPECT_FALSE(r.root->Find("words")->growsWithText);
    EXPECT_TRUE(r.root->FindAs<host::Label>("words")->textGrows);
    EXPECT_FALSE(r.root->FindAs<host::Label>("digits")->textGrows);
    // A value of the wrong type fails the whole load instead of falling back to the default.
    const std::string bad = R"({"root": {"name": "r", "type": "Label", "textGrows": "yes"}})";
    auto badSource = [&](std::string_view) { return std::optional<std::string>(bad); };
    EXPECT_FALSE(host::Layout::Load(badSource, "bad").Ok());
}

// A column of rows makes room for grown text as its layout says: nothing moves at the normal
// size, each row moves and grows by its own amount at the largest, and in proportion between,
// about its pivot, over wherever the presenter has placed it and on top of growing with its
// text.
TEST_F(TextSize, GrownBoxesMoveAndGrowInProportionToTheTextSize) {
    const std::string screen = R"({"root": {"name": "r", "type": "Element", "children": [
        {"name": "row", "type": "Button", "grown": {"move": [10, -40], "size": [20, 60]},
         "rect": {"anchor": "top", "position": [0, 200], "size": [800, 100]}},
        {"name": "tall", "type": "Button", "growsWithText": true, "grown": {"size": [0, 50]},
         "rect": {"anchor": "top", "position": [0, 600], "size": [800, 100]}},
        {"name": "text", "type": "Label", "grown": {"size": [0, 30]},
         "rect": {"anchor": "stretch", "inset": [10, 10, 10, 10]}}]}})";
    auto source = [&](std::string_view) { return std::optional<std::string>(screen); };
    host::LayoutResult r = host::Layout::Load(source, "s");
    ASSERT_TRUE(r.Ok()) << r.error;
    host::Element& row = *r.root->Find("row");
    const host::Element& tall = *r.root->Find("tall");
    const host::Element& text = *r.root->Find("text");
    struct Case {
        float scale;
        host::Rect row, tall;
        float textHeight;
    };
    // Halfway to 1.4, at 1.2, half of each amount applies: the row's y is 200 - 20 and its height
    // 100 + 30. Its x stays 140 because the move right by 5 is cancelled by the extra width of 10
    // spreading about the centre. The tall box adds its grown size before scaling, (100 + 25) *
    // 1.2 = 150 and (100 + 50) * 1.4 = 210. The stretched label starts from 1920 less two insets
    // of 10.
    const Case cases[] = {
        {1.0f, {140, 200, 800, 100}, {140, 600, 800, 100}, 1900},
        {1.2f, {140, 180, 810, 130}, {140, 600, 800, 150}, 1915},
        {1.4f, {140, 160, 820, 160}, {140, 600, 800, 210}, 1930},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        // The same loaded tree passes through every scale, so growth must be worked out afresh
        // from the layout's numbers; if it were added to the boxes, the 1.4 case would also carry
        // what 1.2 had added.
        host::SetTextScale(c.scale);
        const host::Rect a = row.WorldRect(), b = tall.WorldRect();
        EXPECT_NEAR(a.x, c.row.x, 0.01f);
        EXPECT_NEAR(a.y, c.row.y, 0.01f);
        EXPECT_NEAR(a.w, c.row.w, 0.01f);
        EXPECT_NEAR(a.h, c.row.h, 0.01f);
        EXPECT_NEAR(b.y, c.tall.y, 0.01f);
        EXPECT_NEAR(b.h, c.tall.h, 0.01f) << "the grown size grows with the text too";
        EXPECT_NEAR(text.WorldRect().h, c.textHeight, 0.01f);
    }
    // Still at 1.4, so the full move of -40 applies to the new place: 300 - 40 = 260.
    row.SetPosition({0, 300});
    EXPECT_NEAR(row.WorldRect().y, 260, 0.01f) << "a presenter's placement keeps the move";

    // In turn: a list where an object belongs, an unknown key, a word where a pair belongs, and
    // three numbers for a pair. Each must fail the load with an error that names "grown".
    for (const char* bad : {R"("grown": [0, 10])", R"("grown": {"shift": [0, 10]})",
                            R"("grown": {"move": "up"})", R"("grown": {"size": [1, 2, 3]})"}) {
        SCOPED_TRACE(bad);
        const std::string text =
            std::string(R"({"root": {"name": "r", "type": "Element", )") + bad + "}}";
        auto badSource = [&](std::string_view) { return std::optional<std::string>(text); };
        const host::LayoutResult failed = host::Layout::Load(badSource, "bad");
        EXPECT_FALSE(failed.Ok());
        EXPECT_NE(failed.error.find("grown"), std::string::npos) << failed.error;
    }
}

// Builds a window that waits hidden and inactive, tweens in through Show, then moves on to Stay by
// itself. Pulse loops and has no next state, so nothing but another trigger would take it out of
// there.
host::AnimatorController Controller() {
    host::AnimatorController c;
    c.name = "window";
    c.initial = "Hidden";
    host::AnimatorState hidden;
    hidden.name = "Hidden";
    hidden.to.alpha = 0.0f;
    hidden.active = false;
    host::AnimatorState show;
    show.name = "Show";
    show.from.alpha = 0.0f;
    show.from.scale = 0.6f;
    show.duration = 0.4f;
    show.ease = host::Ease::OutBack;
    show.active = true;
    show.next = "Stay";
    host::AnimatorState stay;
    stay.name = "Stay";
    host::AnimatorState pulse;
    pulse.name = "Pulse";
    pulse.from.scale = 1.0f;
    pulse.to.scale = 1.08f;
    pulse.to.tint = host::Color{255, 241, 196, 255};
    pulse.duration = 0.7f;
    pulse.loop = true;
    c.states = {hidden, show, stay, pulse};
    // Each trigger shares its name with the state it leads to. No starting state is given, and the
    // tests fire Show from Hidden and Pulse from Stay.
    for (const char* trigger : {"Show", "Pulse"}) {
        host::AnimatorTransition t;
        t.to = trigger;
        t.trigger = trigger;
        c.transitions.push_back(t);
    }
    return c;
}

TEST_F(ReducedMotion, AWindowArrivesAtOnceAndALoopHoldsItsHighlight) {
    host::Element root("root");
    auto& window = root.Add<host::Element>("window");
    window.SetAnimator(
        std::make_unique<host::Animator>(std::make_shared<host::AnimatorController>(Controller())));
    host::SetReducedMotion(true);
    // No AnimateTree call follows before the checks, so the trigger itself has to carry the window
    // through Show and into Stay.
    window.GetAnimator()->SetTrigger("Show");
    EXPECT_TRUE(window.GetAnimator()->IsInState("Stay")) << "no tween to wait for";
    EXPECT_TRUE(window.Active());
    EXPECT_FLOAT_EQ(window.alpha, 1.0f);
    EXPECT_FLOAT_EQ(window.scale, 1.0f);

    // A loop has no end to jump to, so it rests on its "to" values, scale 1.08 and the tint, and
    // reports that it is not animating.
    window.GetAnimator()->SetTrigger("Pulse");
    EXPECT_FALSE(window.GetAnimator()->Animating());
    EXPECT_FLOAT_EQ(window.scale, 1.08f) << "the highlight still shows, standing still";
    EXPECT_EQ(window.tint.g, 241);
    EXPECT_FALSE(host::AnimateTree(root, 0.1f));
    EXPECT_FALSE(host::TreeMoving(root));
}

TEST_F(ReducedMotion, ATweenUnderWayWhenMotionIsReducedLandsOnItsEnd) {
    host::Element root("root");
    auto& window = root.Add<host::Element>("window");
    window.SetAnimator(
        std::make_unique<host::Animator>(std::make_shared<host::AnimatorController>(Controller())));
    window.GetAnimator()->SetTrigger("Show");
    host::AnimateTree(root, 0.1f);
    ASSERT_TRUE(window.GetAnimator()->Animating());
    host::SetReducedMotion(true);
    // One frame brings the tween to about 0.12 of its 0.4 seconds, so reaching Stay here comes
    // from the reduced motion and not from time running out.
    host::AnimateTree(root, 1.0f / 60);
    EXPECT_TRUE(window.GetAnimator()->IsInState("Stay"));
    EXPECT_FLOAT_EQ(window.alpha, 1.0f);
}

TEST_F(ReducedMotion, ParticlesStayAwayAndComeBackWithMotion) {
    host::Element root("root");
    auto& rain = root.Add<host::ParticleEffect>("rain");
    rain.anchorMin = {0, 0};
    rain.anchorMax = {1, 1};
    rain.kind = host::ParticleEffect::Kind::Money;
    rain.rate = 30;
    // A duration of 0 emits without end, whereas the burst below stops after its one second.
    rain.duration = 0;
    rain.Play();
    auto& burst = root.Add<host::ParticleEffect>("burst");
    burst.anchorMin = {0, 0};
    burst.anchorMax = {1, 1};
    burst.kind = host::ParticleEffect::Kind::Confetti;
    burst.rate = 60;
    burst.duration = 1;
    burst.Play();
    host::AnimateTree(root, 0.2f);
    ASSERT_FALSE(rain.Particles().empty());

    host::SetReducedMotion(true);
    // Read after the switch, so a redraw caused by SetReducedMotion itself cannot pass for the one
    // that clears the particles.
    const uint64_t revision = host::DrawRevision();
    // 90 frames are 1.5 seconds, more than the burst's one second, so its time runs out while
    // nothing is shown.
    for (int i = 0; i < 90; ++i) host::AnimateTree(root, 1.0f / 60);
    EXPECT_GT(host::DrawRevision(), revision) << "the particles in flight are taken away";
    EXPECT_TRUE(rain.Particles().empty());
    EXPECT_TRUE(burst.Particles().empty());
    EXPECT_FALSE(rain.IsPlaying());
    EXPECT_FALSE(host::TreeMoving(root)) << "nothing keeps the frame loop drawing";

    host::SetReducedMotion(false);
    // Play is not called again: the rain reported itself as not playing under reduced motion, yet
    // it must still remember that it was started.
    host::AnimateTree(root, 0.2f);
    EXPECT_FALSE(rain.Particles().empty()) << "the endless rain goes on";
    EXPECT_TRUE(burst.Particles().empty()) << "the burst ran out its time unseen";
    EXPECT_FALSE(burst.IsEmitting());
}

}  // namespace
