// The game screen as a player meets it, on the shipped layouts: in every state a player can
// reach, no two controls that take a tap overlap and none leaves the frame, in the editions
// with the longest texts; the clock's tension on the virtual clock; the lock-in question
// naming its answer; How to Play paging through every rules text of every edition; the big
// win's card ahead of the level-up alert.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "GameScene.h"
#include "game/TimerTension.h"
#include "host/animator.h"
#include "localisation/Localisation.h"
#include "support/GameWiring.h"

using game_test::GameScene;

namespace {

// A GameScene with two questions of each difficulty and the shipped layouts, run in a chosen
// edition. Its Find, Shown and Text look elements up by name. Its Shown and Wrong hide the base
// members of the same names, which are not virtual, so the base's AnswerWrong still uses the
// base's Wrong.
struct Screen : GameScene {
    explicit Screen(const std::string& edition = "EN", Prepare more = {})
        : GameScene(
              2,
              [edition, more](testing::TestHost& t) {
                  // This runs before the scene is built, so the language and its dictionary are in
                  // place when the components start.
                  t.prefs->SetString("language", edition);
                  const std::string dictionary = "Localisation/Dictionary" + edition + ".json";
                  t.resources->AddText(dictionary, game_wiring::ReadDataFile(dictionary));
                  // Runs last, so a test can override the language above or the progressAnimation
                  // of 0 that GameScene has already set.
                  if (more) more(t);
              },
              {}, true) {}

    host::Element& Root() { return t.CurrentScene()->Root(); }
    // The game layer is searched first, so a name found in both layers gives the one under
    // gameRoot. Null when neither layer has it or no root is set yet.
    template <class T = host::Element>
    T* Find(const std::string& name) {
        T* e = gameRoot ? gameRoot->FindAs<T>(name) : nullptr;
        if (!e && windowsRoot) e = windowsRoot->FindAs<T>(name);
        return e;
    }
    // Active in the hierarchy, so an element under a hidden parent counts as hidden. A name that
    // is not found also gives false.
    bool Shown(const std::string& name) {
        host::Element* e = Find(name);
        return e && e->ActiveInHierarchy();
    }
    // A missing label gives a text that names it, so a comparison fails with the label's name in
    // the message instead of dereferencing null.
    std::string Text(const std::string& name) {
        auto* l = Find<host::Label>(name);
        return l ? l->Text() : "<no label " + name + ">";
    }
    // The first answer that is neither right nor taken away, which matters after fifty-fifty: with
    // 1 right and 2 removed it gives 3, where the base's formula 1 % 4 + 1 would give the removed
    // 2. Returns 0 when no such answer is left.
    int Wrong() const {
        for (int n = 1; n <= 4; ++n)
            if (n != logic->correctAnswer && ui->IsAnswerInteractable(n)) return n;
        return 0;
    }
};

// A control a player can tap: a button that is on screen and usable, inside the window that
// takes the taps (the topmost open one that blocks input, or the screen itself).
struct Control {
    // Used in the failure messages; the check itself compares rectangles.
    std::string name;
    host::Rect rect;
};

// Walks depth first and drops a whole branch at the first inactive element. A button that is not
// interactable is left out, but its children are still visited. Rectangles are taken in world
// coordinates, so buttons under different parents can be compared.
void Collect(host::Element& e, std::vector<Control>& out) {
    if (!e.ActiveInHierarchy()) return;
    if (auto* b = dynamic_cast<host::Button*>(&e); b && b->Interactable())
        out.push_back({b->Name(), b->WorldRect()});
    for (const auto& child : e.Children()) Collect(*child, out);
}

// The open modal windows of both layers, topmost last (tree order is drawing order).
void Modals(host::Element& e, std::vector<host::Element*>& out) {
    if (!e.ActiveInHierarchy()) return;
    // The parent goes in before its children, so a blocking window nested in another one comes
    // later and counts as nearer the top.
    if (e.blocksInput) out.push_back(&e);
    for (const auto& child : e.Children()) Modals(*child, out);
}

// The game layer's windows are gathered before those of windowsRoot, so the last entry belongs to
// windowsRoot whenever a blocking window is open there. With none open, just the game layer's
// buttons are collected.
std::vector<Control> Tappable(Screen& g) {
    std::vector<host::Element*> modals;
    if (g.gameRoot) Modals(*g.gameRoot, modals);
    if (g.windowsRoot) Modals(*g.windowsRoot, modals);
    std::vector<Control> out;
    if (!modals.empty())
        Collect(*modals.back(), out);
    else if (g.gameRoot)
        Collect(*g.gameRoot, out);
    return out;
}

// The comparisons are strict, so controls that share an edge do not overlap: one spanning x 0 to
// 100 and another starting at 100 fail the test 100 < 100.
bool Overlap(const host::Rect& a, const host::Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

void ExpectNoOverlaps(Screen& g, const std::string& when) {
    const std::vector<Control> controls = Tappable(g);
    // With no controls the loops below would pass without checking anything, so an empty screen is
    // a failure in itself.
    EXPECT_FALSE(controls.empty()) << when << ": nothing to tap";
    for (size_t i = 0; i < controls.size(); ++i) {
        const host::Rect& r = controls[i].rect;
        // The frame is 1080 by 1920, and a control may touch its edges.
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.w <= 1080 && r.y + r.h <= 1920)
            << when << ": " << controls[i].name << " leaves the frame";
        // Starting at i + 1 compares each pair once and never a control with itself.
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(Overlap(r, controls[j].rect))
                << when << ": " << controls[i].name << " overlaps " << controls[j].name;
    }
}

}  // namespace

