/*
 * Tests the rules of a game from the deal to the payout: shuffling answers, choosing and replacing
 * questions, ending in each possible way, paying the totals, continuing by video, and what a duel
 * changes. Most tests build a GameScene, start a mode and drive it by calling GameLogic or the UI,
 * then advance the clock, because checks, payouts and rewards finish some frames or seconds after
 * the call. Results are read from the UI, the sound log, the statistics and the stores. The
 * scene's bank writes the right answer of a question as "R" plus its id, which lets a test find it
 * after the shuffle.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "GameScene.h"
#include "support/SpyDuel.h"

namespace {

using game_test::GameScene;
using game_test::MakeQuest;
using game_test::SpyDuel;

// --- the answer shuffle ---

struct ShuffleCase {
    int j3, j2;  // the draws for i = 3 and i = 2 (i = 1 always draws 0)
    // The texts in a1 to a4 after the shuffle, starting from A B C D.
    std::array<const char*, 4> order;
    // Where A, the right answer, ended up, counted from 1.
    int32_t c;
};

// The shuffle goes from the last position down and swaps i with a draw below i, which leaves 3 x 2
// x 1 = 6 outcomes. With draws 0, 0, 0: A B C D becomes D B C A, then C B D A, then B C D A, and A
// stands in place 4.
TEST(GameLogicShuffle, EveryDrawGivesOneOfTheSixCyclicOrders) {
    const ShuffleCase cases[] = {
        {0, 0, {"B", "C", "D", "A"}, 4}, {0, 1, {"C", "D", "B", "A"}, 4},
        {1, 0, {"D", "C", "A", "B"}, 3}, {1, 1, {"C", "A", "D", "B"}, 2},
        {2, 0, {"B", "D", "A", "C"}, 3}, {2, 1, {"D", "A", "B", "C"}, 2},
    };
    for (const ShuffleCase& tc : cases) {
        Quest q;
        q.a1 = "A", q.a2 = "B", q.a3 = "C", q.a4 = "D", q.c = 1;
        testing::ScriptedRandom random;
        random.Script({double(tc.j3), double(tc.j2), 0});
        EXPECT_EQ(GameLogic::ShuffleAnswers(q, random), tc.c) << tc.j3 << tc.j2;
        EXPECT_EQ((std::array<std::string, 4>{q.a1, q.a2, q.a3, q.a4}),
                  (std::array<std::string, 4>{tc.order[0], tc.order[1], tc.order[2], tc.order[3]}))
            << tc.j3 << tc.j2;
        // The record itself must carry the new position too, since the game goes on using it after
        // the shuffle.
        EXPECT_EQ(q.c, tc.c);
        // No answer stays where it was stored.
        EXPECT_NE(q.a1, "A");
        EXPECT_NE(q.a2, "B");
        EXPECT_NE(q.a3, "C");
        EXPECT_NE(q.a4, "D");
    }
}

TEST(GameLogicShuffle, ReshufflesTheShuffledOrderAndTracksTheRightText) {
    Quest q;
    q.a1 = "A", q.a2 = "B", q.a3 = "C", q.a4 = "D", q.c = 1;
    testing::ScriptedRandom random;
    // Three draws for each of the three shuffles below.
    random.Script({0, 0, 0, 0, 0, 0, 7, -3, 0});
    GameLogic::ShuffleAnswers(q, random);  // B C D A
    // Works on B C D A, the result of the first call, and not on the stored order. The same draws
    // move everything one place on again, to C D A B, with A in place 3.
    EXPECT_EQ(GameLogic::ShuffleAnswers(q, random), 3);
    EXPECT_EQ((std::array<std::string, 4>{q.a1, q.a2, q.a3, q.a4}),
              (std::array<std::string, 4>{"C", "D", "A", "B"}));
    // Draws out of range are kept inside it (7 -> 2, -3 -> 0): still a cyclic order.
    EXPECT_EQ(GameLogic::ShuffleAnswers(q, random), 4);
    // From C D A B with draws 2, 0, 0: C D B A, then B D C A, then D B C A.
    EXPECT_EQ((std::array<std::string, 4>{q.a1, q.a2, q.a3, q.a4}),
              (std::array<std::string, 4>{"D", "B", "C", "A"}));

    // Two equal texts: the later position is the right one.
    Quest twins;
    twins.a1 = "X", twins.a2 = "Y", twins.a3 = "X", twins.a4 = "Z", twins.c = 1;
    random.Script({0, 0, 0});  // Y X Z X
    EXPECT_EQ(GameLogic::ShuffleAnswers(twins, random), 4);
}

TEST(GameLogicShuffle, TheBanksOwnRecordIsRewrittenInPlace) {
    GameScene g;
    g.Start("classic");
    ASSERT_TRUE(g.logic->currentQuestion);
    // Compares pointers, not texts: the dealt question must be the bank's own object, so the
    // shuffled order is still there when the question is dealt again.
    bool inBank = false;
    for (const auto& q : g.bank->questions.questions)
        inBank = inBank || q == g.logic->currentQuestion;
    EXPECT_TRUE(inBank);
    const Quest& q = *g.logic->currentQuestion;
    EXPECT_EQ(q.c, g.logic->correctAnswer);
    const std::array<std::string, 4> shown = {q.a1, q.a2, q.a3, q.a4};
    EXPECT_EQ(shown[size_t(q.c - 1)], "R" + std::to_string(q.id));
    // The bank stores the right text first and the shuffle leaves no text in its place, so the
    // first answer can't be the right one on a first deal.
    EXPECT_NE(q.a1, "R" + std::to_string(q.id));
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(g.ui->answers[i].text, shown[i]);
    EXPECT_EQ(g.ui->questionText, q.q);
    EXPECT_EQ(g.ui->questionNoText, "1 / 15");
}

// --- every way a game ends ---

enum class End { Wrong, Timeout, TakeOnScreen, TakeAtLadder, LastRung };

// One game: the mode, the right answers given, the way it ends, and what must be paid and counted
// afterwards.
struct EndCase {
    const char* mode;
    int passed;  // right answers before the ending
    End end;
    // A wrong answer or a timeout pays the last safe sum, taking the money pays the full sum
    // reached. After 14 right answers in classic that is 100000 against 1500000.
    int32_t prize;
    // Not the same as having a prize: 14 right answers in classic count as a win even when the
    // next one is wrong, while 15000 taken after 7 do not.
    bool won;
    const char* modeTotal;  // the mode's own total, or nullptr
};

TEST(GameLogicEnds, PrizeTotalsAndWinForEveryEndingInEveryMode) {
    const EndCase cases[] = {
        {"classic", 0, End::Wrong, 0, false, nullptr},
        {"classic", 4, End::Wrong, 0, false, nullptr},
        {"classic", 5, End::Wrong, 5000, false, nullptr},
        {"classic", 14, End::Wrong, 100000, true, nullptr},
        {"classic", 14, End::TakeOnScreen, 1500000, true, nullptr},
        {"classic", 7, End::TakeAtLadder, 15000, false, nullptr},
        {"classic", 15, End::LastRung, 3000000, true, nullptr},
        {"original", 12, End::LastRung, 1000000, true, "newHighscoreoriginal"},
        {"original", 11, End::Wrong, 40000, true, "newHighscoreoriginal"},
        {"original", 3, End::TakeOnScreen, 2000, false, "newHighscoreoriginal"},
        {"time", 0, End::Timeout, 0, false, "newHighscoretime"},
        {"time", 5, End::Timeout, 5000, false, "newHighscoretime"},
        {"time", 2, End::TakeOnScreen, 1000, false, "newHighscoretime"},
        {"time", 15, End::LastRung, 3000000, true, "newHighscoretime"},
        {"daily", 10, End::Wrong, 100000, false, "dailyHighscore"},
        {"daily", 1, End::TakeOnScreen, 500, false, "dailyHighscore"},
        {"daily", 6, End::Timeout, 5000, false, "dailyHighscore"},
    };
    for (const EndCase& tc : cases) {
        SCOPED_TRACE(std::string(tc.mode) + " after " + std::to_string(tc.passed) + " right, end " +
                     std::to_string(int(tc.end)));
        GameScene g;
        // Turns on the ladder screen between questions, which this ending needs. Written before
        // Start() so the whole game is played with it.
        if (tc.end == End::TakeAtLadder) g.t.prefs->SetInt("progressAnimation", 1);
        g.Start(tc.mode);
        if (tc.end == End::TakeAtLadder) {
            // Answered by hand so the game can be left on the ladder: ContinueGame() is skipped
            // after the last right answer, and the money is taken from there.
            for (int i = 0; i < tc.passed; ++i) {
                g.AnswerRight();
                g.t.Advance(3.0);
                ASSERT_TRUE(g.ui->ladder.progressShown);
                if (i + 1 < tc.passed) g.ui->ContinueGame();
            }
        } else {
            g.PassQuestions(tc.passed);
        }
        // A game that went wrong on the way would make the prize checks below misleading, so the
        // case stops here.
        ASSERT_EQ(g.logic->passedQuestion, tc.passed);
        switch (tc.end) {
            case End::Wrong:
                g.AnswerWrong();
                g.t.Advance(4.0);  // up to 1.5 s of suspense, then 2 s
                EXPECT_TRUE(g.ui->endButtons.continueOfferShown);
                g.ui->HideEndGameButton();
                break;
            case End::Timeout:
                // One second more than the question's 60, whatever part of a second has passed
                // since the deal.
                g.t.Advance(61.0);
                EXPECT_FALSE(g.logic->answerNow);
                // Turns the continue offer down; until then the game is lost but not yet paid.
                g.ui->HideEndGameButton();
                break;
            case End::TakeOnScreen:
            case End::TakeAtLadder: {
                g.logic->ShowTakeMoneyAlert();
                // The sum promised in the alert must be the sum paid at the end.
                EXPECT_EQ(g.ui->takeMoney.amount, tc.prize);
                const int right = g.logic->correctAnswer;
                g.logic->TakeMoney();
                EXPECT_FALSE(g.ui->takeMoney.shown);
                // On the question screen the result waits 2 seconds so the revealed answer can be
                // seen. On the ladder there is nothing to reveal, and the result is up at once.
                if (tc.end == End::TakeOnScreen) {
                    // The right answer is revealed, except in the daily challenge.
                    EXPECT_EQ(
                        g.ui->answers[size_t(right - 1)].picture == GameUI::AnswerPicture::Win,
                        std::string(tc.mode) != "daily");
                    EXPECT_FALSE(g.ui->result.shown);  // 2 seconds later
                    g.t.Advance(2.5);
                }
                break;
            }
            case End::LastRung:
                // The last right answer has already ended the game inside PassQuestions().
                break;
        }
        EXPECT_TRUE(g.ui->result.shown);
        EXPECT_EQ(g.ui->result.money, tc.prize);
        EXPECT_EQ(g.ui->result.loose, tc.prize <= 0);
        EXPECT_EQ(g.ui->result.replayButtonShown, std::string(tc.mode) != "daily");
        EXPECT_EQ(g.stats->numberOfPlayedGames, 1);
        EXPECT_EQ(g.stats->numberOfWonGames, tc.won ? 1 : 0);
        // A question lost to the clock is not counted as a wrong answer.
        EXPECT_EQ(g.stats->wrongAnsweredQuestionsNumber, tc.end == End::Wrong ? 1 : 0);
        EXPECT_EQ(g.stats->rigthAnsweredQuestionsNumber, tc.passed);
        const bool daily = std::string(tc.mode) == "daily";
        const std::string prize = std::to_string(tc.prize);
        // The daily challenge pays into its own total and leaves the bank alone. In the other
        // modes a prize of 0 is still written, as "0", which is different from an absent key.
        EXPECT_EQ(g.Secure("newHighscore"), daily ? "<absent>" : prize);
        EXPECT_EQ(g.Secure("newPlayerMoney"), daily ? "<absent>" : prize);
        // Checks the other modes' totals as well, so a prize paid into the wrong one is caught.
        for (const char* key : {"newHighscoreoriginal", "newHighscoretime", "dailyHighscore"})
            EXPECT_EQ(g.Secure(key), tc.modeTotal && std::string(key) == tc.modeTotal
                                         ? prize
                                         : std::string("<absent>"))
                << key;
        // An outright win counts towards the rate prompt.
        EXPECT_EQ(g.t.prefs->GetInt("significantEventsTillShow", 0),
                  tc.end == End::LastRung ? -1 : 0);
        EXPECT_FALSE(g.logic->timerRoutine.Running());
    }
}

TEST(GameLogicEnds, APrizeIsPaidOnceHoweverOftenTheEndIsConfirmed) {
    GameScene g;
    g.Start("classic");
    g.PassQuestions(3);
    g.logic->TakeMoney();
    // The second call comes within the 2 seconds before the payout, the next two after it. Three
    // right answers are worth 2000, so a second payment would show as 4000.
    g.logic->TakeMoney();
    g.t.Advance(2.5);
    g.logic->GameOver();
    g.ui->HideEndGameButton();
    EXPECT_EQ(g.Secure("newHighscore"), "2000");
    EXPECT_EQ(g.stats->numberOfPlayedGames, 1);
}

TEST(GameLogicEnds, CorruptOrHugeStoredTotalsDoNotCrashTheEnd) {
    const int64_t max = std::numeric_limits<int64_t>::max();
    struct Case {
        // What the store holds before the game. A text that is not a number, or one too long for
        // 64 bits, counts as 0, so the prize of 5000 is all that remains. The last value is a
        // valid number, but adding 5000 would pass the maximum by 4193, so the total stops at the
        // maximum.
        const char* stored;
        std::string after;
    } cases[] = {
        {"12x", "5000"},
        {"", "5000"},
        {"99999999999999999999999", "5000"},
        {"-", "5000"},
        {"9223372036854775000", std::to_string(max)},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.stored);
        GameScene g;
        g.t.securePrefs->SetString("newHighscore", tc.stored);
        g.t.securePrefs->SetString("newHighscoretime", tc.stored);
        g.Start("time");
        g.PassQuestions(5);
        g.AnswerWrong();
        g.t.Advance(3.0);
        g.ui->HideEndGameButton();
        EXPECT_EQ(g.Secure("newHighscore"), tc.after);
        EXPECT_EQ(g.Secure("newHighscoretime"), tc.after);
        // This total was not spoiled, so it shows that damage to one value doesn't reach the next.
        EXPECT_EQ(g.Secure("newPlayerMoney"), "5000");
        EXPECT_TRUE(g.ui->result.shown);
    }
}

TEST(GameLogicEnds, ScoresAreReportedPerModeAndTheProfileIsBackedUp) {
    struct Case {
        const char* mode;
        // The leaderboard reports in the order they are sent: the mode's own score first, then the
        // bank. The mode gets the 1000 just won, the bank its whole new total of 4005000 + 1000. A
        // daily game leaves the bank unreported.
        std::vector<std::pair<std::string, uint64_t>> reports;
    } cases[] = {
        {"classic", {{"lb.bank", 4006000}}},
        {"original", {{"lb.original", 1000}, {"lb.bank", 4006000}}},
        {"time", {{"lb.time", 1000}, {"lb.bank", 4006000}}},
        {"daily", {{"lb.daily", 1000}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.mode);
        GameScene g;
        g.t.gamesService->SetSignedIn(true);
        g.profile->localPlayerId = "player-1";
        // The start's login of a new account has uploaded its zeros already.
        const size_t before = g.t.playerBackend->userDataUpdates.size();
        g.t.securePrefs->SetString("newHighscore", "4005000");
        g.logic->SetGameMode(tc.mode);
        // Called directly, so the amount is exact and no game has to be played for it.
        g.logic->SaveHighscore(1000);
        g.t.RunFrames(2);
        std::vector<std::pair<std::string, uint64_t>> got;
        for (const auto& r : g.t.gamesService->scoreReports)
            got.emplace_back(r.leaderboardId, r.score);
        EXPECT_EQ(got, tc.reports);
        // One upload for the whole save, holding the totals after the prize was added. More than
        // one would mean the parts are sent separately.
        ASSERT_EQ(g.t.playerBackend->userDataUpdates.size(), before + 1);
        const host::UserData& data = g.t.playerBackend->userDataUpdates.back();
        EXPECT_EQ(data.at("moneywon"), std::string(tc.mode) == "daily" ? "4005000" : "4006000");
        EXPECT_EQ(data.at("dailychallengemoney"), std::string(tc.mode) == "daily" ? "1000" : "0");
        EXPECT_EQ(data.at("experience"), "25");
        // Fails when a field is added or lost, so a change to the backed-up profile has to be made
        // here as well.
        EXPECT_EQ(data.size(), 6u);
    }
}

TEST(GameLogicEnds, TheBankAchievementIsJudgedOnTheNewBankTotal) {
    GameScene g;
    g.t.gamesService->SetSignedIn(true);
    g.stats->fiveMillions = "ach.5m";
    // 1000 short of five million, so the prize lands exactly on the goal. Judged before the prize
    // is added, the achievement would be missed.
    g.t.securePrefs->SetString("newHighscore", "4999000");
    g.logic->SetGameMode("classic");
    g.logic->SaveHighscore(1000);
    g.t.RunFrames(2);
    bool reported = false;
    for (const auto& r : g.t.gamesService->progressReports)
        reported = reported || r.achievementId == "ach.5m";
    EXPECT_TRUE(reported);
}

// --- dealing ---

TEST(GameLogicDealing, BrokenRecordsAreReportedOnceAndStillPlayed) {
    struct Case {
        const char* mode;
        // Damages the single record of difficulty 1 in the bank before the game starts, so the
        // first question dealt is the broken one.
        void (*spoil)(Quest&);
        // The one report expected, or nullptr for a sound record. A record with several faults
        // gives a single report, for the first fault found: a missing right answer comes before a
        // missing question text.
        const char* comment;
    } cases[] = {
        {"classic", [](Quest& q) { q.c = 0; },
         "[DEBUG] Load quest. correctAnswer == 0! questionNo = 1"},
        {"classic", [](Quest& q) { q.c = 7; },
         "[DEBUG] Load quest. correctAnswer == 0! questionNo = 1"},
        {"classic", [](Quest& q) { q.c = -1; },
         "[DEBUG] Load quest. correctAnswer == 0! questionNo = 1"},
        {"classic", [](Quest& q) { q.q.clear(); }, "[DEBUG] Load quest. No question! ID: 100"},
        {"classic", [](Quest& q) { q.a1.clear(); }, "[DEBUG] Load quest. No answer found! ID: 100"},
        {"classic", [](Quest& q) { q.c = 0, q.q.clear(), q.a1.clear(); },
         "[DEBUG] Load quest. correctAnswer == 0! questionNo = 1"},
        {"daily", [](Quest& q) { q.c = 0; },
         "[DEBUG] DailyQuest. correctAnswer == 0! questionNo = 1"},
        {"daily", [](Quest& q) { q.c = 7; },
         "[DEBUG] DailyQuest. correctAnswer == 0! questionNo = 1"},
        {"daily", [](Quest& q) { q.c = -1; },
         "[DEBUG] DailyQuest. correctAnswer == 0! questionNo = 1"},
        {"daily", [](Quest& q) { q.q.clear(); }, "[DEBUG] DailyQuest. No question! questionNo = 1"},
        {"daily", [](Quest& q) { q.a1.clear(); }, "[DEBUG] DailyQuest. No answer found! ID: 100"},
        {"time", [](Quest&) {}, nullptr},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.comment ? tc.comment : "sound record");
        // One question for each difficulty, so there is nothing to put in place of the broken
        // record and it has to be played.
        GameScene g(1);
        tc.spoil(*g.bank->questions.questions[0]);
        g.Start(tc.mode);
        g.t.RunFrames(2);
        if (tc.comment)
            EXPECT_EQ(g.Reports(), std::vector<std::string>{tc.comment});
        else
            EXPECT_TRUE(g.Reports().empty());
        // The report must not stop the game: the question is open and the player can go on.
        EXPECT_TRUE(g.logic->answerNow);
        EXPECT_EQ(g.logic->curQuestId, 100);
        // Any right answer outside 1..4 is dealt as the record without one: no answer is the
        // right one (unless an empty answer matches the empty right text).
        const Quest& dealt = *g.logic->currentQuestion;
        // With an empty answer in the record, an empty right text could match it and give a
        // position other than 0, so such records are left out of the check below.
        const bool noEmptyAnswer =
            !dealt.a1.empty() && !dealt.a2.empty() && !dealt.a3.empty() && !dealt.a4.empty();
        if (noEmptyAnswer && tc.comment &&
            std::string_view(tc.comment).find("correctAnswer == 0") != std::string_view::npos) {
            EXPECT_EQ(g.logic->correctAnswer, 0);
        }
    }
}

// A record no one can answer right is reported and, when the difficulty has another, replaced
// by it before the player sees it; the game then plays the sound one.
TEST(GameLogicDealing, AnUnanswerableRecordIsReplacedByAnotherOfItsDifficulty) {
    struct Case {
        const char* mode;
        void (*spoil)(Quest&);
    } cases[] = {
        {"classic", [](Quest& q) { q.c = 7; }},
        {"classic", [](Quest& q) { q.c = 0; }},
        {"classic", [](Quest& q) { q.q.clear(); }},
        {"time", [](Quest& q) { q.c = -3; }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.mode);
        // Two questions for each difficulty, ids 100 and 101 for the first one, so a replacement
        // exists.
        GameScene g(2);
        tc.spoil(*g.bank->questions.questions[0]);  // id 100, never dealt: picked first
        g.t.prefs->SetInt("quest101", 3);           // the sound one, seen before
        // Must exist before Start(), since the replacement is logged while the first question is
        // dealt.
        game_test::LogLines log;
        g.Start(tc.mode);
        g.t.RunFrames(2);
        EXPECT_EQ(g.Reports().size(), 1u) << "the broken record is reported once";
        EXPECT_EQ(g.logic->curQuestId, 101);
        EXPECT_TRUE(g.logic->answerNow);
        EXPECT_GE(g.logic->correctAnswer, 1);
        EXPECT_TRUE(log.Has({"question 100 cannot be answered; question 101 is dealt"}));
        g.AnswerRight();
        // Enough for the check and the next deal. The right answer being accepted shows that the
        // position belongs to question 101 and was not left over from the broken record.
        g.t.Advance(8);
        EXPECT_EQ(g.logic->passedQuestion, 1) << "and it is answered right";
    }
}

TEST(GameLogicDealing, AnEmptyDifficultyEndsTheGameCleanly) {
    struct Case {
        const char* mode;
        // The difficulty removed from the bank. In these modes question n asks for difficulty n,
        // so this is also the number of the question that can't be dealt.
        int missing;
        const char* comment;
        // The sum reached is paid in full, as if the money had been taken: two right answers in
        // classic give 1000, where a wrong answer would give 0.
        int32_t prize;
    } cases[] = {
        {"classic", 3, "[DEBUG] Quest is null! questionNo = 3", 1000},
        {"original", 1, "[DEBUG] Quest is null! questionNo = 1", 0},
        {"time", 6, "[DEBUG] Quest is null! questionNo = 6", 5000},
        {"daily", 1, "[DEBUG] No dailyQuest! questionNo = 1", 0},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.comment);
        GameScene g;
        game_test::LogLines log;
        auto& all = g.bank->questions.questions;
        std::erase_if(all, [&](const auto& q) { return q->d == tc.missing; });
        g.Start(tc.mode);
        // Passes the questions before the gap. For a missing difficulty 1 this is 0, and the game
        // stops at its first deal.
        g.PassQuestions(tc.missing - 1);
        g.t.RunFrames(2);
        EXPECT_EQ(g.Reports(), std::vector<std::string>{tc.comment});
        EXPECT_TRUE(
            log.Has({"[GameLogic]", "difficulty " + std::to_string(tc.missing), "edition EN"}));
        EXPECT_FALSE(g.logic->answerNow);
        EXPECT_FALSE(g.logic->timerRoutine.Running());
        EXPECT_TRUE(g.ui->endButtons.endButtonsShown);
        // A video could not help here, because continuing needs another question of the same
        // difficulty.
        EXPECT_FALSE(g.ui->endButtons.continueOfferShown);
        // Nothing more happens by itself, and the player can leave.
        g.t.Advance(70);
        // 70 seconds are longer than a question lasts, so a timer left running would have ended
        // something by now.
        EXPECT_FALSE(g.ui->result.shown);
        g.ui->HideEndGameButton();
        EXPECT_TRUE(g.ui->result.shown);
        EXPECT_EQ(g.ui->result.money, tc.prize);
        g.ui->GoMenu();
        EXPECT_FALSE(g.ui->gameWindowShown);
    }
}

TEST(GameLogicDealing, ANewGameResetsTheGameAndQuestionSixteenIsNeverDealt) {
    GameScene g;
    g.Start("classic");
    // The calls up to TakeMoney() change the fields checked below, so that a reset which misses
    // one is noticed.
    g.logic->UseHintFiftyFifty();
    g.PassQuestions(2);
    g.logic->SecondChance();
    g.logic->TakeMoney();
    g.t.Advance(2.5);
    g.logic->NewGameNonDaily();
    EXPECT_EQ(g.logic->questionNo, 1);
    EXPECT_EQ(g.logic->passedQuestion, 0);
    EXPECT_EQ(g.logic->curMoney, 0);
    EXPECT_EQ(g.logic->savedMoney, 0);
    EXPECT_FALSE(g.logic->tookMoney);
    EXPECT_FALSE(g.logic->secondChance);
    EXPECT_EQ(g.logic->usedFiftyHint + g.logic->usedChanceHint, 0);
    EXPECT_TRUE(g.ui->IsSlotUsable(GameUI::Slot::Fifty));
    EXPECT_FALSE(g.ui->result.shown);
    EXPECT_TRUE(g.logic->answerNow);

    const int32_t id = g.logic->curQuestId;
    // One past the last question of classic. The deal must leave the current question untouched,
    // which the unchanged id shows.
    g.logic->questionNo = 16;
    g.logic->ChooseQuestion();
    EXPECT_EQ(g.logic->curQuestId, id);
}

// Each lifeline of a finished game is free again in the next one: its counter is back to
// 0 and its button applies it at once instead of asking for a video.
TEST(GameLogicDealing, ANewGameGivesEveryLifelineItsFreeUseBack) {
    struct Case {
        const char* name;
        // The button's method and the counter it raises are kept as member pointers, so one loop
        // body serves all four lifelines.
        void (GameLogic::*press)();
        int32_t GameLogic::*used;
    } cases[] = {
        {"fifty", &GameLogic::UseHintFiftyFifty, &GameLogic::usedFiftyHint},
        {"zal", &GameLogic::UseHintZal, &GameLogic::usedZalHint},
        {"call", &GameLogic::UseHintCall, &GameLogic::usedCallHint},
        {"chance", &GameLogic::UseHintSecondChance, &GameLogic::usedChanceHint},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        GameScene g;
        g.Start("classic");
        (g.logic->*tc.press)();
        ASSERT_EQ(g.logic->*tc.used, 1);
        g.logic->TakeMoney();
        g.t.Advance(2.5);
        g.logic->NewGameNonDaily();
        EXPECT_EQ(g.logic->*tc.used, 0);
        // Kept to prove that the second press opens no video: the lifeline must be free again, not
        // merely available.
        const size_t shows = g.t.adNetwork->Shows().size();
        (g.logic->*tc.press)();
        EXPECT_EQ(g.logic->*tc.used, 1);
        EXPECT_EQ(g.t.adNetwork->Shows().size(), shows);
        g.t.RunFrames(2);
        // Finds the slot from the name: f is fifty, z is zal, and of the two names starting with
        // c, call has an a in second place and chance does not. A new case needs a name that fits
        // this test.
        const auto& slot = g.ui->lifelines[size_t(tc.name[0] == 'f'   ? GameUI::Slot::Fifty
                                                  : tc.name[0] == 'z' ? GameUI::Slot::Zal
                                                  : tc.name[1] == 'a' ? GameUI::Slot::Call
                                                                      : GameUI::Slot::Chance)];
        EXPECT_TRUE(slot.usedMark);
        EXPECT_FALSE(slot.videoIcon);
    }
}

TEST(GameLogicDealing, TwoTapsOnContinueDealOneQuestion) {
    GameScene g;
    g.t.prefs->SetInt("progressAnimation", 1);
    g.Start("classic");
    g.AnswerRight();
    g.t.Advance(3.0);
    EXPECT_TRUE(g.ui->ladder.progressShown);
    // While the ladder is up the number stays at the question just answered; ContinueGame() is
    // what moves it on.
    EXPECT_EQ(g.logic->questionNo, 1);
    g.ui->ContinueGame();
    g.ui->ContinueGame();
    // A second tap that counted would give 3 and skip a question the player never saw.
    EXPECT_EQ(g.logic->questionNo, 2);
    EXPECT_FALSE(g.ui->ladder.progressShown);
    EXPECT_EQ(g.logic->curMoney, 500);
}

TEST(GameLogicDealing, TheConfirmationPopupHoldsTheAnswerUntilConfirmed) {
    GameScene g;
    g.t.prefs->SetInt("insurance", 1);
    g.Start("classic");
    g.AnswerWrong();
    EXPECT_TRUE(g.ui->insurancePopupShown);
    EXPECT_TRUE(g.logic->answerNow);
    // The tap alone starts no check, so closing the popup leaves the question as it was and the
    // answers can be tapped again.
    EXPECT_FALSE(g.logic->checkAnswerRoutine.Running());
    g.ui->InsuranceClosed();
    EXPECT_TRUE(g.ui->topButtonsUsable);
    for (const auto& a : g.ui->answers) EXPECT_TRUE(a.interactable);

    g.AnswerRight();
    // The argument is not the number of the answer: the shuffle never leaves the right one in
    // place 1, and still the tapped answer is judged right. The second call stands for a double
    // tap and must not judge the answer twice.
    g.logic->AgreedAnswer(1);
    g.logic->AgreedAnswer(1);
    EXPECT_FALSE(g.ui->insurancePopupShown);
    g.t.Advance(3.0);
    EXPECT_EQ(g.logic->passedQuestion, 1);
    EXPECT_EQ(g.logic->questionNo, 2);
}

TEST(GameLogicDealing, TheRightSoundForEveryRung) {
    struct Case {
        const char* mode;
        int rungs;
        // Rungs whose sum is guaranteed from then on. They are tested first when the expected
        // sound is chosen, then the last rung, and the rest get the plain sound.
        std::vector<int> safe;
    } cases[] = {{"classic", 15, {5, 10}}, {"original", 12, {2, 7}}};
    for (const auto& tc : cases) {
        GameScene g;
        g.Start(tc.mode);
        for (int k = 1; k <= tc.rungs; ++k) {
            // Emptied for each rung, so the count covers one answer and not the game so far.
            g.sound->calls.clear();
            g.PassQuestions(1);
            const bool safe = std::find(tc.safe.begin(), tc.safe.end(), k) != tc.safe.end();
            const char* expected = safe            ? "PlaySafeMoney"
                                   : k == tc.rungs ? "PlayFinalWin"
                                                   : "PlayRight";
            EXPECT_EQ(g.sound->Count(expected), 1) << tc.mode << " rung " << k;
        }
        EXPECT_TRUE(g.ui->result.shown);
    }
}

// --- continuing, rewarded videos ---

TEST(GameLogicContinue, AGameIsContinuedByVideoOnlyOnce) {
    GameScene g;
    g.Start("classic");
    g.PassQuestions(2);
    // Kept to show that the continued game asks a different question.
    const int32_t lost = g.logic->curQuestId;
    g.AnswerWrong();
    g.t.Advance(3.0);
    ASSERT_TRUE(g.ui->endButtons.continueOfferShown);
    // The end buttons come some seconds after the offer, which stays usable meanwhile.
    g.t.Advance(3.0);
    EXPECT_TRUE(g.ui->endButtons.endButtonsShown);

    g.logic->UseRewardedVideoToContinue();
    ASSERT_TRUE(g.ads->forContinueGame);
    EXPECT_FALSE(g.ui->endButtons.continueOfferShown);
    ASSERT_TRUE(g.t.adNetwork->FinishShow());
    g.t.RunFrames(2);
    EXPECT_TRUE(g.logic->usedVideoAdHint);
    EXPECT_FALSE(g.ui->endButtons.endButtonsShown);
    EXPECT_TRUE(g.logic->answerNow);
    // The continued game repeats the rung with a new question: still number 3, with the 1000 from
    // two right answers kept.
    EXPECT_EQ(g.logic->questionNo, 3);
    EXPECT_EQ(g.logic->curMoney, 1000);
    EXPECT_NE(g.logic->curQuestId, lost);
    // The replacement is marked as seen, like a question dealt the normal way.
    EXPECT_EQ(g.t.prefs->GetInt("quest" + std::to_string(g.logic->curQuestId), 0), 1);

    g.t.Advance(1.0);  // the next video loads
    // With a video ready, the missing offer below can only come from the continue already used.
    ASSERT_TRUE(g.ads->CanShowRewardedAd());
    g.AnswerWrong();
    g.t.Advance(3.0);
    EXPECT_FALSE(g.ui->endButtons.continueOfferShown);
    EXPECT_TRUE(g.ui->endButtons.endButtonsShown);
    const size_t shows = g.t.adNetwork->Shows().size();
    // Called past the hidden button, so the logic must refuse by itself and show no advertisement.
    g.logic->UseRewardedVideoToContinue();
    EXPECT_EQ(g.t.adNetwork->Shows().size(), shows);
    g.ui->HideEndGameButton();
    // Two right answers lie below the first safe sum in classic, so the second loss pays nothing.
    EXPECT_EQ(g.ui->result.money, 0);
}

TEST(GameLogicContinue, RewardFlagsAreServedOnTheNextFrameInTheirOrder) {
    GameScene g;
    g.Start("classic");
    g.sound->calls.clear();
    // Set in the reverse of the order in which they must be served, so the result can't come from
    // the order of setting. Continuing goes first because it deals the question that the lifelines
    // are then applied to.
    for (bool* flag : {&g.logic->forFreezeHint, &g.logic->forReplaceHint, &g.logic->forChanceHint,
                       &g.logic->forCallHint, &g.logic->forZalHint, &g.logic->forFiftyHint,
                       &g.logic->shouldContinueGame})
        *flag = true;
    g.t.RunFrames(1);
    // The last three rewards share one sound, so the list proves their number and not their order
    // among themselves.
    const std::vector<std::string> expected = {"PlayNewQuestSound(1)",
                                               "PlayQuestionTick(1,false,false)",
                                               "PlayHint50x50",
                                               "PlayHintZal",
                                               "PlayHintCall",
                                               "PlayHint",
                                               "PlayHint",
                                               "PlayHint"};
    EXPECT_EQ(std::vector<std::string>(g.sound->calls.begin(), g.sound->calls.end()), expected);
    EXPECT_TRUE(g.logic->usedVideoAdHint);
    EXPECT_EQ(g.logic->usedFiftyHint, 1);
    EXPECT_EQ(g.logic->usedZalHint, 1);
    EXPECT_EQ(g.logic->usedCallHint, 1);
    // Chance, replace and freeze count their uses in the same field, hence 3.
    EXPECT_EQ(g.logic->usedChanceHint, 3);
    nlohmann::json state;
    g.logic->WriteState(state);
    for (const char* flag : {"shouldContinueGame", "forFiftyHint", "forZalHint", "forCallHint",
                             "forChanceHint", "forReplaceHint", "forFreezeHint"})
        EXPECT_FALSE(state[flag].get<bool>()) << flag;

    // A lifeline reward with no question awaiting its answer is dropped.
    g.AnswerRight();
    // AnswerRight() has closed the question, so the flag is cleared without using the lifeline.
    // Left set, it would fire on the next question.
    g.logic->forFiftyHint = true;
    g.t.RunFrames(1);
    EXPECT_FALSE(g.logic->forFiftyHint);
    EXPECT_EQ(g.logic->usedFiftyHint, 1);
}

// --- question feedback, duel side, console ---

TEST(GameLogicFeedback, LikesAndBadQuestionReports) {
    GameScene g;
    g.Start("classic");
    g.logic->LikeQuestion(1);
    EXPECT_EQ(g.ui->endButtons.likeChoice, 1);
    EXPECT_FALSE(g.ui->endButtons.likeButtonsUsable);

    g.ui->ShowBadQuestionAlert(true);
    // An empty comment is not sent, and the popup stays open so the player can write one.
    g.logic->SendBadQuestion();
    g.t.RunFrames(2);
    EXPECT_TRUE(g.Reports().empty());
    EXPECT_TRUE(g.ui->badQuestion.shown);
    // The & checks the form encoding: unescaped, it would cut the comment in two.
    g.ui->badQuestion.commentField = "answer B & C are the same";
    g.logic->SendBadQuestion();
    g.t.RunFrames(2);
    EXPECT_EQ(g.Reports(), std::vector<std::string>{"answer B & C are the same"});
    const auto form =
        testing::FakeHttp::ParseForm(g.t.http->RequestsTo(game_test::kReportUrl)[0]->body);
    bool id = false;
    // The report must name the question on screen, or the comment could not be matched to a
    // record.
    for (const auto& [k, v] : form)
        id = id || (k == "questionId" && v == std::to_string(g.logic->curQuestId));
    EXPECT_TRUE(id);
    EXPECT_FALSE(g.ui->badQuestion.shown);
}

TEST(GameLogicDuel, WhatTheDuelCallsAndReads) {
    GameScene g;
    SpyDuel duel;
    g.logic->mpLogic = &duel;
    g.logic->SetGameMode("");
    duel.hasInternet = false;
    g.logic->NewGame(true);
    EXPECT_TRUE(g.logic->multiplayer);
    EXPECT_EQ(g.logic->questionNo, 1);
    // A duel's new game deals nothing; ChooseQuestion() is a separate call.
    EXPECT_FALSE(g.logic->currentQuestion);
    EXPECT_EQ(g.ui->chanceButtonActions, std::vector<std::string>{"GameLogic.UseHintEye"});
    EXPECT_EQ(g.ui->chanceButtonSprite, "eyeSprite");
    // A duel uses the ladder of 12 questions, where rung 7 secures 40000, and not the 15 of
    // classic.
    EXPECT_EQ(g.logic->GetMoneyForQuestion(4), 5000);
    EXPECT_EQ(g.logic->GetSafeMoneyForQuestion(7), 40000);

    // Offline, the question is loaded and its display queued; the timer runs all the same.
    g.logic->ChooseQuestion();
    ASSERT_TRUE(g.logic->currentQuestion);
    // The id goes to the duel even offline.
    EXPECT_EQ(duel.lastSentQuestionId, g.logic->currentQuestion->id);
    EXPECT_EQ(duel.lastSentDifficulty, 1);
    EXPECT_EQ(duel.offlineQueue, std::vector<std::string>{"DisplayQuestion"});
    EXPECT_FALSE(g.logic->answerNow);
    EXPECT_TRUE(g.logic->timerRoutine.Running());
    // Stands in for the duel running its queue. Until then the question is loaded but can't be
    // answered, although its time is already running.
    g.logic->DisplayQuestion();
    EXPECT_TRUE(g.logic->answerNow);
    EXPECT_EQ(g.ui->questionNoText, "1 / 12");

    // An answer only marks the player as answered; the timer keeps running.
    g.AnswerRight();
    EXPECT_TRUE(duel.playerAnswered);
    EXPECT_TRUE(g.logic->timerRoutine.Running());
    EXPECT_FALSE(g.logic->checkAnswerRoutine.Running());
    g.logic->StartTickToCheckAnswers(false);
    // The judging is delayed by less than half a second and then goes to the duel once.
    g.t.Advance(0.5);
    EXPECT_EQ(duel.checkAnswersCalls, 1);
    EXPECT_EQ(g.logic->passedQuestion, 0);  // offline: the duel judges

    g.logic->HintEye(3, 42);
    // There is no fifth answer: the call must be ignored and leave the avatar on answer 3 in
    // place.
    g.logic->HintEye(5, 7);
    EXPECT_EQ(g.ui->answers[2].avatarId, 42);

    g.logic->GetQuestionById(201);
    EXPECT_EQ(g.logic->curQuestId, 201);
    EXPECT_EQ(g.logic->questStr, "Q201");

    g.logic->ShowEndGame(true);
    // A duel gets no continue offer, even with true passed in.
    EXPECT_FALSE(g.ui->endButtons.continueOfferShown);

    duel.playerSafeMoney = 3500;
    g.logic->ShowTakeMoneyAlert();
    // In a duel the sum comes from the duel's own safe money, not from the ladder.
    EXPECT_EQ(g.ui->takeMoney.amount, 3500);
    g.logic->TakeMoney();
    EXPECT_TRUE(duel.giveOnlySafeMoney);
    EXPECT_EQ(duel.quitMpCalls, 1);
    EXPECT_EQ(duel.lastWhowWon, 1);
    EXPECT_FALSE(g.logic->answerNow);

    // An empty difficulty in a duel ends the duel rather than the app.
    std::erase_if(g.bank->questions.questions, [](const auto& q) { return q->d == 2; });
    g.logic->questionNo = 2;
    g.logic->ChooseQuestion();
    EXPECT_EQ(duel.quitMpCalls, 2);
    // Differs from the 1 passed when the money was taken, so the duel can tell the two exits
    // apart.
    EXPECT_EQ(duel.lastWhowWon, 2);
}

TEST(GameLogicConsole, StateHasTheFieldsByName) {
    GameScene g;
    g.Start("time");
    g.PassQuestions(2);
    nlohmann::json state;
    g.logic->WriteState(state);
    // The keys are plain text, so renaming a field in WriteState() breaks whatever looks it up by
    // name.
    EXPECT_EQ(state["questionNo"], 3);
    EXPECT_EQ(state["passedQuestion"], 2);
    EXPECT_EQ(state["curMoney"], 1000);
    EXPECT_EQ(state["gameMode"], "time");
    EXPECT_EQ(state["multiplayer"], false);
    // 58.4 seconds are left, and the last tick, one second after the deal, wrote 58.
    EXPECT_EQ(state["timeLeftToAnswer"], 58);  // dealt 1.6 s ago
    EXPECT_EQ(state["answerNow"], true);
    EXPECT_EQ(state["currentQuestion"]["id"], g.logic->curQuestId);
    EXPECT_EQ(state["correctAnswer"], g.logic->correctAnswer);
    EXPECT_EQ(state["timerRoutine"], true);
    EXPECT_EQ(state["tillNextVideo"], 2);
}

}  // namespace
