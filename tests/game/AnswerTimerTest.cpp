/*
 * Plays whole game scenes against a scripted clock to pin down how long a question stays open. A
 * test starts a mode, moves time with g.t.Advance(), and then reads the text on screen, the
 * answerNow flag, the timer routine and the sounds played. The deadline is an absolute clock time
 * stored when the question is dealt, so the remaining time comes from the clock and not from a
 * count of ticks. In a duel the expiry is handed to SpyDuel, which records the calls it gets.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "GameScene.h"
#include "support/SpyDuel.h"

namespace {

using game_test::GameScene;
using game_test::SpyDuel;
using std::chrono::seconds;

// Works for the timed modes alone: std::stoi throws on the infinity sign and on an empty text, so
// tests that expect either compare timerText directly.
int Shown(const GameScene& g) { return std::stoi(g.ui->timerText); }

TEST(AnswerTimer, CountsDownFromTheDeadlineAndExpiresSixtySecondsAfterTheLoad) {
    for (const char* mode : {"time", "daily"}) {
        SCOPED_TRACE(mode);
        GameScene g;
        // Read before Start(), because the deadline is set from the clock while the question is
        // dealt.
        const host::TimePoint loaded = g.t.clock.UtcNow();
        g.Start(mode);
        EXPECT_EQ(g.logic->questionShouldBeAnsweredTime, loaded + seconds(60));
        // The first tick comes with the deal and shows one less than the seconds left: 60 remain,
        // 59 is shown. After k seconds the text is 59 - k, so 0 stands for the last second in
        // which an answer is still taken.
        EXPECT_EQ(Shown(g), 59);
        EXPECT_FLOAT_EQ(g.ui->timerFill, 59.0f / 60.0f);
        // ASSERT ends the test at the first wrong second; EXPECT would repeat the same failure for
        // the rest of the minute.
        for (int k = 1; k <= 59; ++k) {
            g.t.Advance(1.0);
            ASSERT_EQ(Shown(g), 59 - k);
            ASSERT_EQ(g.logic->timeLeftToAnswer, 59 - k);
        }
        EXPECT_TRUE(g.logic->answerNow);
        EXPECT_EQ(g.sound->Count("PlayOutOfTime"), 0);

        g.t.Advance(1.0);
        EXPECT_EQ(g.t.clock.UtcNow(), loaded + seconds(60));
        EXPECT_FALSE(g.logic->answerNow);
        EXPECT_FALSE(g.logic->timerRoutine.Running());
        EXPECT_EQ(g.sound->Count("PlayOutOfTime"), 1);
        // correctAnswer counts from 1 and the array from 0, hence the - 1.
        EXPECT_EQ(g.ui->answers[size_t(g.logic->correctAnswer - 1)].picture,
                  GameUI::AnswerPicture::Win);
        for (const auto& a : g.ui->answers) EXPECT_FALSE(a.interactable);
        // Like a wrong answer: the continue offer, and the safe money if the game ends here;
        // but no answer is counted.
        EXPECT_TRUE(g.ui->endButtons.continueOfferShown);
        EXPECT_EQ(g.logic->wonMoney, g.logic->savedMoney);
        EXPECT_EQ(g.stats->answeredQuestionsNumber, 0);
    }
}

// With the confirmation on, a tapped answer waits for the confirm while the clock runs. If
// the time runs out first the question is lost like any expired one: the popup closes, the
// right answer is shown, the continue offer comes, and a late confirm judges nothing.
TEST(AnswerTimer, TimeRunningOutWithTheConfirmationOpenLosesTheQuestion) {
    GameScene g;
    g.t.prefs->SetInt("insurance", 1);
    g.Start("time");
    g.AnswerWrong();
    ASSERT_TRUE(g.ui->insurancePopupShown);
    ASSERT_TRUE(g.logic->answerNow);
    // Stops one second short of the deadline, where the display has reached 0 but the popup, the
    // question and the routine must all still be alive.
    g.t.Advance(59.0);
    EXPECT_TRUE(g.ui->insurancePopupShown);
    EXPECT_TRUE(g.logic->timerRoutine.Running());

    g.t.Advance(1.0);
    EXPECT_FALSE(g.logic->answerNow);
    EXPECT_FALSE(g.ui->insurancePopupShown);
    EXPECT_EQ(g.sound->Count("PlayOutOfTime"), 1);
    EXPECT_EQ(g.ui->answers[size_t(g.logic->correctAnswer - 1)].picture,
              GameUI::AnswerPicture::Win);
    for (const auto& a : g.ui->answers) EXPECT_FALSE(a.interactable);
    for (int n = 1; n <= 4; ++n) EXPECT_FALSE(g.logic->round.AnswerUsable(n));
    EXPECT_TRUE(g.ui->endButtons.continueOfferShown);
    EXPECT_EQ(g.logic->wonMoney, g.logic->savedMoney);

    // The late confirm gets 4 seconds, more than the check of an answer takes, so a check started
    // by mistake would have played its sound and counted the answer by then.
    g.logic->AgreedAnswer(1);
    g.t.Advance(4.0);
    EXPECT_FALSE(g.logic->checkAnswerRoutine.Running());
    EXPECT_EQ(g.logic->choosenAnswer, 0);
    EXPECT_EQ(g.sound->Count("PlayWrong"), 0);
    EXPECT_EQ(g.stats->answeredQuestionsNumber, 0);
    EXPECT_FALSE(g.ui->result.shown);
}

TEST(AnswerTimer, ClassicAndOriginalShowInfinityAndNeverExpire) {
    for (const char* mode : {"classic", "original"}) {
        SCOPED_TRACE(mode);
        GameScene g;
        g.Start(mode);
        EXPECT_EQ(g.ui->timerText, "\u221E");
        EXPECT_FALSE(g.logic->timerRoutine.Running());
        // Ten times the 60 seconds of the timed modes, so a hidden deadline would show up here.
        g.t.Advance(600);
        EXPECT_TRUE(g.logic->answerNow);
        EXPECT_EQ(g.sound->Count("PlayOutOfTime"), 0);
        g.PassQuestions(1);
        EXPECT_EQ(g.ui->timerText, "\u221E");
    }
}

TEST(AnswerTimer, AnAnswerStopsTheDisplayAndTheNextQuestionStartsAgain) {
    GameScene g;
    g.Start("time");
    // 59 - 54 leaves 5 on the display, a value that can't be confused with the 59 of a fresh
    // question.
    g.t.Advance(54);
    EXPECT_EQ(Shown(g), 5);
    g.AnswerRight();
    // A quarter of a second in, the answer is still being checked: the text must stand still at 5
    // rather than be cleared or reset. The 2 seconds after that let the check finish and question
    // 2 be dealt.
    g.t.Advance(0.25);
    EXPECT_EQ(Shown(g), 5);
    EXPECT_FALSE(g.logic->timerRoutine.Running());
    g.t.Advance(2.0);
    EXPECT_EQ(g.logic->questionNo, 2);
    EXPECT_EQ(Shown(g), 59);
    EXPECT_TRUE(g.logic->timerRoutine.Running());
}

TEST(AnswerTimer, ASecondChanceResumesWithTheOldDeadline) {
    GameScene g;
    const host::TimePoint loaded = g.t.clock.UtcNow();
    g.Start("daily");
    // Armed before the answer, since the check looks at the flag when the wrong answer is judged
    // and then uses it up.
    g.logic->SecondChance();
    g.t.Advance(40);
    EXPECT_EQ(Shown(g), 19);
    const int wrong = g.Wrong();
    g.AnswerWrong();
    // Now 40.5 seconds after the load. The wrong answer is spent, the question is open again and
    // 19.5 seconds remain, still shown as 19. Another 19 seconds bring the clock to 59.5, and the
    // last step to 60.5 crosses the deadline.
    g.t.Advance(0.5);
    EXPECT_TRUE(g.logic->answerNow);
    EXPECT_FALSE(g.logic->secondChance);
    EXPECT_EQ(g.logic->secondChanceChoosenAnswer, wrong);
    EXPECT_TRUE(g.logic->timerRoutine.Running());
    EXPECT_EQ(g.logic->questionShouldBeAnsweredTime, loaded + seconds(60));
    EXPECT_EQ(Shown(g), 19);
    // The count goes on from the same deadline: the seconds of the check are gone.
    g.t.Advance(19.0);
    EXPECT_TRUE(g.logic->answerNow);
    EXPECT_EQ(Shown(g), 0);
    g.t.Advance(1.0);
    EXPECT_FALSE(g.logic->answerNow);
    EXPECT_EQ(g.sound->Count("PlayOutOfTime"), 1);
}

TEST(AnswerTimer, TheFreezeHoldsTheSecondsUntilTheAnswer) {
    GameScene g;
    g.Start("time");
    g.t.Advance(47);
    EXPECT_EQ(Shown(g), 12);
    // In the time mode the chance button freezes the clock, and the use is counted in
    // usedChanceHint, as the other uses of that button are.
    g.ui->PressChanceButton();
    EXPECT_EQ(g.logic->usedChanceHint, 1);
    EXPECT_EQ(g.ui->timerTrigger, "Freeze");
    g.t.Advance(300);
    EXPECT_EQ(Shown(g), 12);
    EXPECT_TRUE(g.logic->answerNow);
    EXPECT_EQ(g.sound->Count("PlayOutOfTime"), 0);
    // A frozen question can still be answered. Dealing the next one must lift the freeze, or the
    // player would have no clock for the rest of the game.
    g.PassQuestions(1);
    EXPECT_EQ(g.logic->questionNo, 2);
    EXPECT_EQ(g.ui->timerTrigger, "Stay");
    EXPECT_TRUE(g.logic->timerRoutine.Running());
}

TEST(AnswerTimer, TimeInTheBackgroundCountsAgainstThePlayer) {
    GameScene g;
    g.Start("time");
    g.t.Advance(10);
    EXPECT_EQ(Shown(g), 49);
    // Moves the clock without running the ticks in between, as when the app is suspended. The
    // deadline is then 70 seconds in the past; the next tick shows 0 instead of a negative number,
    // and the tick after it expires the question.
    g.t.clock.ShiftWallClock(std::chrono::minutes(2));
    g.t.Advance(1.0);
    EXPECT_EQ(Shown(g), 0);
    g.t.Advance(1.0);
    EXPECT_FALSE(g.logic->answerNow);
    EXPECT_EQ(g.sound->Count("PlayOutOfTime"), 1);
}

TEST(AnswerTimer, EveryStopLeavesTheQuestionUnexpired) {
    struct Case {
        const char* name;
        // Takes the scene as a parameter because the loop builds a new one for every case.
        std::function<void(GameScene&)> stop;
    } cases[] = {
        {"wrong answer", [](GameScene& g) { g.AnswerWrong(); }},
        {"take money", [](GameScene& g) { g.logic->TakeMoney(); }},
        {"game over", [](GameScene& g) { g.logic->GameOver(); }},
        {"menu", [](GameScene& g) { g.ui->GoMenu(); }},
        {"duel stop", [](GameScene& g) { g.logic->StopTimer(); }},
        {"freeze", [](GameScene& g) { g.logic->UseHintFreezeTimer(); }},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        GameScene g;
        g.Start("time");
        g.t.Advance(5);
        tc.stop(g);
        // 75 seconds after the deal in total, well past the deadline, so a timer left running
        // would have played the sound. The text must keep the 59 - 5 = 54 it had at the stop.
        g.t.Advance(70);
        EXPECT_FALSE(g.logic->timerRoutine.Running());
        EXPECT_EQ(g.ui->timerText, "54");
        EXPECT_EQ(g.sound->Count("PlayOutOfTime"), 0);
    }
}

TEST(AnswerTimer, ClosingTheFirstTutorialGoesOnWithTheTimeLeft) {
    GameScene g;
    // Without this key the game counts as the first of the installation and opens the tutorial.
    g.t.prefs->DeleteKey("tutorialShown");
    g.Start("time");
    EXPECT_TRUE(g.ui->tutorial.shown);
    g.t.Advance(10);
    ASSERT_EQ(g.logic->answerTime, 49);
    // The new deadline is built from the 49 in answerTime, not from the 50 seconds really left, so
    // the display drops to 48 at once. After 48.5 seconds half a second remains; one more second
    // ends the question.
    g.ui->ShowTutorial(false);
    EXPECT_EQ(g.logic->questionShouldBeAnsweredTime, g.t.clock.UtcNow() + seconds(49));
    EXPECT_EQ(Shown(g), 48);
    g.t.Advance(48.5);
    EXPECT_TRUE(g.logic->answerNow);
    g.t.Advance(1.0);
    EXPECT_FALSE(g.logic->answerNow);

    // Only the first game of an installation shows it; a classic game has no clock to start.
    g.Start("classic");
    EXPECT_FALSE(g.ui->tutorial.shown);
    EXPECT_FALSE(g.ui->tutorial.firstTimeTutorial);
    // Set by hand to send a classic game down the first-time path, which must not start a timer
    // there.
    g.ui->tutorial.firstTimeTutorial = true;
    g.ui->ShowTutorial(false);
    EXPECT_EQ(g.ui->timerText, "\u221E");
    EXPECT_FALSE(g.logic->timerRoutine.Running());
}

TEST(AnswerTimer, DuelAllowanceAfterAReconnection) {
    struct Case {
        int questionNo;
        float subtract;
        // Seconds left after the time lost is taken from 30 and the result rounded up: 30 - 4.7 =
        // 25.3 gives 26, and 30 - 31.2 = -1.2 gives -1. The first question ignores the loss and
        // keeps its 30.
        int allowance;
    } cases[] = {{1, 5.0f, 30}, {3, 4.7f, 26}, {3, 0.0f, 30}, {12, 29.9f, 1}, {2, 31.2f, -1}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.questionNo) + " " + std::to_string(tc.subtract));
        GameScene g;
        SpyDuel duel;
        g.logic->mpLogic = &duel;
        duel.hasInternet = true;
        g.logic->SetGameMode("");
        g.logic->NewGame(true);
        // Must follow NewGame(), which puts questionNo back to 1.
        g.logic->questionNo = tc.questionNo;
        duel.timeSubstractFromNewQuestion = tc.subtract;
        const host::TimePoint loaded = g.t.clock.UtcNow();
        g.logic->ChooseQuestion();
        // Cleared by the deal even where it was ignored, so a loss is never charged to a second
        // question.
        EXPECT_EQ(duel.timeSubstractFromNewQuestion, 0.0f);
        EXPECT_EQ(g.logic->questionShouldBeAnsweredTime, loaded + seconds(tc.allowance));
        if (tc.allowance > 0) {
            EXPECT_EQ(Shown(g), tc.allowance - 1);
            // The bar is measured against the full 30 seconds, so a shortened question starts with
            // a partly empty bar: 25 / 30 for an allowance of 26.
            EXPECT_FLOAT_EQ(g.ui->timerFill, float(tc.allowance - 1) / 30.0f);
            EXPECT_EQ(duel.checkAnswersCalls, 0);
        } else {
            // The time was used up while away: the question is judged at once.
            EXPECT_EQ(duel.checkAnswersCalls, 1);
        }
    }
}

TEST(AnswerTimer, DuelTicksAskTheDuelAndExpiryHandsOverToIt) {
    for (bool answered : {false, true}) {
        for (bool online : {true, false}) {
            SCOPED_TRACE(std::string(answered ? "answered" : "not answered") +
                         (online ? " online" : " offline"));
            GameScene g;
            SpyDuel duel;
            g.logic->mpLogic = &duel;
            duel.hasInternet = online;
            g.logic->SetGameMode("");
            g.logic->NewGame(true);
            g.logic->ChooseQuestion();
            // Offline, ChooseQuestion() queues the display with the duel, and SpyDuel doesn't run
            // its queue, so the test makes the call itself.
            if (!online) g.logic->DisplayQuestion();
            EXPECT_EQ(g.ui->timerText.empty(), !online);
            // One call comes from the tick at the deal, and three more from the next three
            // seconds.
            EXPECT_EQ(duel.checkAllPlayersAnsweredCalls, 1);
            g.t.Advance(3.0);
            EXPECT_EQ(duel.checkAllPlayersAnsweredCalls, 4);
            if (answered) g.AnswerRight();
            EXPECT_TRUE(g.logic->timerRoutine.Running());
            g.t.Advance(27.0);
            EXPECT_EQ(duel.checkAnswersCalls, 1);
            EXPECT_FALSE(g.logic->answerNow);
            const auto right = g.ui->answers[size_t(g.logic->correctAnswer - 1)].picture;
            // Online the logic reveals the right answer itself; offline that is left to the duel.
            // The sound also needs an unanswered question, so it plays in one of the four
            // combinations.
            EXPECT_EQ(right == GameUI::AnswerPicture::Win, online);
            EXPECT_EQ(g.sound->Count("PlayOutOfTime"), online && !answered ? 1 : 0);
        }
    }
}

}  // namespace