// One scene per edition goes through the steps in order. Each step closes what the one before it
// opened where that is needed, so steps cannot be reordered or dropped on their own.
TEST(GameScreenLayout, NoTwoControlsOverlapInAnyStateOrEdition) {
    struct Step {
        const char* when;
        std::function<void(Screen&)> go;
    };
    // Each step leaves the screen in a state a player sees, from the one before it.
    const Step steps[] = {
        {"a question", [](Screen&) {}},
        {"the audience poll",
         [](Screen& g) {
             g.logic->UseHintZal();
             g.t.Advance(14.0);  // the bars climb a step a frame before its button shows
         }},
        {"call a friend",
         [](Screen& g) {
             g.ui->HideZal();
             g.t.Advance(1.0);
             g.logic->UseHintCall();
             g.t.Advance(4.0);
         }},
        {"fifty-fifty used",
         [](Screen& g) {
             g.ui->HideCall();
             g.t.Advance(1.0);
             g.logic->UseHintFiftyFifty();
         }},
        {"the ladder after a right answer",
         [](Screen& g) {
             // GameScene starts with the ladder window off; it is turned on here so that the right
             // answer leaves the ladder up for this check and the next, until ContinueGame is
             // called.
             g.t.prefs->SetInt("progressAnimation", 1);
             g.AnswerRight();
             g.t.Advance(3.0);
         }},
        {"the take-money question", [](Screen& g) { g.logic->ShowTakeMoneyAlert(); }},
        {"the next question",
         [](Screen& g) {
             g.ui->HideMoneyAlert();
             g.ui->ContinueGame();
             g.t.Advance(2.0);
         }},
        {"the end buttons after a miss",
         [](Screen& g) {
             g.logic->ChooseAnswer(g.Wrong());
             g.t.Advance(8.0);
         }},
        {"the result", [](Screen& g) { g.ui->HideEndGameButton(); }},
        {"How to Play, first page",
         [](Screen& g) {
             g.ui->HideWin();
             g.ui->ShowTutorial(true);
         }},
        {"How to Play, middle page", [](Screen& g) { g.ui->TurnTutorialPage(1); }},
        {"the lock-in question",
         [](Screen& g) {
             g.ui->ShowTutorial(false);
             // With this preference set, ChooseAnswer asks for confirmation first, so it does not
             // matter here whether answer 2 is right.
             g.t.prefs->SetInt("insurance", 1);
             g.logic->NewGame(false);
             g.t.Advance(2.0);
             g.logic->ChooseAnswer(2);
         }},
    };
    for (const char* edition : {"EN", "RU", "GR"}) {
        SCOPED_TRACE(edition);
        Screen g(edition);
        g.Start("classic");
        g.t.Advance(1.0);
        for (const Step& s : steps) {
            s.go(g);
            // Some steps, such as the take-money question, advance no time themselves; this second
            // is all they get before the controls are measured.
            g.t.Advance(1.0);
            ExpectNoOverlaps(g, s.when);
        }
    }
}

