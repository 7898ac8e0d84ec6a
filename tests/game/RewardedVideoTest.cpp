// What a rewarded video bought during a game pays: the question it was bought on, or nothing
// once that question is gone.

#include <gtest/gtest.h>

#include <vector>

#include "GameScene.h"

namespace {

using game_test::GameScene;
using game_test::LogLines;

// Lists the answers, numbered 1 to 4, that can still be chosen: four on an untouched question, two
// after a fifty-fifty.
std::vector<int> Usable(const GameScene& g) {
    std::vector<int> out;
    for (int n = 1; n <= 4; ++n)
        if (g.logic->round.AnswerUsable(n)) out.push_back(n);
    return out;
}

// A reward belongs to the question it was bought on. If that question is gone when the video ends,
// the reward is dropped and the use is not counted.
TEST(RewardedVideo, AFiftyBoughtOnAQuestionAnsweredMeanwhileIsDroppedNotSpentOnTheNext) {
    GameScene g;
    LogLines log;
    g.Start("classic");
    g.logic->UseHintFiftyFifty();  // free on question 1
    g.PassQuestions(1);
    ASSERT_EQ(g.logic->questionNo, 2);

    // Question 2: the second fifty-fifty is a video, and the answer comes at once.
    g.logic->UseHintFiftyFifty();
    ASSERT_EQ(g.t.adNetwork->Showing(), host::AdFormat::RewardedVideo);
    // The question is answered while the video is still showing, so the reward arrives on question
    // 3.
    g.PassQuestions(1);
    ASSERT_EQ(g.logic->questionNo, 3);
    const int32_t question3 = g.logic->curQuestId;
    ASSERT_TRUE(g.t.adNetwork->FinishShow());
    g.t.RunFrames(2);
    EXPECT_EQ(g.logic->usedFiftyHint, 1) << "question 3 gets no fifty-fifty";
    EXPECT_EQ(Usable(g), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(g.logic->curQuestId, question3);
    EXPECT_TRUE(log.Has({"[GameLogic]", "fifty-fifty reward bought on question 2", "dropped"}));

    // Bought and watched on question 3, it pays question 3.
    ASSERT_TRUE(g.ads->CanShowRewardedAd());
    g.logic->UseHintFiftyFifty();
    ASSERT_TRUE(g.t.adNetwork->FinishShow());
    g.t.RunFrames(2);
    // The dropped reward left the counter at 1, so the slot could still be bought here.
    EXPECT_EQ(g.logic->usedFiftyHint, 2);
    EXPECT_EQ(Usable(g).size(), 2u);
    EXPECT_EQ(g.logic->curQuestId, question3);
}

TEST(RewardedVideo, AContinuePaysOnlyTheLostQuestionOfItsGame) {
    struct Case {
        const char* what;
        // True when the player starts a new game before the video ends, so the reward finds a
        // different game.
        bool newGameMeanwhile;
    };
    for (const Case& c : {Case{"watched while the loss is on screen", false},
                          Case{"arriving in a game started meanwhile", true}}) {
        GameScene g;
        LogLines log;
        g.Start("classic");
        g.PassQuestions(2);
        // Two questions passed and the third lost, which is the question the continue is bought
        // for.
        g.AnswerWrong();
        g.t.Advance(3.0);
        ASSERT_EQ(g.logic->questionNo, 3) << c.what;
        ASSERT_TRUE(g.ui->endButtons.continueOfferShown);
        g.logic->UseRewardedVideoToContinue();
        ASSERT_EQ(g.t.adNetwork->Showing(), host::AdFormat::RewardedVideo);
        if (c.newGameMeanwhile) g.Start("classic");
        // Taken after the possible restart, so both values describe the game in which the reward
        // arrives.
        const int32_t questionNo = g.logic->questionNo;
        const int32_t dealt = g.logic->curQuestId;
        ASSERT_TRUE(g.t.adNetwork->FinishShow());
        g.t.RunFrames(2);
        if (c.newGameMeanwhile) {
            // The new game keeps its own continue, since the dropped one is not counted against
            // it.
            EXPECT_FALSE(g.logic->usedVideoAdHint) << c.what;
            EXPECT_EQ(g.logic->curQuestId, dealt) << "no question dealt in its place";
            EXPECT_TRUE(log.Has({"continue reward bought on question 3", "dropped"}));
        } else {
            EXPECT_TRUE(g.logic->usedVideoAdHint) << c.what;
            EXPECT_NE(g.logic->curQuestId, dealt) << "a fresh question of the same rung";
            EXPECT_TRUE(g.logic->answerNow);
            EXPECT_EQ(g.logic->curMoney, 1000) << "the money reached stands";
        }
        // Holds either way: a continue replaces the question on the same rung, and a dropped one
        // changes nothing.
        EXPECT_EQ(g.logic->questionNo, questionNo) << c.what;
    }
}

TEST(RewardedVideo, TheAnswerClockRunsOnUnderTheVideoAndAFreezeTooLateIsDropped) {
    GameScene g;
    LogLines log;
    g.Start("time");
    g.logic->UseHintFreezeTimer();  // free on question 1
    g.PassQuestions(1);
    ASSERT_EQ(g.logic->questionNo, 2);
    g.logic->UseHintFreezeTimer();
    ASSERT_EQ(g.t.adNetwork->Showing(), host::AdFormat::RewardedVideo);
    // Long enough to run out the time for question 2 while the video is still up.
    g.t.Advance(61.0);
    EXPECT_FALSE(g.logic->answerNow) << "the time ran out behind the video";
    ASSERT_TRUE(g.t.adNetwork->FinishShow());
    g.t.RunFrames(2);
    // The count of 1 is the free freeze from question 1.
    EXPECT_EQ(g.logic->usedChanceHint, 1) << "no freeze after the time is up";
    EXPECT_TRUE(log.Has({"[GameLogic]", "lifeline reward", "no question to answer"}));
}

}  // namespace
