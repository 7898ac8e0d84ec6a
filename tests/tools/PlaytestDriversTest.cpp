// The unattended drivers of the game scene: GameLogicChecker plays classic games always
// answering right, AutoClicker loses one-question games for ever. Both run on the game scene
// as the game builds it (a small bank, frames of 1/8 s of game time).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameScene.h"
#include "platform/testing/FakeApp.h"
#include "support/LogCapture.h"
#include "tools/AutoClicker.h"
#include "tools/GameLogicChecker.h"

using game_test::GameScene;

namespace {

// The game scene with a checker wired as the playtest scene wires it.
struct CheckerScene {
    explicit CheckerScene(int games, int progressAnimation = 0)
        : g(
              2,
              [progressAnimation](testing::TestHost& t) {
                  t.prefs->SetInt("progressAnimation", progressAnimation);
              },
              [this, games](host::Scene& s, GameScene& parts) {
                  checker = &s.Add<GameLogicChecker>("GameLogicChecker");
                  checker->menuUiScript = parts.menu;
                  checker->mainMenuScript = parts.mainMenu;
                  checker->gameUiScript = parts.ui;
                  checker->gameLogicScript = parts.logic;
                  checker->soundScript = parts.sound;
                  if (games > 0) checker->gamesToPlay = games;
                  checker->quitWhenFinished = true;
              }) {}

    // Runs frames until the run has finished (or `seconds` of game time have passed),
    // noting the last question each game reached and how many it passed.
    void RunToEnd(double seconds) {
        const int frames = static_cast<int>(seconds * 8);
        int lastNo = g.logic->questionNo;
        int lastPassed = g.logic->passedQuestion;
        for (int i = 0; i < frames && !checker->finished; ++i) {
            g.t.RunFrames(1);
            if (g.logic->questionNo < lastNo) {
                gamesReached.push_back(lastNo);
                gamesPassed.push_back(lastPassed);
            }
            lastNo = g.logic->questionNo;
            lastPassed = g.logic->passedQuestion;
        }
    }

    test_support::LogCapture log;
    GameLogicChecker* checker = nullptr;
    GameScene g;
    std::vector<int> gamesReached, gamesPassed;
};

TEST(GameLogicChecker, StartsFromTwoThousandGamesAndCountsTheFirstDown) {
    CheckerScene s(0);
    EXPECT_EQ(s.checker->gamesToPlay, 2000);
    for (int i = 0; i < 8 * 10 && s.log.Count("TEST NO: ") == 0; ++i) s.g.t.RunFrames(1);
    EXPECT_EQ(s.log.Matching("TEST NO: "),
              std::vector<std::string>{"[GameLogicChecker] TEST NO: 1999"});
    EXPECT_EQ(s.checker->counter, 1999);
    EXPECT_FALSE(s.checker->finished);
    EXPECT_FALSE(s.g.t.app->QuitRequested());
}

// With the ladder window (progressAnimation 1) a right answer waits for ContinueGame; without
// it the answer deals the next question itself. Either way every game answers 1 to 14 right
// and is replaced once question 15 is dealt.
class CheckerRun : public ::testing::TestWithParam<int> {};

TEST_P(CheckerRun, PlaysEveryGameToQuestionFifteenThenLogsTheEnd) {
    CheckerScene s(3, GetParam());
    s.RunToEnd(60);
    ASSERT_TRUE(s.checker->finished) << "the run did not end within 60 s of game time";

    EXPECT_EQ(
        s.log.Matching("TEST NO: "),
        (std::vector<std::string>{"[GameLogicChecker] TEST NO: 2", "[GameLogicChecker] TEST NO: 1",
                                  "[GameLogicChecker] TEST NO: 0"}));
    const std::vector<std::string> lines = s.log.Lines();
    auto at = [&](const std::string& text) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == text) return static_cast<int>(i);
        return -1;
    };
    const int finishedAt = at(std::string("[GameLogicChecker] ") + GameLogicChecker::kFinishedLine);
    ASSERT_GE(finishedAt, 0);
    EXPECT_GT(finishedAt, at("[GameLogicChecker] TEST NO: 0"));
    ASSERT_LT(finishedAt + 1, static_cast<int>(lines.size()));
    EXPECT_NE(lines[static_cast<size_t>(finishedAt) + 1].find("3 games, 42 questions answered"),
              std::string::npos)
        << "not the rate line: " << lines[static_cast<size_t>(finishedAt) + 1];

    // Three games ended by the checker's new game, each at question 15 with 14 passed: the
    // fifteenth is dealt, never answered.
    EXPECT_EQ(s.gamesReached, (std::vector<int>{15, 15, 15}));
    EXPECT_EQ(s.gamesPassed, (std::vector<int>{14, 14, 14}));
    EXPECT_EQ(s.checker->answeredQuestions, 3 * 14);
    EXPECT_FALSE(s.g.logic->checkAnswerRoutine.Running());
    EXPECT_TRUE(s.g.t.app->QuitRequested());
}