// Fifty-fifty must hide exactly the two answers it makes unusable, and the next question must
// bring all four back.
TEST(GameScreenLayout, RemovedAnswersLeaveTheScreenUntilTheNextQuestion) {
    Screen g;
    g.Start("classic");
    g.t.Advance(1.0);
    g.logic->UseHintFiftyFifty();
    g.t.Advance(1.0);
    int gone = 0;
    for (int n = 1; n <= 4; ++n) {
        // Answers are numbered from 1 and their elements lettered, so 3 gives answerCButton.
        const std::string button = std::string("answer") + "ABCD"[n - 1] + "Button";
        const bool usable = g.ui->IsAnswerInteractable(n);
        EXPECT_EQ(g.Shown(button), usable) << button;
        gone += !usable;
    }
    EXPECT_EQ(gone, 2);
    g.AnswerRight();
    g.t.Advance(3.0);
    for (int n = 1; n <= 4; ++n) {
        const std::string button = std::string("answer") + "ABCD"[n - 1] + "Button";
        EXPECT_TRUE(g.Shown(button)) << button << " on the next question";
        // Being active is not enough: a button left faded by its removal would still count as
        // shown, so its opacity is checked too.
        EXPECT_FLOAT_EQ(g.Find(button)->alpha, 1.0f) << button;
    }
}

// Calls the UI directly and advances no time between calls, so each mark has to change within the
// call itself.
TEST(GameScreenLayout, AnswerStatesCarryAShapeBesideTheirColour) {
    Screen g;
    g.Start("classic");
    g.t.Advance(1.0);
    const int right = g.logic->correctAnswer;
    const int wrong = g.Wrong();
    // The names of the marks shown are joined, so two at once give a text such as "lockcross" and
    // fail the comparison.
    auto marks = [&](int n) {
        const std::string a = std::string("answer") + "ABCD"[n - 1];
        return std::string(g.Shown(a + "Lock") ? "lock" : "") +
               (g.Shown(a + "Tick") ? "tick" : "") + (g.Shown(a + "Cross") ? "cross" : "");
    };
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(marks(n), "") << n;
    g.ui->HighlightAnswer(wrong, 0);
    EXPECT_EQ(marks(wrong), "lock");
    g.ui->ShowCheckAnswer(wrong, right, false);
    EXPECT_EQ(marks(wrong), "cross");
    EXPECT_EQ(marks(right), "tick");
    g.ui->ShowCheckAnswer(wrong, right, true);  // missed under the second chance
    EXPECT_EQ(marks(wrong), "cross");
    g.ui->ActivateButtons(true, 0, true);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(marks(n), "") << n;
}

