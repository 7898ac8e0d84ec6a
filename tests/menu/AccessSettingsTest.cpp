// The settings' text and motion page on the game's real screens: the text size and reduced
// motion are stored plain preferences, shown in every edition, marked by shapes as well as
// words, and honoured by every screen of the game scene.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "game/GameUI.h"
#include "host/animator.h"
#include "localisation/Localisation.h"
#include "menu/AccessSettings.h"

namespace {

using menu_test::MenuScene;

// Each case leaves the process-wide choices as a new player has them.
struct Access : ::testing::Test {
    // The scene is a local of the test body, so it is already gone when this runs. The
    // stored-choices case, for one, ends at scale 1.4 with reduced motion on, and both would
    // otherwise carry into whichever case runs next in the process.
    void TearDown() override {
        host::SetTextScale(1.0f);
        host::SetReducedMotion(false);
    }
};

using AccessSettingsPage = Access;
using SwitchMarks = Access;
using ReducedMotionScreens = Access;

// Searches from the root of the current scene and asks for activity in the hierarchy, so an
// element under a closed window does not count. A name that finds nothing also gives false, which
// means a misspelt name looks the same as a hidden element.
bool Shown(MenuScene& m, const std::string& name) {
    host::Element* e = m.t.CurrentScene()->Root().Find(name);
    return e && e->ActiveInHierarchy();
}

TEST_F(AccessSettingsPage, TheTextSizeStepsThroughItsThreeSizesAndEveryScreenTakesIt) {
    MenuScene m;
    m.Edition("EN");
    m.Press("settingsButton");
    m.t.Advance(1.0);
    m.Press("accessButton");
    ASSERT_TRUE(m.Open(m.t.CurrentScene()->Root().Find("accessWindow")->GetAnimator()));
    EXPECT_EQ(m.Text("accessTitle"), "Text and Motion");
    EXPECT_EQ(m.Text("textSizeText"), "Text Size: Normal");
    EXPECT_FLOAT_EQ(host::TextScale(), 1.0f);
    EXPECT_FALSE(m.t.prefs->HasKey("textSize")) << "nothing stored until the player chooses";

    // The rows are in tap order, starting from Normal: the first tap gives large, the second
    // largest, and the third wraps round. The wrap stores the word "normal" instead of removing
    // the key, unlike the fresh state checked above.
    const struct {
        const char* stored;
        const char* label;
        float scale;
    } steps[] = {{"large", "Text Size: Large", 1.2f},
                 {"largest", "Text Size: Largest", 1.4f},
                 {"normal", "Text Size: Normal", 1.0f}};
    // Held across the taps, so each height is read from the same live element and shows the layout
    // following the scale without the page being reopened.
    const auto* row = m.root->Find("textSizeButton");
    ASSERT_NE(row, nullptr);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.stored);
        m.Press("textSizeButton");
        EXPECT_EQ(m.t.prefs->GetString("textSize"), step.stored);
        EXPECT_EQ(m.Text("textSizeText"), step.label);
        EXPECT_FLOAT_EQ(host::TextScale(), step.scale);
        // The base height is 112, so the taps give 134.4, then 156.8, then 112 again. The last
        // step proves that the row also shrinks back.
        EXPECT_FLOAT_EQ(row->WorldRect().h, 112 * step.scale) << "the row grows with its text";
    }
}

TEST_F(AccessSettingsPage, StoredChoicesHoldFromTheFirstFrame) {
    // The lambda fills the preferences before the scene starts, standing in for a player who chose
    // in an earlier session.
    MenuScene m([](testing::TestHost& t) {
        t.prefs->SetString("textSize", "largest");
        t.prefs->SetString("reducedMotion", "on");
    });
    // Read before an edition is chosen or time is advanced, so the scale must come from start-up
    // itself and not from opening the settings page.
    EXPECT_FLOAT_EQ(host::TextScale(), host::kLargestTextScale);
    EXPECT_TRUE(host::ReducedMotion());
    m.Edition("EN");
    EXPECT_EQ(m.Text("textSizeText"), "Text Size: Largest");
    EXPECT_EQ(m.Text("reducedMotionText"), "Reduced Motion: On");
}