INSTANTIATE_TEST_SUITE_P(LadderWindow, CheckerRun, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? "Shown" : "Off"; });

TEST(GameLogicChecker, WithoutItsLinksRunsNothing) {
    test_support::LogCapture log;
    GameScene g(2, {}, [](host::Scene& s, GameScene& parts) {
        auto& checker = s.Add<GameLogicChecker>("GameLogicChecker");
        checker.gameLogicScript = parts.logic;
    });
    g.t.Advance(5);
    EXPECT_TRUE(log.Has("[GameLogicChecker] the menu, the game or the sound is not linked"));
    EXPECT_EQ(g.logic->questionNo, 0);
}

TEST(AutoClicker, TheWrongAnswerItTaps) {
    const int wrongFor[] = {0, 2, 1, 1, 1};
    for (int right = 1; right <= 4; ++right)
        EXPECT_EQ(AutoClicker::WrongAnswerFor(right), wrongFor[right]) << "right answer " << right;
}

// Frame by frame on a running game: each new game's right answer is set by the test before
// the clicker's tap, so every right answer 1..4 meets a tap.
TEST(AutoClicker, NeverTapsTheRightAnswerAndLosesEveryGame) {
    GameScene g;
    g.Start("classic");
    auto& clicker = g.t.CurrentScene()->Add<AutoClicker>("AutoClicker");
    const int rights[] = {1, 2, 3, 4, 1};
    std::vector<int> tapped;
    size_t next = 0;
    g.logic->correctAnswer = rights[next];
    bool open = g.logic->answerNow;
    for (int frame = 0; frame < 8 * 20 && tapped.size() < std::size(rights); ++frame) {
        g.t.RunFrames(1);
        if (open && !g.logic->answerNow) {
            tapped.push_back(g.logic->choosenAnswer);
            EXPECT_EQ(g.logic->passedQuestion, 0);
        }
        if (!open && g.logic->answerNow && ++next < std::size(rights))
            g.logic->correctAnswer = rights[next];
        open = g.logic->answerNow;
    }
    EXPECT_EQ(tapped, (std::vector<int>{2, 1, 1, 1, 2}));
    EXPECT_TRUE(clicker.answersRoutine.Running());
}

TEST(AutoClicker, DisablingStopsItsLoopAtOnce) {
    test_support::LogCapture log;
    GameScene g;
    g.Start("classic");
    auto& clicker = g.t.CurrentScene()->Add<AutoClicker>("AutoClicker");
    g.t.RunFrames(1);  // started, and the first wrong answer tapped
    ASSERT_FALSE(g.logic->answerNow);
    ASSERT_TRUE(clicker.answersRoutine.Running());

    clicker.SetEnabled(false);
    EXPECT_FALSE(clicker.answersRoutine.Running());
    const int newGames = log.Count("[New game]");
    g.t.Advance(10);
    // Neither the end-game step nor a new game came: the lost game is still on screen.
    EXPECT_EQ(log.Count("[New game]"), newGames);
    EXPECT_FALSE(g.logic->answerNow);
    EXPECT_EQ(g.logic->questionNo, 1);
}

}  // namespace