// The points sit on both sides of each change: 16 and 15, 6 and 5, 1 and 0. Ticks start at 5
// seconds, so 4 left means two and 1 left means five; reaching 0 adds none.
TEST(GameScreenLayout, TheClockTurnsAmberThenRedWithATickASecondThenSaysTimeIsUp) {
    Screen g;
    g.Start("time");
    struct Point {
        int left;  // seconds on the clock
        const char* tension;
        const char* ring;  // the ring's colour
        int ticks;         // last-seconds ticks so far
    };
    const Point points[] = {
        {40, "calm", "#FFD46AFF", 0}, {16, "calm", "#FFD46AFF", 0},  {15, "amber", "#FF9F1CFF", 0},
        {6, "amber", "#FF9F1CFF", 0}, {5, "red", "#FF4D5EFF", 1},    {4, "red", "#FF4D5EFF", 2},
        {1, "red", "#FF4D5EFF", 5},   {0, "timeUp", "#FF4D5EFF", 5},
    };
    for (const Point& p : points) {
        // At most 560 frames, or 70 seconds, so a stopped clock ends in the assertion below and
        // not in an endless loop.
        for (int frame = 0; frame < 8 * 70 && g.logic->answerTime > p.left; ++frame)
            g.t.Advance(0.125);
        ASSERT_EQ(g.logic->answerTime, p.left);
        // The screen is read one frame after the clock reaches the value.
        g.t.Advance(0.125);
        SCOPED_TRACE(std::to_string(p.left) + " s left");
        EXPECT_EQ(TimerTension::Name(g.ui->tension.Current()), p.tension);
        EXPECT_EQ(g.Find<host::Image>("timerImage")->GetColor().ToHex(), p.ring);
        EXPECT_EQ(g.sound->Count("PlayLastSeconds"), p.ticks);
        EXPECT_EQ(g.Shown("timeUpBanner"), std::string(p.tension) == "timeUp");
    }
    g.t.Advance(2.0);
    EXPECT_EQ(g.Text("timeUpText"), "Time's up!");
    EXPECT_EQ(g.sound->Count("PlayOutOfTime"), 1);

    // The next game's question starts calm, with the banner gone.
    g.ui->HideEndGameButton();
    g.ui->HideWin();
    g.logic->NewGame(false);
    g.t.Advance(1.0);
    EXPECT_EQ(TimerTension::Name(g.ui->tension.Current()), "calm");
    EXPECT_FALSE(g.Shown("timeUpBanner"));
    EXPECT_EQ(g.Find<host::Image>("timerImage")->GetColor().ToHex(), "#FFD46AFF");
}

TEST(GameScreenLayout, TheLockInQuestionNamesThePickedAnswer) {
    for (const char* edition : {"EN", "RU"}) {
        SCOPED_TRACE(edition);
        Screen g(edition, [](testing::TestHost& t) { t.prefs->SetInt("insurance", 1); });
        g.Start("classic");
        g.t.Advance(1.0);
        g.logic->ChooseAnswer(3);
        g.t.Advance(0.5);
        ASSERT_TRUE(g.Shown("insurancePopup"));
        // The pick is numbered from 1 and the answers are stored from 0, so pick 3 is lettered C
        // and read from index 2.
        const std::string expected = Localisation::_instance->GetLocalisedValue("insuranceQuest") +
                                     "\nC: " + g.ui->answers[2].text;
        EXPECT_EQ(g.Text("insuranceText"), expected);
        // Cancelled and another picked: the question follows the new pick.
        g.ui->InsuranceClosed();
        g.logic->ChooseAnswer(1);
        // No frame runs after the second pick, so the text must already be renewed when
        // ChooseAnswer returns.
        EXPECT_EQ(g.Text("insuranceText"),
                  Localisation::_instance->GetLocalisedValue("insuranceQuest") +
                      "\nA: " + g.ui->answers[0].text);
    }
}

// Runs while the tests are being registered, before any scene exists, so it uses the static
// edition list and not Localisation::_instance.
std::vector<std::string> EditionCodes() {
    std::vector<std::string> codes;
    for (const Localisation::Edition& edition : Localisation::Editions())
        codes.emplace_back(edition.code);
    return codes;
}

// One edition per case, so the sanitizer build keeps each well inside the time limit.
class HowToPlay : public ::testing::TestWithParam<std::string> {};

