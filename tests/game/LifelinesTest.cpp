/*
 * Checks the lifelines of a quiz game, from the bare arithmetic up to what the player sees. The
 * poll's shares and the fifty-fifty's removals are static functions, so they are called directly
 * with scripted or seeded random draws. The other tests drive a GameScene: they start a mode, use
 * hints through the logic or the chance button, move on by answering, and then read counters,
 * slots, answers, sounds and video shows. The used-hint counters carry over from one question to
 * the next, so the order of steps inside a test matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "GameScene.h"
#include "support/SpyDuel.h"

namespace {

using game_test::GameScene;
using game_test::SpyDuel;
using Shares = std::array<int, 4>;
using Usable = std::array<bool, 4>;

// --- the audience poll ---

struct ZalCase {
    const char* name;
    // Answers are numbered from 1, so 1 is A and 4 is D; 0 means the question has no right answer.
    int correct, questionNo;
    // Indexed from 0, so answer n sits at n - 1, here and in the shares.
    Usable usable;
    // Handed out in order. The first is the right answer's share, the later ones go to wrong
    // answers.
    std::vector<double> draws;
    Shares shares;
};

// The order in which wrong answers draw depends on which answer is right, and the last one in that
// order takes what is left of 100. If it is unusable, an earlier answer takes the rest in its
// place.
TEST(Lifelines, PollSharesFollowTheFixedOrdersAndFallbacks) {
    // In the first row B is right on question 6: B draws 60, A 15, C 10, and D gets 100 - 85 = 15.
    // In the third row question 2 is an early one, so the 55 is thrown away and C keeps the 71;
    // then B draws 3, A draws 20 and D gets 6. With A unusable and D right at 50, B draws 20 but
    // ends with 100 - 50 - 5 = 45.
    const ZalCase cases[] = {
        {"B right: A draws, C draws, D takes the rest",
         2,
         6,
         {true, true, true, true},
         {60, 15, 10},
         {15, 60, 10, 15}},
        {"A right: B, C draw, D the rest",
         1,
         9,
         {true, true, true, true},
         {50, 30, 19},
         {50, 30, 19, 1}},
        {"C right: B, A draw; early question redraws the right share",
         3,
         2,
         {true, true, true, true},
         {55, 71, 3, 20},
         {20, 3, 71, 6}},
        {"D right: B, C draw, A the rest",
         4,
         12,
         {true, true, true, true},
         {80, 1, 2},
         {17, 1, 2, 80}},
        {"C right after fifty-fifty took A and D: B gets the rest",
         3,
         3,
         {false, true, true, false},
         {55, 80, 7},
         {0, 20, 80, 0}},
        {"A right, only C usable: C gets the rest",
         1,
         8,
         {true, false, true, false},
         {70, 12},
         {70, 0, 30, 0}},
        {"D right, A unusable: B takes the rest minus C",
         4,
         10,
         {false, true, true, true},
         {50, 20, 5},
         {0, 45, 5, 50}},
        {"B right, A was the second-chance miss",
         2,
         7,
         {false, true, true, true},
         {51, 9},
         {0, 51, 9, 40}},
        {"A right, no wrong answer usable",
         1,
         2,
         {true, false, false, false},
         {60, 75},
         {75, 0, 0, 0}},
        {"no right answer", 0, 6, {true, true, true, true}, {60}, {0, 0, 0, 0}},
    };
    for (const ZalCase& tc : cases) {
        // A new source for each row keeps draws left over by one row from feeding the next.
        testing::ScriptedRandom random;
        random.Script(tc.draws);
        EXPECT_EQ(GameLogic::ZalShares(tc.correct, tc.questionNo, tc.usable, random), tc.shares)
            << tc.name;
        // The number of draws is part of the rule: a share that is drawn and then replaced by the
        // rest still uses up its draw, like the 12 in the row where only C is usable.
        EXPECT_EQ(random.ScriptLeft(), 0u) << tc.name;
    }
}

// Covers 50 seeds with each right answer, each set of usable answers and question numbers on both
// sides of the early-question limit, and checks ranges and sums instead of exact shares.
TEST(Lifelines, PollSharesAddUpToAHundredWheneverAWrongAnswerIsUsable) {
    testing::ScriptedRandom random(7);
    for (int seed = 0; seed < 50; ++seed) {
        // Reseeding makes each round repeatable whatever number of draws the round before it took.
        random.Seed(uint64_t(seed) + 1);
        for (int correct = 1; correct <= 4; ++correct)
            for (int mask = 0; mask < 16; ++mask)
                for (int questionNo : {1, 5, 6, 15}) {
                    Usable usable{};
                    // Bit i of the mask is answer i + 1, so mask 5 leaves A and C usable.
                    for (int i = 0; i < 4; ++i) usable[size_t(i)] = (mask >> i) & 1;
                    const Shares s = GameLogic::ZalShares(correct, questionNo, usable, random);
                    const int right = s[size_t(correct - 1)];
                    // Questions 1 and 5 fall in the early range and 6 is the first past it, so a
                    // limit moved by one shows up here.
                    if (questionNo < 6) {
                        ASSERT_TRUE(right >= 70 && right <= 89) << right;
                    } else {
                        ASSERT_TRUE(right >= 50 && right <= 80) << right;
                    }
                    bool wrongUsable = false;
                    for (int i = 0; i < 4; ++i) {
                        // The right answer is left out, so its own bit in the mask has no bearing
                        // on whether a wrong answer is usable.
                        if (i == correct - 1) continue;
                        ASSERT_GE(s[size_t(i)], 0);
                        if (!usable[size_t(i)]) {
                            ASSERT_EQ(s[size_t(i)], 0);
                        }
                        wrongUsable = wrongUsable || usable[size_t(i)];
                    }
                    const int sum = std::accumulate(s.begin(), s.end(), 0);
                    // With no wrong answer to take the rest, the right answer's share stands
                    // alone: for answer 1 and mask 1 the sum is that share, somewhere from 50 to
                    // 89, and not 100.
                    ASSERT_EQ(sum, wrongUsable ? 100 : right) << correct << " " << mask;
                }
    }
}

// The fifty-fifty has to come first, because the poll reads which answers are still usable at the
// moment it runs.
TEST(Lifelines, PollInAGameSkipsTheAnswersFiftyFiftyTookAway) {
    GameScene g;
    g.Start("classic");
    g.logic->UseHintFiftyFifty();
    g.logic->UseHintZal();
    EXPECT_TRUE(g.ui->poll.shown);
    const Shares s = g.ui->poll.shares;
    EXPECT_EQ(std::accumulate(s.begin(), s.end(), 0), 100);
    // Number of the one wrong answer left on screen; 0 until it is found.
    int kept = 0;
    for (int n = 1; n <= 4; ++n) {
        if (n == g.logic->correctAnswer) continue;
        if (g.ui->IsAnswerInteractable(n))
            kept = n;
        else
            EXPECT_EQ(s[size_t(n - 1)], 0);
    }
    // Must hold before the next line, where a kept of 0 would index far outside the array.
    ASSERT_NE(kept, 0);
    // A single wrong answer is left, so it gets the whole rest. On question 1 the right answer has
    // at least 70, which also makes it the highest share.
    EXPECT_EQ(s[size_t(kept - 1)], 100 - s[size_t(g.logic->correctAnswer - 1)]);
    // The highest share wears the yellow badge.
    EXPECT_TRUE(g.ui->answers[size_t(g.logic->correctAnswer - 1)].percentYellow);
    EXPECT_EQ(g.sound->Count("PlayHintZal"), 1);
}

// --- fifty-fifty ---

TEST(Lifelines, FiftyFiftyTakesAwayAllButOneRandomWrongAnswer) {
    // The draw is an index into the wrong answers in ascending order and picks the one that stays.
    // With 2 right the wrong ones are 1, 3, 4, so draw 1 keeps 3 and removes 1 and 4. A draw of 9
    // is past the end and keeps the last one. With no right answer all four count as wrong and
    // three go.
    struct Case {
        int correct, draw;
        std::vector<int> removed;
    } cases[] = {{1, 0, {3, 4}}, {1, 2, {2, 3}}, {2, 1, {1, 4}},   {3, 1, {1, 4}},
                 {4, 0, {2, 3}}, {4, 9, {1, 2}}, {0, 1, {1, 3, 4}}};
    for (const auto& tc : cases) {
        testing::ScriptedRandom random;
        random.Script({double(tc.draw)});
        EXPECT_EQ(GameLogic::FiftyFiftyAnswersToRemove(tc.correct, random), tc.removed)
            << tc.correct << " " << tc.draw;
    }
}

TEST(Lifelines, FiftyFiftyOnScreenAndItsReportForABrokenRecord) {
    // No right answer (0) and one outside 1..4 are the same broken record.
    for (int broken : {0, 7, -1}) {
        SCOPED_TRACE(broken);
        // The record is broken before Start, since the question is dealt there and its right
        // answer is read at that time.
        GameScene g(1);
        g.bank->questions.questions[0]->c = broken;  // reported on dealing, and played
        g.Start("classic");
        g.t.RunFrames(2);
        // All three broken values end up as 0 in the logic, so the checks below are the same for
        // each.
        ASSERT_EQ(g.logic->correctAnswer, 0);
        // Index 1 of the four wrong answers keeps B. It is scripted only now, so that dealing the
        // question cannot use it up.
        g.t.random->Script({1});
        g.logic->UseHintFiftyFifty();
        g.t.RunFrames(2);
        const auto reports = g.Reports();
        // The first report comes from dealing the broken question, the second from the
        // fifty-fifty.
        ASSERT_EQ(reports.size(), 2u);
        // Three answers were removed instead of two, which is what this report is about. The
        // lifeline still goes through and is spent.
        EXPECT_EQ(reports[1], "[DEBUG] UseFiftyFifty| answers.Count != 2");
        // A leaves to the right, while C and D leave to the left.
        EXPECT_EQ(g.ui->answers[0].animation, "GoRight");
        EXPECT_EQ(g.ui->answers[2].animation, "GoLeft");
        EXPECT_EQ(g.ui->answers[3].animation, "GoLeft");
        EXPECT_TRUE(g.ui->answers[1].interactable);
        EXPECT_FALSE(g.ui->answers[0].interactable);
        const auto& slot = g.ui->lifelines[size_t(GameUI::Slot::Fifty)];
        EXPECT_FALSE(slot.interactable);
        EXPECT_TRUE(slot.usedMark);
        EXPECT_EQ(g.sound->Count("PlayHint50x50"), 1);
    }
}

// --- counters and videos ---

TEST(Lifelines, ASlotIsUsedOnceFreeAndOnceMoreByVideo) {
    // The first use of a slot in a game is free, the second costs a video, and after that the slot
    // is spent. No slot works twice on the same question.
    GameScene g;
    g.Start("classic");
    g.PassQuestions(1);
    // Question 2: free.
    g.logic->UseHintFiftyFifty();
    EXPECT_EQ(g.logic->usedFiftyHint, 1);
    EXPECT_TRUE(g.t.adNetwork->Shows().empty());
    g.logic->UseHintFiftyFifty();  // used on this question already
    EXPECT_EQ(g.logic->usedFiftyHint, 1);
    EXPECT_TRUE(g.t.adNetwork->Shows().empty());
    g.PassQuestions(1);
    // A reference, so the checks further down see the slot as it is at that time.
    auto& slot = g.ui->lifelines[size_t(GameUI::Slot::Fifty)];
    EXPECT_TRUE(slot.interactable);
    // On a later question the slot offers itself again, now with the video icon in place of the
    // used mark.
    EXPECT_TRUE(slot.videoIcon);
    EXPECT_FALSE(slot.usedMark);
    g.PassQuestions(2);
    // Question 5: through a video.
    ASSERT_EQ(g.logic->questionNo, 5);
    g.logic->UseHintFiftyFifty();
    EXPECT_TRUE(g.ads->forFiftyHint);
    // Asking for the video does not count as a use; the counter moves only once the video is
    // finished and its reward has come through.
    EXPECT_EQ(g.logic->usedFiftyHint, 1);
    ASSERT_TRUE(g.t.adNetwork->FinishShow());
    g.t.RunFrames(2);
    EXPECT_EQ(g.logic->usedFiftyHint, 2);
    EXPECT_FALSE(slot.interactable);
    // Spent for the rest of the game.
    for (int q = 6; q <= 8; ++q) {
        g.PassQuestions(1);
        EXPECT_FALSE(slot.interactable);
        EXPECT_TRUE(slot.usedMark);
        EXPECT_FALSE(slot.videoIcon);
        // One video has been shown by now, so the check compares the count before and after
        // instead of expecting none.
        const size_t shows = g.t.adNetwork->Shows().size();
        g.logic->UseHintFiftyFifty();
        EXPECT_EQ(g.t.adNetwork->Shows().size(), shows);
    }
}

TEST(Lifelines, WithoutALoadedVideoASpentSlotDoesNothing) {
    GameScene g;
    g.Start("classic");
    // Takes the free call on question 1, so that the next one needs a video.
    g.logic->UseHintCall();
    g.PassQuestions(1);
    g.t.adNetwork->CloseShow();
    // Use the loaded video up, and let the next load fail.
    g.t.adNetwork->ScriptLoads({false});
    g.logic->UseHintZal();                    // free
    g.logic->UseHintCall();                   // video
    ASSERT_TRUE(g.t.adNetwork->CloseShow());  // closed early: no reward
    // Gives the closing of the video and the failed load time to reach the game.
    g.t.RunFrames(3);
    EXPECT_FALSE(g.ads->CanShowRewardedAd());
    EXPECT_EQ(g.logic->usedCallHint, 1);
    // With no video ready the tap must neither start a show nor count as a use.
    const size_t shows = g.t.adNetwork->Shows().size();
    g.logic->UseHintCall();
    EXPECT_EQ(g.t.adNetwork->Shows().size(), shows);
    EXPECT_EQ(g.logic->usedCallHint, 1);
}

TEST(Lifelines, InADuelEachSlotOnceAndNoVideo) {
    GameScene g;
    SpyDuel duel;
    // The logic talks to the duel through this pointer, so it is set before the game starts.
    g.logic->mpLogic = &duel;
    duel.hasInternet = true;
    g.logic->SetGameMode("");
    g.logic->NewGame(true);
    g.logic->ChooseQuestion();
    g.logic->UseHintZal();
    g.ui->PressChanceButton();  // the eye
    // In a duel the chance button is the eye, and its effect shows on the duel object; the use
    // itself is counted as a chance hint.
    EXPECT_TRUE(duel.playerIsWaitingForPlayerToAnswer);
    EXPECT_EQ(g.logic->usedChanceHint, 1);
    EXPECT_EQ(g.logic->usedZalHint, 1);
    // The question number is moved by hand and the next question dealt directly, without playing
    // the first one out.
    g.logic->questionNo = 2;
    g.logic->ChooseQuestion();
    for (auto slot : {GameUI::Slot::Zal, GameUI::Slot::Chance}) {
        // In a single-player game these slots would now offer a video; in a duel they are spent
        // after one use.
        EXPECT_FALSE(g.ui->IsSlotUsable(slot));
        EXPECT_FALSE(g.ui->lifelines[size_t(slot)].videoIcon);
    }
    EXPECT_TRUE(g.ui->IsSlotUsable(GameUI::Slot::Fifty));
    // Forcing the button on gets the tap past the slot's look, so the refusal has to come from the
    // logic itself.
    g.ui->lifelines[size_t(GameUI::Slot::Zal)].interactable = true;  // a tap that slips through
    g.logic->UseHintZal();
    EXPECT_EQ(g.logic->usedZalHint, 1);
    EXPECT_TRUE(g.t.adNetwork->Shows().empty());
}

// Once an answer is chosen the hints must be refused, although the same question is still on
// screen.
TEST(Lifelines, NothingWhileNoQuestionAwaitsAnAnswer) {
    GameScene g;
    g.Start("classic");
    g.AnswerRight();
    g.logic->UseHintFiftyFifty();
    g.logic->UseHintZal();
    g.logic->UseHintCall();
    g.logic->UseHintSecondChance();
    g.logic->UseHintEye();
    // The counters only count up from 0, so a sum of 0 shows that none of the calls was counted.
    EXPECT_EQ(g.logic->usedFiftyHint + g.logic->usedZalHint + g.logic->usedCallHint +
                  g.logic->usedChanceHint,
              0);
}

// --- the chance slot ---

TEST(Lifelines, TheChanceButtonIsBoundByMode) {
    // A null action means that the button ends up with nothing bound to it.
    struct Case {
        const char* mode;
        bool duel;
        const char* action;
        const char* sprite;
    } cases[] = {
        {"classic", false, "GameLogic.UseHintSecondChance", "secondChanceSprite"},
        {"daily", false, "GameLogic.UseHintSecondChance", "secondChanceSprite"},
        {"original", false, "GameLogic.UseHintReplaceQuestion", "replaceQuestionSprite"},
        {"time", false, "GameLogic.UseHintFreezeTimer", "freezeTimerSprite"},
        {"", true, "GameLogic.UseHintEye", "eyeSprite"},
        {"unknown", false, nullptr, "eyeSprite"},  // the picture stays as it was
    };
    // One scene serves all rows, so each row also shows that the binding of the mode before is
    // gone. The last row depends on this order: its eye picture is left from the duel row.
    GameScene g;
    for (const auto& tc : cases) {
        g.logic->SetGameMode(tc.mode);
        // Set after the mode and before the button is bound, as the binding depends on both.
        g.logic->multiplayer = tc.duel;
        g.logic->SetChanceButtonMode();
        // The whole list is compared, so an action added on top of an old one would fail too.
        EXPECT_EQ(g.ui->chanceButtonActions,
                  tc.action ? std::vector<std::string>{tc.action} : std::vector<std::string>{})
            << tc.mode;
        EXPECT_EQ(g.ui->chanceButtonSprite, tc.sprite) << tc.mode;
        EXPECT_EQ(bool(g.ui->chanceButtonOnClick), tc.action != nullptr);
    }
}

// The miss is forgiven once: the game goes on with the same question, the missed answer stays
// marked and locked, and the second chance is used up.
TEST(Lifelines, SecondChanceLetsThePlayerAnswerAgain) {
    GameScene g;
    g.Start("classic");
    g.ui->PressChanceButton();
    EXPECT_TRUE(g.logic->secondChance);
    EXPECT_TRUE(g.ui->secondChanceMarkShown);
    // Kept because the checks below need the number of the answer that AnswerWrong picks.
    const int wrong = g.Wrong();
    g.AnswerWrong();
    g.t.Advance(1.0);
    EXPECT_TRUE(g.logic->answerNow);
    EXPECT_FALSE(g.logic->secondChance);
    // No end buttons, since the wrong answer did not end the game.
    EXPECT_FALSE(g.ui->endButtons.endButtonsShown);
    EXPECT_EQ(g.sound->Count("PlayQuestionTick(1,true,false)"), 1);
    for (int n = 1; n <= 4; ++n) {
        const auto& a = g.ui->answers[size_t(n - 1)];
        EXPECT_EQ(a.interactable, n != wrong) << n;
        EXPECT_EQ(a.picture,
                  n == wrong ? GameUI::AnswerPicture::Wrong : GameUI::AnswerPicture::Normal);
    }
    // The poll gives the answer already missed nothing.
    g.logic->ZalHint();
    // The missed answer counts as unusable in the poll, and the other answers still share the full
    // 100.
    EXPECT_EQ(g.ui->poll.shares[size_t(wrong - 1)], 0);
    EXPECT_EQ(std::accumulate(g.ui->poll.shares.begin(), g.ui->poll.shares.end(), 0), 100);

    g.AnswerRight();
    g.t.Advance(3.0);
    EXPECT_EQ(g.logic->passedQuestion, 1);
    // The remembered miss is cleared with the question; left standing, it would block that answer
    // on the next one.
    EXPECT_EQ(g.logic->secondChanceChoosenAnswer, 0);
    // Armed on a question answered right, it goes without effect.
    g.logic->SecondChance();
    g.AnswerRight();
    g.t.Advance(3.0);
    EXPECT_FALSE(g.logic->secondChance);
    EXPECT_EQ(g.logic->passedQuestion, 2);
    // The forgiven miss is not counted as a wrong answer in the statistics either.
    EXPECT_EQ(g.stats->wrongAnsweredQuestionsNumber, 0);
}

// The new question comes from the same rung, and neither the question number nor the money
// changes.
TEST(Lifelines, ReplaceQuestionKeepsTheRungAndDealsAnotherQuestion) {
    GameScene g;
    g.Start("original");
    g.PassQuestions(2);
    const int32_t before = g.logic->curQuestId;
    // Forgets the sounds of the first questions, so the count below covers the replacement only.
    g.sound->calls.clear();
    g.ui->PressChanceButton();
    const int32_t now = g.logic->curQuestId;
    EXPECT_NE(now, before);
    // Question ids in this bank carry the rung in their hundreds: any id from 300 to 399 belongs
    // to question 3.
    EXPECT_EQ(now / 100, 3);
    EXPECT_EQ(g.logic->questionNo, 3);
    EXPECT_EQ(g.logic->curMoney, 1000);
    EXPECT_EQ(g.logic->usedChanceHint, 1);
    EXPECT_EQ(g.logic->currentQuestion->id, now);
    // The bank's texts are built from the id, Q plus id for the question and R plus id for its
    // right answer, so text and answers are shown to come from the same new question.
    EXPECT_EQ(g.ui->questionText, "Q" + std::to_string(now));
    EXPECT_EQ(g.ui->answers[size_t(g.logic->correctAnswer - 1)].text, "R" + std::to_string(now));
    for (const auto& a : g.ui->answers) EXPECT_TRUE(a.interactable);
    EXPECT_TRUE(g.ui->endButtons.likeButtonsUsable);
    EXPECT_EQ(g.sound->Count("PlayNewQuestSound(3)"), 0);
    // The replacement is marked in the preferences like a question that was dealt in the normal
    // way.
    EXPECT_EQ(g.t.prefs->GetInt("quest" + std::to_string(now), 0), 1);
    g.PassQuestions(1);
    EXPECT_EQ(g.logic->passedQuestion, 3);

    // With nothing left to deal, the question on screen stays.
    std::erase_if(g.bank->questions.questions, [](const auto& q) { return q->d == 4; });
    // Called directly because the slot has been used already and UseHintReplaceQuestion would
    // count that use.
    g.logic->ReplaceQuestion();
    g.t.RunFrames(2);
    EXPECT_EQ(g.Reports().back(), "[DEBUG] ReplaceQuestion Quest is null! questionNo = 4");
    EXPECT_EQ(g.logic->curQuestId / 100, 4);
    // The failed replacement leaves the question open, so the player can still answer it.
    EXPECT_TRUE(g.logic->answerNow);
}

TEST(Lifelines, CallAFriendNamesTheRightLetter) {
    GameScene g;
    g.Start("classic");
    g.logic->UseHintCall();
    EXPECT_TRUE(g.ui->call.shown);
    EXPECT_EQ(g.ui->call.questText, g.logic->questStr);
    // Answer 1 gives A and answer 3 gives 'A' + 2, which is C.
    EXPECT_EQ(g.ui->call.answerText, std::string(1, char('A' + g.logic->correctAnswer - 1)));
    const auto& right = g.ui->answers[size_t(g.logic->correctAnswer - 1)];
    // The mark follows the call with a delay: it is not there at once, but is by 0.625 seconds.
    EXPECT_FALSE(right.brainoiShown);
    g.t.Advance(0.625);
    EXPECT_TRUE(right.brainoiShown);
    EXPECT_EQ(g.sound->Count("PlayHintCall"), 1);
    // The next question clears the marks.
    g.PassQuestions(1);
    for (const auto& a : g.ui->answers) EXPECT_FALSE(a.brainoiShown);
}

}  // namespace
