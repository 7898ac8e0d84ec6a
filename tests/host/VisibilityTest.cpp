/*
 * Checks which elements an opaque full-frame image hides, and that what is hidden costs nothing.
 * The first tests build a host::Visibility from an element tree and ask it about single elements.
 * The next ones step the tree with AnimateTree and compare animators and particles before, during
 * and after being covered. The last ones run a whole TestHost, where a covered view must stop
 * Update calls and drawing while timers go on. Children added later paint above earlier ones, so
 * the order of the Add calls decides what covers what.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "host/animator.h"
#include "host/component.h"
#include "host/engine.h"
#include "host/scene.h"
#include "host/screen.h"
#include "host/visibility.h"
#include "platform/testing/RecordingScreen.h"
#include "platform/testing/TestHost.h"

namespace {

using host::Animator;
using host::Element;
using host::Image;
using host::ParticleEffect;

// A jewel that pulses for ever, as the menu's does.
std::shared_ptr<const host::AnimatorController> Pulse() {
    host::AnimatorController c;
    c.name = "pulse";
    c.initial = "Pulse";
    host::AnimatorState s;
    s.name = "Pulse";
    s.to.scale = 1.08f;
    s.duration = 0.7f;
    s.loop = true;
    c.states.push_back(s);
    return std::make_shared<const host::AnimatorController>(std::move(c));
}

// A window that fades in on "Show".
std::shared_ptr<const host::AnimatorController> Window() {
    host::AnimatorController c;
    c.name = "window";
    c.initial = "Hidden";
    host::AnimatorState hidden;
    hidden.name = "Hidden";
    hidden.to.alpha = 0;
    host::AnimatorState show;
    show.name = "Show";
    show.from.alpha = 0;
    show.duration = 0.3f;
    show.active = true;
    c.states = {hidden, show};
    // "Show" is both the trigger's name and the state it leads to.
    c.transitions.push_back({{}, "Show", "Show", false});
    return std::make_shared<const host::AnimatorController>(std::move(c));
}

// Hands the element a new animator and starts the controller's initial state. The returned
// reference is to an object the element owns, so it ends when the animator is replaced.
Animator& Attach(Element& e, std::shared_ptr<const host::AnimatorController> c) {
    // Copied out first, because `c` is moved from on the next line.
    const std::string initial = c->initial;
    e.SetAnimator(std::make_unique<Animator>(std::move(c)));
    Animator& a = *e.GetAnimator();
    a.Play(initial);
    return a;
}

// Anchors from 0 to 1 stretch the image over its parent, and both gradient colours have alpha 255.
// As long as the parent fills the frame too, this makes an image that can serve as a cover.
Image& FullFrame(Element& parent, const std::string& name) {
    auto& bg = parent.Add<Image>(name);
    bg.anchorMin = {0, 0};
    bg.anchorMax = {1, 1};
    bg.shape = host::Shape::VerticalGradient;
    bg.SetColor({42, 15, 92, 255});
    bg.color2 = {11, 20, 51, 255};
    return bg;
}

// The menu (a pulsing jewel, money notes) with the game screen above it, as the game's
// scene stacks them.
struct Stack {
    // Owns the whole tree; the pointers below only refer to elements inside it.
    Element root{"Root"};
    Element* menu;
    Image* jewel;
    ParticleEffect* notes;
    Element* game;
    Image* gameBackground;
    Image* timer;

    Stack() {
        root.anchorMin = {0, 0};
        root.anchorMax = {1, 1};
        menu = &root.Add<Element>("menu");
        menu->anchorMin = {0, 0};
        menu->anchorMax = {1, 1};
        FullFrame(*menu, "menuBackground");
        notes = &menu->Add<ParticleEffect>("moneyParticles");
        notes->anchorMin = {0, 0};
        notes->anchorMax = {1, 1};
        notes->kind = ParticleEffect::Kind::Money;
        notes->rate = 20;
        notes->duration = 0;
        notes->Play();
        jewel = &menu->Add<Image>("jewel");
        jewel->size = {200, 200};
        Attach(*jewel, Pulse());
        // Added after the menu, so the game screen is painted over it.
        game = &root.Add<Element>("game");
        game->anchorMin = {0, 0};
        game->anchorMax = {1, 1};
        gameBackground = &FullFrame(*game, "gameBackground");
        timer = &game->Add<Image>("timer");
        timer->size = {100, 100};
        Attach(*timer, Pulse());
    }
    void Run(float seconds) {
        // Steps of a sixtieth of a second, with a little slack for float rounding: 0.2 s gives
        // twelve steps, not thirteen.
        for (float t = 0; t < seconds - 1e-6f; t += 1.0f / 60) host::AnimateTree(root, 1.0f / 60);
    }
};

TEST(Visibility, WhatAnOpaqueFullFrameImageHidesAndWhatItDoesNot) {
    struct Case {
        const char* what;
        // Applied to a fresh Stack before visibility is computed, so each case differs from the
        // covered layout by one change.
        void (*change)(Stack&);
        bool menuCovered;
    };
    const Case cases[] = {
        {"the game screen over the menu", [](Stack&) {}, true},
        {"the game screen inactive", [](Stack& s) { s.game->SetActive(false); }, false},
        {"fading in", [](Stack& s) { s.game->alpha = 0.98f; }, false},
        {"a translucent background",
         [](Stack& s) {
             s.gameBackground->SetColor({1, 2, 3, 200});
         },
         false},
        {"a gradient fading to clear", [](Stack& s) { s.gameBackground->color2.a = 0; }, false},
        {"a picture, which may have holes",
         [](Stack& s) { s.gameBackground->SetSprite("Backgrounds/studio"); }, false},
        {"smaller than the frame",
         [](Stack& s) {
             // With stretched anchors the size is added to the parent's, so -40 leaves the image
             // 40 narrower than the frame.
             s.gameBackground->size = {-40, 0};
         },
         false},
        {"slid off by an animation",
         [](Stack& s) {
             s.game->offset = {0, 300};
         },
         false},
        {"scaled down", [](Stack& s) { s.game->scale = 0.95f; }, false},
        {"tinted translucent", [](Stack& s) { s.game->tint.a = 128; }, false},
        {"a circle", [](Stack& s) { s.gameBackground->shape = host::Shape::Circle; }, false},
        {"stretched beyond the frame",
         [](Stack& s) {
             s.gameBackground->size = {200, 200};
         },
         true},
    };
    for (const Case& c : cases) {
        Stack s;
        c.change(s);
        const host::Visibility seen(s.root);
        // Compared as a yes or no, because when the game background does not cover, Cover() may
        // name another image or none.
        EXPECT_EQ(seen.Cover() == s.gameBackground, c.menuCovered) << c.what;
        EXPECT_EQ(seen.Beneath(*s.jewel), c.menuCovered) << c.what;
        EXPECT_EQ(seen.Seen(*s.jewel), !c.menuCovered) << c.what;
        // The timer comes after the background in the same parent, so it is not beneath in any
        // case, covered or not.
        EXPECT_FALSE(seen.Beneath(*s.timer)) << c.what << ": painted after the cover";
        EXPECT_FALSE(seen.Beneath(*s.game)) << c.what << ": an ancestor of the cover";
        EXPECT_FALSE(seen.Beneath(s.root)) << c.what;
    }
}

TEST(Visibility, TheTopmostCoverHidesEverythingBelowItWhereverItSits) {
    // Two screens are stacked here, and both hold full-frame images. The one painted last must
    // win, although it sits deeper in the tree than the windows element that holds it.
    Stack s;
    // A full-screen window of the game screen, above the game's own background.
    auto& windows = s.root.Add<Element>("windows");
    windows.anchorMin = {0, 0};
    windows.anchorMax = {1, 1};
    auto& panel = windows.Add<Element>("resultWindow");
    panel.anchorMin = {0, 0};
    panel.anchorMax = {1, 1};
    Image& resultBackground = FullFrame(panel, "resultBackground");
    // Added after the panel's background, so it is painted above the cover and stays seen.
    auto& confetti = panel.Add<ParticleEffect>("confetti");
    const host::Visibility seen(s.root);
    EXPECT_EQ(seen.Cover(), &resultBackground);
    EXPECT_TRUE(seen.Beneath(*s.timer)) << "the game screen is beneath the result window";
    EXPECT_TRUE(seen.Beneath(*s.jewel));
    EXPECT_TRUE(seen.Seen(confetti));
    // The cover's own ancestor is not beneath it; skipping it would skip the cover and the
    // confetti too.
    EXPECT_FALSE(seen.Beneath(windows));
}

TEST(Visibility, ACoveredMenuWaitsAndResumesExactlyWhereItWas) {
    Stack s;
    // The menu must run uncovered first, so that its animator and particles have a state worth
    // freezing.
    s.game->SetActive(false);
    s.Run(0.2f);
    Animator& jewel = *s.jewel->GetAnimator();
    const float jewelTime = jewel.StateTime();
    const float jewelScale = s.jewel->scale;
    // A copy, since the live list changes once the menu moves again.
    const std::vector<ParticleEffect::Particle> notes = s.notes->Particles();
    // With no particles the comparison loop below would check nothing.
    ASSERT_FALSE(notes.empty());
    EXPECT_NEAR(jewelTime, 0.2f, 1e-4f);

    s.game->SetActive(true);
    // Far longer than one 0.7 s pulse, so an animator that still ticked would show it.
    s.Run(5.0f);
    EXPECT_FLOAT_EQ(jewel.StateTime(), jewelTime) << "no animator ticks beneath the game screen";
    EXPECT_FLOAT_EQ(s.jewel->scale, jewelScale);
    ASSERT_EQ(s.notes->Particles().size(), notes.size()) << "no particles beneath it";
    for (size_t i = 0; i < notes.size(); ++i) {
        EXPECT_FLOAT_EQ(s.notes->Particles()[i].x, notes[i].x);
        EXPECT_FLOAT_EQ(s.notes->Particles()[i].y, notes[i].y);
        EXPECT_FLOAT_EQ(s.notes->Particles()[i].life, notes[i].life);
    }
    // StateTime goes on growing across loops instead of wrapping at 0.7, so it measures the whole
    // time spent ticking.
    EXPECT_GT(s.timer->GetAnimator()->StateTime(), 4.9f) << "the game screen itself moves";

    s.game->SetActive(false);
    s.Run(0.1f);
    // Only the 0.1 s since uncovering is added. The five covered seconds are not caught up.
    EXPECT_NEAR(jewel.StateTime(), jewelTime + 0.1f, 1e-4f) << "it goes on from where it was";
    EXPECT_NE(s.notes->Particles().front().y, notes.front().y);
}

TEST(Visibility, AClosedWindowHoldsItsContentButItsOwnAnimatorStillOpensIt) {
    Element root("Root");
    auto& window = root.Add<Element>("window");
    Animator& fade = Attach(window, Window());
    // Set by hand so that the window is transparent before its animator has run a step.
    window.alpha = 0;
    auto& sparkle = window.Add<ParticleEffect>("sparkle");
    sparkle.duration = 0;
    sparkle.Play();
    auto& badge = window.Add<Image>("badge");
    Animator& pulse = Attach(badge, Pulse());
    // One second in which the content must stay still, though both the particles and the pulse
    // have been started.
    for (int i = 0; i < 60; ++i) host::AnimateTree(root, 1.0f / 60);
    EXPECT_TRUE(sparkle.Particles().empty()) << "nothing is simulated in a transparent window";
    EXPECT_FLOAT_EQ(pulse.StateTime(), 0);

    // The window's animator has to tick even at alpha 0, or nothing could ever raise the alpha and
    // the window would stay shut.
    fade.SetTrigger("Show");
    for (int i = 0; i < 30; ++i) host::AnimateTree(root, 1.0f / 60);
    EXPECT_GT(window.alpha, 0.9f);
    EXPECT_FALSE(sparkle.Particles().empty()) << "opened, its content moves";
    // Thirty frames make 0.5 s. More than 0.4 on the pulse means the content began to move almost
    // as soon as the fade started, not when its 0.3 s were over.
    EXPECT_GT(pulse.StateTime(), 0.4f);
}

TEST(Visibility, AnimateTreeSaysWhetherAnythingSeenStillMoves) {
    Stack s;
    // Without the notes, the jewel is the one thing left in the menu that can move.
    s.notes->Stop();
    s.notes->Clear();
    s.timer->GetAnimator()->Play("Pulse");
    EXPECT_TRUE(host::AnimateTree(s.root, 1.0f / 60)) << "the game's timer pulses";
    EXPECT_TRUE(host::TreeMoving(s.root));
    // Takes away the last visible movement; the jewel still has its animator but is covered.
    s.timer->SetAnimator(nullptr);
    EXPECT_FALSE(host::AnimateTree(s.root, 1.0f / 60)) << "the jewel pulses beneath the cover";
    EXPECT_FALSE(host::TreeMoving(s.root));
    s.game->SetActive(false);
    // TreeMoving takes no time step: uncovering the jewel changes the answer at once, before
    // another AnimateTree.
    EXPECT_TRUE(host::TreeMoving(s.root));
}

// A presenter of the menu: counts its frames and runs a timer of the rules.
class MenuPresenter : public host::Component {
 public:
    int updates = 0;
    std::vector<double> fired;
    void Start() override {
        // Records the game time of each call, so two runs can be compared call by call and not
        // just by count.
        InvokeRepeating("tick", 1.0f, 1.0f,
                        [this] { fired.push_back(GetHost().clock->GameTime()); });
    }
    void Update() override { ++updates; }
};

TEST(Visibility, AComponentWhoseViewIsCoveredGetsNoFramesButKeepsGameTime) {
    // The same seeded timeline with and without the menu covered part of the time.
    auto play = [](bool cover) {
        testing::TestHost t;
        MenuPresenter* presenter = nullptr;
        Element* game = nullptr;
        t.NewScene("Game", [&](host::Scene& scene) {
            auto& menu = scene.Root().Add<Element>("menu");
            menu.anchorMin = {0, 0};
            menu.anchorMax = {1, 1};
            FullFrame(menu, "menuBackground");
            auto& g = scene.Root().Add<Element>("game");
            g.anchorMin = {0, 0};
            g.anchorMax = {1, 1};
            FullFrame(g, "gameBackground");
            g.SetActive(false);
            game = &g;
            presenter = &scene.Add<MenuPresenter>("MenuPresenter");
            // Ties the component to the menu element: this is the view whose visibility decides
            // whether Update is called.
            presenter->SetView(&menu);
        });
        t.Advance(1.5);
        const int before = presenter->updates;
        if (cover) game->SetActive(true);
        t.Advance(3.0);
        const int covered = presenter->updates - before;
        game->SetActive(false);
        t.Advance(1.0);
        return std::tuple{covered, presenter->updates, presenter->fired};
    };
    auto [coveredUpdates, allCovered, firedCovered] = play(true);
    auto [openUpdates, allOpen, firedOpen] = play(false);
    EXPECT_EQ(coveredUpdates, 0) << "no Update while the game screen hides the menu";
    // Three seconds at 60 frames a second.
    EXPECT_EQ(openUpdates, 180);
    // The runs differ by the 180 covered frames alone, so none was lost before or after them.
    EXPECT_EQ(allOpen - allCovered, 180) << "and every frame again once it shows";
    EXPECT_EQ(firedCovered, firedOpen) << "its timer fires on the same frames either way";
    // The timer is due at 1, 2, 3, 4 and 5 s of the 5.5 s played, and the calls at 2, 3 and 4 fall
    // in the covered part.
    EXPECT_EQ(firedCovered.size(), 5u);
}

TEST(Visibility, AnIdleGameScreenOverAnAnimatedMenuDrawsNothing) {
    testing::TestHost t;
    Element* game = nullptr;
    t.NewScene("Game", [&](host::Scene& scene) {
        auto& menu = scene.Root().Add<Element>("menu");
        menu.anchorMin = {0, 0};
        menu.anchorMax = {1, 1};
        FullFrame(menu, "menuBackground");
        auto& jewel = menu.Add<Image>("jewel");
        jewel.size = {200, 200};
        Attach(jewel, Pulse());
        auto& g = scene.Root().Add<Element>("game");
        g.anchorMin = {0, 0};
        g.anchorMax = {1, 1};
        FullFrame(g, "gameBackground");
        g.SetActive(false);
        game = &g;
    });
    t.RunFrames(60);
    const int menuDraws = t.screen->DrawCount();
    EXPECT_GE(menuDraws, 59) << "the pulsing jewel redraws the menu";
    game->SetActive(true);
    // Gives the newly shown screen its chance to be drawn before the count is taken as the
    // baseline.
    t.RunFrames(2);
    const int shown = t.screen->DrawCount();
    t.RunFrames(600);
    EXPECT_EQ(t.screen->DrawCount(), shown) << "nothing under the game screen asks for pixels";
    // The covered jewel must not keep the engine awake either, so it may sleep for its longest
    // time.
    EXPECT_EQ(t.Engine().SecondsUntilNeeded(), host::Engine::kLongestSleep);
}

}  // namespace
