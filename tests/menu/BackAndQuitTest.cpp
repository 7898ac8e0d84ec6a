/*
 * Checks what the back event and the leaving buttons do in each state of the menu and of a game. A
 * table pairs a way to reach a state with the windows that must be shut or open after one back
 * event, and one parameterised test runs through it. Separate cases follow longer exchanges:
 * answering the leave question, quitting, and leaving from a result. They share a helper that
 * brings a scene to a classic question with nothing over it. Each case builds its own scene, so no
 * window carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "menu/BackAndQuit.h"
#include "menu/MenuFixture.h"
#include "progression/GameStats.h"

namespace {

using menu_test::MenuScene;

// The waits matter: the mode window has to open before its button is pressed, and four seconds
// bring the game to its first question. The tutorial is checked only after that, once it has had
// time to appear.
void StartClassic(MenuScene& m) {
    m.Press("playButton");
    m.t.Advance(0.5);
    m.Press("classicButton");
    m.t.Advance(4);
    // The first game opens How to Play; the cases start from the bare question.
    if (m.ui->tutorial.shown) m.ui->ShowTutorial(false);
    m.t.Advance(0.5);
}

// One row of the table. The closed list also serves as a precondition, since its windows must be
// open before the back event, apart from the two questions that the test exempts.
struct BackCase {
    const char* name;
    std::function<void(MenuScene&)> reach;
    std::vector<const char*> closed;  // shut after the back event
    std::vector<const char*> open;    // still (or now) open after it
};
const std::vector<BackCase>& BackCases() {
    // Built on the first call and kept, so the test's index and the suite's size refer to the same
    // list.
    static const std::vector<BackCase> cases = {
        {"bare menu", [](MenuScene&) {}, {}, {"quitWindow"}},
        {"settings", [](MenuScene& m) { m.Press("settingsButton"); }, {"settingsWindow"}, {}},
        {"game modes", [](MenuScene& m) { m.Press("playButton"); }, {"gameModsWindow"}, {}},
        {"language list", [](MenuScene& m) { m.Press("langButton"); }, {"langWindow"}, {}},
        {"suggest form over settings",
         [](MenuScene& m) {
             // The half second lets the settings open before a button on them is pressed. Back
             // must then shut only the form on top and leave the settings open.
             m.Press("settingsButton");
             m.t.Advance(0.5);
             m.Press("suggestButton");
         },
         {"suggestQuestWindow"},
         {"settingsWindow"}},
        {"translation form over settings",
         [](MenuScene& m) {
             m.Press("settingsButton");
             m.t.Advance(0.5);
             m.Press("badLocaleButton");
         },
         {"badLocaleWindow"},
         {"settingsWindow"}},
        {"no attempts left",
         [](MenuScene& m) { m.menu->ShowNoAttemptsWindow(true); },
         {"noAttemptsWindow"},
         {}},
        {"statistics", [](MenuScene& m) { m.Press("statsButton"); }, {"statsWindow"}, {}},
        {"achievements over statistics",
         [](MenuScene& m) {
             m.Press("statsButton");
             m.t.Advance(0.5);
             m.Press("statsAchievements");
         },
         {"achievementsWindow"},
         {"statsWindow"}},
        {"quit question", [](MenuScene& m) { m.Press("quitButton"); }, {"quitWindow"}, {}},
        {"a question in play", StartClassic, {}, {"Game", "leaveGameWindow"}},
        {"the end-game question",
         [](MenuScene& m) {
             // Back answers this question with no: it shuts and the game stays.
             StartClassic(m);
             m.Press("menuButton");
         },
         {"leaveGameWindow"},
         {"Game"}},
        {"How to Play in a game",
         [](MenuScene& m) {
             // Back shuts the help and stops there. Listing leaveGameWindow as closed proves that
             // the same event did not also ask about leaving.
             StartClassic(m);
             m.Press("tutorialButton");
         },
         {"tutorialWindow", "leaveGameWindow"},
         {"Game"}},
        {"the ladder between questions",
         [](MenuScene& m) {
             // The ladder is not treated as a window to close here: it stays open and back asks
             // about leaving, as it does on the bare question.
             StartClassic(m);
             m.Press("moneyButton");
         },
         {},
         {"Game", "progressWindow", "leaveGameWindow"}},
        {"take-the-money question",
         [](MenuScene& m) {
             StartClassic(m);
             // Raised straight from the game logic, so the case does not depend on how far the
             // game has got.
             m.logic->ShowTakeMoneyAlert();
         },
         {"takeMoneyWindow", "leaveGameWindow"},
         {"Game"}},
        {"the result",
         [](MenuScene& m) {
             StartClassic(m);
             // Six seconds let the ending play out until the result shows. Back then leaves the
             // finished game without asking, which is why Game is listed as closed.
             m.logic->GameOver();
             m.t.Advance(6);
         },
         {"resultWindow", "Game", "leaveGameWindow"},
         {}},
    };
    return cases;
}

// Each screen state and what one back event must leave: the window it closes shut, the
// windows below it as they were, and no question asked unless there is nothing to close.
class BackEventByState : public ::testing::TestWithParam<size_t> {};

TEST_P(BackEventByState, ClosesTheTopmostWindowOrAsks) {
    const BackCase& c = BackCases()[GetParam()];
    SCOPED_TRACE(c.name);
    // A returning player with no video to offer: no start-up offer opens over these screens.
    MenuScene m([](testing::TestHost& t) {
        t.prefs->SetInt("firstTime", 1);
        t.adNetwork->SetLoadsFill(false);
    });
    m.Edition("EN");
    c.reach(m);
    m.t.Advance(0.5);
    for (const char* w : c.closed) {
        // These two may be listed as closed just to say that they must not appear, as in the How
        // to Play row, so they need not be open beforehand.
        if (std::string(w) != "leaveGameWindow" && std::string(w) != "quitWindow") {
            ASSERT_TRUE(m.Shown(w)) << w << " should be open before the back event";
        }
    }
    m.Back();
    for (const char* w : c.closed) EXPECT_FALSE(m.Shown(w)) << w;
    for (const char* w : c.open) EXPECT_TRUE(m.Shown(w)) << w;
    // Quitting is only ever asked, never done, by a back event.
    EXPECT_EQ(m.t.app->QuitCount(), 0);
    // The quit question may show only where the row expects it. The string_view makes the search
    // compare text; two plain char pointers would be compared by address.
    if (std::find(c.open.begin(), c.open.end(), std::string_view("quitWindow")) == c.open.end()) {
        EXPECT_FALSE(m.Shown("quitWindow"));
    }
}

// The range leaves out its end, so 16 rows give the indices 0 to 15, and a new row in the table is
// picked up by itself.
INSTANTIATE_TEST_SUITE_P(EachScreenState, BackEventByState,
                         ::testing::Range(size_t{0}, BackCases().size()));

TEST(BackEvent, AQuestionAskedIsAnsweredNoByBackAndTheGameGoesOn) {
    MenuScene m;
    StartClassic(m);
    // Kept from before the first back event, to prove that asking and declining neither skips nor
    // restarts the question.
    const int question = m.logic->questionNo;
    m.Back();
    ASSERT_TRUE(m.Shown("leaveGameWindow"));
    m.Back();
    EXPECT_FALSE(m.Shown("leaveGameWindow"));
    EXPECT_TRUE(m.ui->gameWindowShown);
    EXPECT_EQ(m.logic->questionNo, question);
    EXPECT_TRUE(m.ui->IsAnswerInteractable(1)) << "the question can still be answered";
}

TEST(LeaveGame, TheMenuButtonAsksMidGameAndGoesStraightBackFromTheResult) {
    {
        // Each half has its own block, so the first scene is destroyed before the second is built.
        MenuScene m;
        StartClassic(m);
        m.Press("menuButton");
        m.t.Advance(0.5);
        EXPECT_TRUE(m.Shown("leaveGameWindow"));
        EXPECT_TRUE(m.ui->gameWindowShown) << "nothing is left before the answer";
        // No is tried before yes in the same game, so the second press also shows that the
        // question can be asked again after being declined.
        m.Press("leaveGameNo");
        m.t.Advance(0.5);
        EXPECT_TRUE(m.ui->gameWindowShown);
        m.Press("menuButton");
        m.t.Advance(0.5);
        m.Press("leaveGameYes");
        m.t.Advance(1);
        EXPECT_FALSE(m.ui->gameWindowShown);
        EXPECT_FALSE(m.Shown("leaveGameWindow"));
        // Leaving has to hand input back to the menu as well as hide the game; a menu that ignored
        // presses would look right but be stuck.
        EXPECT_TRUE(m.mainMenu->canPress) << "back in the menu";
    }
    {
        MenuScene m;
        StartClassic(m);
        m.logic->GameOver();
        m.t.Advance(6);
        ASSERT_TRUE(m.ui->result.shown);
        m.Press("resultMenuButton");
        m.t.Advance(1);
        EXPECT_FALSE(m.Shown("leaveGameWindow")) << "a finished game is not asked about";
        EXPECT_FALSE(m.ui->gameWindowShown);
    }
}

TEST(Quit, TheQuitButtonAndBackAskAndOnlyYesQuits) {
    for (const bool viaButton : {true, false}) {
        SCOPED_TRACE(viaButton ? "quit button" : "back event");
        MenuScene m;
        m.t.app->SetPlatform(host::Platform::Desktop);
        viaButton ? m.Press("quitButton") : m.Back();
        m.t.Advance(0.5);
        ASSERT_TRUE(m.Shown("quitWindow"));
        m.Press("quitNo");
        m.t.Advance(0.5);
        EXPECT_FALSE(m.Shown("quitWindow"));
        EXPECT_EQ(m.t.app->QuitCount(), 0);
        // Asked again after a no, to show that declining does not use the question up. The count
        // stays at 0 until yes is pressed, then becomes 1 at once with no time advanced.
        viaButton ? m.Press("quitButton") : m.Back();
        m.t.Advance(0.5);
        m.Press("quitYes");
        EXPECT_EQ(m.t.app->QuitCount(), 1);
    }
}

// The daily challenge has no replay: its result leads back to the menu instead, where
// the other modes offer a new game.
TEST(Result, TheDailyResultLeadsBackToTheMenuTheOthersOfferANewGame) {
    for (const bool daily : {true, false}) {
        SCOPED_TRACE(daily ? "daily" : "classic");
        MenuScene m;
        m.Edition("EN");
        if (daily) {
            m.Press("dailyButton");
            m.t.Advance(4);
            // The daily game shows a notice on entry. It is dismissed so that the game ends from
            // the bare question, as in the classic branch.
            m.ui->ShowDailyChallengeNotice(false);
        } else {
            StartClassic(m);
        }
        m.logic->GameOver();
        m.t.Advance(6);
        ASSERT_TRUE(m.ui->result.shown);
        host::Element& root = m.t.CurrentScene()->Root();
        auto* toMenu = root.FindAs<host::Button>("resultToMenuButton");
        auto* replay = root.FindAs<host::Button>("replayButton");
        ASSERT_TRUE(toMenu && replay);
        // The two buttons exclude each other: exactly one is active, and which one depends on the
        // mode alone.
        EXPECT_EQ(toMenu->ActiveInHierarchy(), daily);
        EXPECT_EQ(replay->ActiveInHierarchy(), !daily);
        // The remaining steps follow the button to the menu, which is hidden on a classic result.
        if (!daily) continue;
        auto* label = toMenu->FindAs<host::Label>("menuLabel");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->Text(), "Menu") << "the edition's word for the menu";
        toMenu->onClick.Invoke();
        m.t.Advance(1);
        EXPECT_FALSE(m.ui->gameWindowShown);
        EXPECT_TRUE(m.mainMenu->canPress);
    }
}

}  // namespace
