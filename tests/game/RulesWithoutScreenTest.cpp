// The rules on their own: a game scene with the question bank and GameLogic only, no
// presenter, no sound, no duel, so every lifeline and every verdict is the rules' own.

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "game/GameLogic.h"
#include "host/scene.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/ScriptedRandom.h"
#include "platform/testing/TestHost.h"
#include "questions/QuestionsHolder.h"

namespace {

struct RulesAlone {
    explicit RulesAlone(const char* mode) {
        t.clock.SetFrameStep(0.125);
        t.prefs->SetInt("progressAnimation", 0);
        EXPECT_EQ(t.securePrefs->Open("Vq7#stud1o!Lx", "n1ghtSh0w5"), "");
        t.NewScene("Game", [this](host::Scene& s) {
            bank = &s.Add<QuestionsHolder>("QuestionsHolder");
            logic = &s.Add<GameLogic>("GameLogic");
        });
        for (int d = 1; d <= 15; ++d)
            for (int k = 0; k < 2; ++k) {
                auto q = std::make_shared<Quest>();
                q->id = d * 100 + k;
                q->d = d;
                q->q = "Q" + std::to_string(q->id);
                q->a1 = "R" + std::to_string(q->id);
                q->a2 = "W" + std::to_string(q->id) + "a";
                q->a3 = "W" + std::to_string(q->id) + "b";
                q->a4 = "W" + std::to_string(q->id) + "c";
                q->c = 1;
                bank->questions.questions.push_back(q);
            }
        t.RunFrames(2);
        logic->SetGameMode(mode);
        logic->NewGame(false);
    }
    std::vector<int> Usable() const {
        std::vector<int> out;
        for (int n = 1; n <= 4; ++n)
            if (logic->round.AnswerUsable(n)) out.push_back(n);
        return out;
    }
    // Right answers, each followed by the next question dealt at once.
    void Pass(int count) {
        for (int i = 0; i < count; ++i) {
            logic->ChooseAnswer(logic->correctAnswer);
            t.Advance(3.0);
        }
    }

    testing::TestHost t;
    QuestionsHolder* bank = nullptr;
    GameLogic* logic = nullptr;
};

TEST(RulesWithoutScreen, AGameRunsToItsEndWithNoPresenter) {
    RulesAlone g("classic");
    ASSERT_TRUE(g.logic->answerNow);
    EXPECT_EQ(g.Usable(), (std::vector<int>{1, 2, 3, 4}));
    g.Pass(14);
    ASSERT_EQ(g.logic->questionNo, 15);
    g.logic->ChooseAnswer(g.logic->correctAnswer % 4 + 1);
    g.t.Advance(4.0);
    EXPECT_FALSE(g.logic->answerNow);
    EXPECT_EQ(g.logic->wonMoney, 100000);
    g.logic->GameOver();
    EXPECT_EQ(g.t.securePrefs->GetString("newHighscore", ""), "100000");
}

TEST(RulesWithoutScreen, FiftyFiftyTakesTwoWrongAnswersAndThePollGivesThemNothing) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        RulesAlone g("classic");
        g.t.random->Seed(seed);
        const int right = g.logic->correctAnswer;
        g.logic->UseHintFiftyFifty();
        EXPECT_EQ(g.logic->usedFiftyHint, 1);
        const std::vector<int> left = g.Usable();
        ASSERT_EQ(left.size(), 2u);
        EXPECT_TRUE(g.logic->round.AnswerUsable(right));
        const int keptWrong = left[0] == right ? left[1] : left[0];

        g.logic->UseHintZal();
        const auto& s = g.logic->round.zalShares;
        EXPECT_EQ(std::accumulate(s.begin(), s.end(), 0), 100);
        for (int n = 1; n <= 4; ++n) {
            if (n != right && n != keptWrong) {
                EXPECT_EQ(s[size_t(n - 1)], 0) << n;
            }
        }
        EXPECT_EQ(s[size_t(keptWrong - 1)], 100 - s[size_t(right - 1)]);
        EXPECT_GE(s[size_t(right - 1)], 70);
    }
}