TEST_P(HowToPlay, PagesThroughEveryRulesTextOfTheEdition) {
    const std::string code = GetParam();
    Screen g(code);
    g.Start("classic");
    g.ui->ShowTutorial(true);
    g.t.Advance(0.5);
    const Localisation& loc = *Localisation::_instance;
    std::vector<std::string> expected;
    // Keys are numbered without gaps; the first missing number ends the list. The minimum of nine
    // below catches a list that ends too early.
    for (int n = 1; Localisation::IsKey("rulesText" + std::to_string(n)); ++n)
        expected.push_back(loc.GetLocalisedValue("rulesText" + std::to_string(n)));
    ASSERT_GE(expected.size(), 9u);
    std::vector<std::string> seen;
    // The limit of ten pages, thirty slots, keeps the loop finite if the next button never goes
    // away.
    for (int page = 0; page < 10; ++page) {
        for (int slot = 1; slot <= 3; ++slot) {
            const std::string label = "tutorialRulesText" + std::to_string(slot);
            // Empty slots are skipped here, and the line below requires their bullets to be hidden
            // as well.
            if (!g.Text(label).empty()) seen.push_back(g.Text(label));
            EXPECT_EQ(g.Shown("tutorialBullet" + std::to_string(slot)), !g.Text(label).empty());
        }
        EXPECT_EQ(g.Shown("tutorialPrevious"), page > 0);
        if (!g.Shown("tutorialNext")) break;
        g.ui->TurnTutorialPage(1);
    }
    // Comparing the whole lists catches a text that is missing, repeated or out of order across
    // pages.
    EXPECT_EQ(seen, expected);
    // Opened again, it starts from the first page.
    g.ui->ShowTutorial(false);
    g.ui->ShowTutorial(true);
    EXPECT_EQ(g.Text("tutorialRulesText1"), expected.front());
}

INSTANTIATE_TEST_SUITE_P(EveryEdition, HowToPlay, ::testing::ValuesIn(EditionCodes()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // The edition code becomes part of the test's name; GoogleTest needs
                             // these to be unique and made of letters, digits or underscores.
                             return info.param;
                         });

TEST(GameScreenLayout, ABigWinHasItsOwnCardBeforeTheLevelUpAlert) {
    struct Case {
        const char* name;
        int passed;  // right answers before the miss; 15 wins the game
        const char* big;
        // Null means no big win, in which case the ribbon and confetti must stay hidden.
        const char* titleKey;
    };
    const Case cases[] = {
        {"a miss after the first haven", 5, "safeHaven", "safeHavenWin"},
        {"the top prize", 15, "topPrize", "topPrizeWin"},
        {"a miss before any haven", 3, "none", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen g("EN", [](testing::TestHost& t) { t.prefs->SetInt("progressAnimation", 0); });
        g.Start("classic");
        g.t.Advance(1.0);
        g.PassQuestions(c.passed);
        // After a miss the result waits behind the end buttons, which have to be closed first;
        // fifteen right answers must lead to it without that.
        if (c.passed < 15) {
            g.logic->ChooseAnswer(g.Wrong());
            g.t.Advance(8.0);
            g.ui->HideEndGameButton();
        }
        g.t.Advance(0.5);
        ASSERT_TRUE(g.ui->result.shown);
        nlohmann::json state;
        g.ui->WriteState(state);
        EXPECT_EQ(state["bigWin"], c.big);
        EXPECT_EQ(g.Shown("bigWinRibbon"), c.titleKey != nullptr);
        EXPECT_EQ(g.Shown("bigWinConfetti"), c.titleKey != nullptr);
        if (c.titleKey) {
            EXPECT_EQ(g.Text("bigWinTitle"),
                      Localisation::_instance->GetLocalisedValue(c.titleKey));
        }
        // A fresh profile reaches level 2 by the top prize; the shorter games may not level up.
        if (std::string(c.big) == "topPrize") {
            // Requiring the level-up here means the waiting check below runs for at least one big
            // win, as the other cases may skip it.
            EXPECT_TRUE(g.stats->levelAlertShown);
        }
        if (!g.stats->levelAlertShown) continue;
        // The level-up alert of the same ending waits while a big win has the screen.
        const bool big = c.titleKey != nullptr;
        EXPECT_EQ(g.Shown("levelAlert"), !big);
        // Nothing is tapped in these four seconds, so after a big win the alert has to appear by
        // itself; without one it must still be there.
        g.t.Advance(4.0);
        EXPECT_TRUE(g.Shown("levelAlert"));
    }
}