TEST_F(AccessSettingsPage, AnUnknownStoredSizeReadsAsNormal) {
    MenuScene m([](testing::TestHost& t) { t.prefs->SetString("textSize", "huge"); });
    EXPECT_FLOAT_EQ(host::TextScale(), 1.0f);
    m.Press("textSizeButton");
    // The unknown word counts as Normal for stepping too: the next tap moves on to large and
    // overwrites "huge".
    EXPECT_EQ(m.t.prefs->GetString("textSize"), "large");
}

TEST_F(AccessSettingsPage, EveryEditionNamesThePageAndItsSwitchesInItsOwnWords) {
    // EN has to stay first, because the loop keeps its words as the yardstick for the editions
    // after it.
    const std::vector<std::string> editions = {"EN", "BR", "CO", "CZ", "DE",  "ES",
                                               "FR", "GB", "GR", "HU", "IT",  "NL",
                                               "PL", "PR", "RO", "RU", "TRI", "VIE"};
    MenuScene m;
    std::string english;
    for (const std::string& code : editions) {
        SCOPED_TRACE(code);
        m.Edition(code);
        for (const char* label : {"accessTitle", "textSizeText", "reducedMotionText"}) {
            const std::string text = m.Text(label);
            EXPECT_FALSE(text.empty()) << label;
            // A label that contains its own lookup key, such as textSize, means that the edition
            // has no wording for it and the raw key reached the screen.
            EXPECT_EQ(text.find("textSize"), std::string::npos) << label << ": " << text;
            EXPECT_EQ(text.find("reducedMotion"), std::string::npos) << label << ": " << text;
        }
        // The two texts are joined so that one differing label is enough. A language may share a
        // word with English in one of them; GB is left out of the comparison because it may match
        // in both.
        const std::string words = m.Text("accessTitle") + m.Text("textSizeText");
        if (code == "EN") english = words;
        if (code != "EN" && code != "GB") {
            EXPECT_NE(words, english) << "written for the edition";
        }
        const auto* label = m.root->FindAs<host::Label>("textSizeText");
        EXPECT_EQ(label->font, Localisation::_instance->GetLabelFont());
    }
}

// Whether the row's on mark, off mark, or neither shows.
std::string Mark(MenuScene& m, const std::string& label) {
    // The marks are separate elements named after the label, such as soundStateTextOn and
    // soundStateTextOff. "both" is a result of its own, so two marks showing at once fail the
    // comparison instead of passing as "on".
    const bool on = Shown(m, label + "On"), off = Shown(m, label + "Off");
    return on && off ? "both" : on ? "on" : off ? "off" : "none";
}

TEST_F(SwitchMarks, EverySwitchShowsItsStateAsAShapeBesideTheWords) {
    struct Case {
        const char* button;
        const char* label;
        std::vector<std::string> marks;  // after 0, 1 and 2 taps
    };
    // The rows start from different defaults, so the first mark is part of what is tested. The
    // animation row reads off, on, on: its second tap leaves it on, so its mark cannot be treated
    // as a plain toggle.
    const Case cases[] = {
        {"soundButton", "soundStateText", {"on", "off", "on"}},
        {"sleepButton", "sleepScreenText", {"off", "on", "off"}},
        {"insuranceButton", "insuranceText", {"off", "on", "off"}},
        {"timeModeButton", "timeModeText", {"off", "on", "off"}},
        // The game scene of the tests starts with the ladder window off.
        {"progressAnimationButton", "progressAnimationText", {"off", "on", "off"}},
        {"animationButton", "animationVariantText", {"off", "on", "on"}},
        {"reducedMotionButton", "reducedMotionText", {"off", "on", "off"}},
    };
    MenuScene m;
    m.Edition("EN");
    m.Press("settingsButton");
    m.Press("accessButton");
    m.t.Advance(1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        for (size_t taps = 0; taps < c.marks.size(); ++taps) {
            // The first pass reads the untouched state. Later passes add one tap each to the same
            // scene, so the index equals the number of taps so far.
            if (taps > 0) m.Press(c.button);
            EXPECT_EQ(Mark(m, c.label), c.marks[taps]) << taps << " taps";
        }
    }
    EXPECT_EQ(Mark(m, "textSizeText"), "none") << "three sizes are told by their words";
    EXPECT_EQ(Mark(m, "suggestTitle"), "none") << "a row that opens a form has no state";
}