TEST(RulesWithoutScreen, ALifelineSlotOpensOncePerQuestionAndCountsEachUse) {
    RulesAlone g("classic");
    g.logic->UseHintFiftyFifty();
    g.logic->UseHintZal();
    EXPECT_FALSE(g.logic->round.SlotUsable(LifelineSlot::Fifty));
    EXPECT_FALSE(g.logic->round.SlotUsable(LifelineSlot::Zal));
    EXPECT_TRUE(g.logic->round.SlotUsable(LifelineSlot::Call));
    // A second press on the same question is refused by the slot, before any video.
    g.logic->UseHintFiftyFifty();
    g.logic->UseHintZal();
    EXPECT_EQ(g.logic->usedFiftyHint, 1);
    EXPECT_EQ(g.logic->usedZalHint, 1);
    EXPECT_EQ(g.Usable().size(), 2u);

    g.Pass(1);
    // The next question opens the slots again and all four answers.
    EXPECT_TRUE(g.logic->round.SlotUsable(LifelineSlot::Fifty));
    EXPECT_EQ(g.Usable(), (std::vector<int>{1, 2, 3, 4}));
    // Its free use is spent: with no ad manager the press shows nothing and applies nothing.
    g.logic->UseHintFiftyFifty();
    EXPECT_EQ(g.logic->usedFiftyHint, 1);
    EXPECT_EQ(g.Usable().size(), 4u);
    // A rewarded video's fifty-fifty arrives as a flag and is applied on the next frame.
    g.logic->forFiftyHint = true;
    g.t.RunFrames(1);
    EXPECT_EQ(g.logic->usedFiftyHint, 2);
    EXPECT_EQ(g.Usable().size(), 2u);
    g.Pass(1);
    EXPECT_FALSE(g.logic->round.SlotUsable(LifelineSlot::Fifty));
}

TEST(RulesWithoutScreen, ATapLocksTheAnswersAndASecondChanceMissStaysLocked) {
    RulesAlone g("classic");
    g.logic->UseHintSecondChance();
    ASSERT_TRUE(g.logic->secondChance);
    const int wrong = g.logic->correctAnswer % 4 + 1;
    g.logic->ChooseAnswer(wrong);
    EXPECT_TRUE(g.Usable().empty());
    g.t.Advance(1.0);
    ASSERT_TRUE(g.logic->answerNow);
    std::vector<int> others;
    for (int n = 1; n <= 4; ++n)
        if (n != wrong) others.push_back(n);
    EXPECT_EQ(g.Usable(), others);
    // The poll after the miss gives it nothing.
    g.logic->UseHintZal();
    EXPECT_EQ(g.logic->round.zalShares[size_t(wrong - 1)], 0);
    const auto& s = g.logic->round.zalShares;
    EXPECT_EQ(std::accumulate(s.begin(), s.end(), 0), 100);
}

// The suspense before the verdict grows with the rung: 0.3 s for questions 1 to 5, 1 s for
// 6 to 10, 1.5 s from 11 on. The verdict (a right answer counted) must not come before it,
// and must come within a frame after.
TEST(RulesWithoutScreen, TheSuspenseBeforeTheVerdictFollowsTheRung) {
    struct Case {
        int questionNo;
        double suspense;
    } cases[] = {{1, 0.3}, {5, 0.3}, {6, 1.0}, {10, 1.0}, {11, 1.5}, {15, 1.5}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.questionNo);
        RulesAlone g("classic");
        g.Pass(tc.questionNo - 1);
        ASSERT_EQ(g.logic->questionNo, tc.questionNo);
        const int passed = g.logic->passedQuestion;
        g.logic->ChooseAnswer(g.logic->correctAnswer);
        g.t.Advance(tc.suspense - 0.2);
        EXPECT_EQ(g.logic->passedQuestion, passed) << "judged before the suspense ended";
        g.t.Advance(0.25);
        EXPECT_EQ(g.logic->passedQuestion, passed + 1) << "not judged when the suspense ended";
    }
}

}  // namespace