// Every particle effect of the scene and whether any is alive.
bool AnyParticles(const host::Element& e) {
    // An effect counts while it is playing even if it has no particle yet, and while particles
    // remain after it has stopped.
    if (const auto* p = dynamic_cast<const host::ParticleEffect*>(&e))
        if (!p->Particles().empty() || p->IsPlaying()) return true;
    // Goes down the whole tree without looking at whether an element is active, so an effect left
    // running under a hidden window is found as well.
    for (const auto& c : e.Children())
        if (AnyParticles(*c)) return true;
    return false;
}

TEST_F(ReducedMotionScreens, NothingDecorativeMovesWhileEveryScreenStillSaysItsPiece) {
    // Snow is stored along with reduced motion so that there is a decoration to hold back. With no
    // animation chosen, finding no particles later would prove little.
    MenuScene m([](testing::TestHost& t) {
        t.prefs->SetString("reducedMotion", "on");
        t.prefs->SetString("animation", "snow");
    });
    m.Edition("EN");
    host::Element& scene = m.t.CurrentScene()->Root();
    m.t.Advance(2.0);
    // The menu: no money rain, no pulsing jewel, nothing keeping the frames drawing.
    EXPECT_FALSE(AnyParticles(scene));
    EXPECT_FALSE(host::TreeMoving(scene));
    // A window opens at once.
    m.Press("settingsButton");
    // A single frame is the point of the check: an opening that still faded or slid would not yet
    // be in Stay with full alpha. Closing is held to the same one frame below.
    m.t.RunFrames(1);
    EXPECT_TRUE(m.root->Find("settingsWindow")->GetAnimator()->IsInState("Stay"));
    EXPECT_FLOAT_EQ(m.root->Find("settingsWindow")->alpha, 1.0f);
    m.Press("settingsClose");
    m.t.RunFrames(1);
    EXPECT_FALSE(m.root->Find("settingsWindow")->Active());

    // A timed game: the snow stays away, the clock counts, the judged answers are marked.
    m.Start("time");
    m.t.Advance(2.0);
    host::Element* game = scene.Find("Game");
    ASSERT_NE(game, nullptr);
    EXPECT_TRUE(game->Active());
    EXPECT_FALSE(AnyParticles(scene));
    EXPECT_FALSE(host::TreeMoving(scene));
    auto* timer = game->FindAs<host::Label>("timerText");
    ASSERT_NE(timer, nullptr);
    // A copy of the text, so it keeps the old reading while the label changes over the next three
    // seconds.
    const std::string before = timer->Text();
    m.t.Advance(3.0);
    EXPECT_NE(timer->Text(), before) << "the clock still counts";
    // Taken before the answer is given, so that it names the option judged in this question.
    const int wrong = m.Wrong();
    m.AnswerWrong();
    m.t.Advance(4.0);
    const std::string letters = "ABCD";
    // Answers are numbered from 1 and the element names use letters, so 3 picks index 2 and gives
    // "answerC", whose cross is "answerCCross".
    const std::string chosen = std::string("answer") + letters[static_cast<size_t>(wrong - 1)];
    const std::string right =
        std::string("answer") + letters[static_cast<size_t>(m.logic->correctAnswer - 1)];
    EXPECT_TRUE(Shown(m, chosen + "Cross")) << "the wrong answer wears its cross";
    EXPECT_TRUE(Shown(m, right + "Tick")) << "the right answer wears its tick";
    // Checked again after the judgement, since answering is another moment at which effects could
    // start.
    EXPECT_FALSE(AnyParticles(scene));
    EXPECT_FALSE(host::TreeMoving(scene));
}

}  // namespace
