#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duel/DuelFixture.h"
#include "progression/GameStats.h"

namespace {

using duel_test::DuelScene;
using duel_test::Side;

constexpr int64_t kAllTwelve = 2'028'500;  // 500 + 1,000 + ... + 1,000,000

struct Step {
    int questions;
    Side bot;
    Side player;
};

struct Ending {
    const char* name;
    std::vector<Step> steps;
    // After the steps: take the money (at the question on screen) or lose the connection.
    enum class Then { Nothing, TakeMoney, CancelReconnect } then = Then::Nothing;
    int winner;
    const char* causeKey;  // nullptr: no cause
    int64_t prize;
    bool won;
    bool lastRight;
};

// Every way a match ends, with the winner, the cause, the prize and what is recorded.
TEST(DuelRules, EveryEndingHasItsWinnerCausePrizeAndRecord) {
    const std::vector<Ending> endings = {
        {"all twelve, equal money: a draw",
         {{12, Side::Right, Side::Right}},
         Ending::Then::Nothing,
         2,
         nullptr,
         kAllTwelve,
         false,
         true},
        {"all twelve, the bot missed one",
         {{1, Side::Wrong, Side::Right}, {11, Side::Right, Side::Right}},
         Ending::Then::Nothing,
         0,
         nullptr,
         kAllTwelve,
         true,
         true},
        {"all twelve, the player missed the last",
         {{11, Side::Right, Side::Right}, {1, Side::Right, Side::Wrong}},
         Ending::Then::Nothing,
         1,
         nullptr,
         1'028'500,
         false,
         false},
        {"the player's third wrong answer",
         {{3, Side::Right, Side::Wrong}},
         Ending::Then::Nothing,
         1,
         "noMoreLives",
         0,
         false,
         false},
        {"three wrong after a safe haven",
         {{3, Side::Right, Side::Right}, {3, Side::Right, Side::Wrong}},
         Ending::Then::Nothing,
         1,
         "noMoreLives",
         3'500,
         false,
         false},
        {"the bot's third wrong answer",
         {{3, Side::Wrong, Side::Right}},
         Ending::Then::Nothing,
         0,
         "opponentLeft",
         1'500,
         true,
         false},
        {"the bot never answers",
         {{3, Side::None, Side::Right}},
         Ending::Then::Nothing,
         0,
         "opponentLeft",
         1'500,
         true,
         false},
        {"both out on the same question: the bot's ending stands",
         {{3, Side::Wrong, Side::Wrong}},
         Ending::Then::Nothing,
         0,
         "opponentLeft",
         0,
         true,
         false},
        {"taking the money at question 9",
         {{8, Side::Right, Side::Right}},
         Ending::Then::TakeMoney,
         1,
         nullptr,
         153'500,
         false,
         false},
        {"a disconnect at question 5",
         {{4, Side::Right, Side::Right}},
         Ending::Then::CancelReconnect,
         1,
         "disconnected",
         3'500,
         false,
         false},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        DuelScene d;
        d.g.t.securePrefs->SetString("newHighscore", "1000");
        d.Begin();
        d.NoDeparture();
        for (const Step& s : e.steps) d.PlayAll(s.questions, s.bot, s.player);
        if (e.then == Ending::Then::TakeMoney) {
            d.logic.ShowTakeMoneyAlert();
            d.logic.TakeMoney();
        } else if (e.then == Ending::Then::CancelReconnect) {
            d.mp.CancelReconnect();
        }
        d.g.t.Advance(0.5);
        ASSERT_FALSE(d.mp.MatchRunning())
            << d.mp.mpStatus << " q" << d.logic.questionNo << " " << d.mp.playerLives << " "
            << d.mp.firstBot->livesLeft << " " << d.mp.hasInternet;
        EXPECT_EQ(d.mp.mpStatus, "");
        const std::string cause = e.causeKey ? d.Text(e.causeKey) : "";
        EXPECT_EQ(d.screen.Named("ShowResultScreen"),
                  std::vector<std::string>{"ShowResultScreen(" + std::to_string(e.winner) + "," +
                                           cause + "," + std::to_string(e.prize) + "," +
                                           (e.lastRight ? "true" : "false") + ")"});
        EXPECT_EQ(d.Secure("newHighscore"), std::to_string(1000 + e.prize));
        EXPECT_EQ(d.Secure("newPlayerMoney"), std::to_string(e.prize));
        EXPECT_EQ(d.g.stats->numberOfMultiplayerPlayed, 1);
        EXPECT_EQ(d.g.stats->numberOfMultiplayerWon, e.won ? 1 : 0);
        EXPECT_EQ(d.g.t.securePrefs->GetInt("looseStreak", -1), e.won ? 0 : 1);
        // Nothing of the match goes on after its end.
        EXPECT_FALSE(d.logic.timerRoutine.Running());
        EXPECT_FALSE(d.mp.botThinkingEnumRunning());
        EXPECT_FALSE(d.mp.loadNewQuestEnumRunning());
        const int questionAtEnd = d.logic.questionNo;
        d.g.t.Advance(40);
        EXPECT_EQ(d.logic.questionNo, questionAtEnd);
        EXPECT_EQ(d.g.stats->numberOfMultiplayerPlayed, 1);
    }
}

// Lives go 2, 1, 0 and only the third wrong answer ends the match; money is summed per
// question, and the safe money becomes the running total only on a right answer to question
// 3, 8 or 12: a miss at question 3 leaves it at 0 until question 8 is answered right.
TEST(DuelRules, LivesMoneyAndSafeMoneyFollowEachQuestion) {
    struct Row {
        Side player;
        int lives;
        int32_t money;
        int32_t safe;
    };
    const std::vector<std::vector<Row>> matches = {
        {{Side::Right, 2, 500, 0}, {Side::Right, 2, 1'500, 0}, {Side::Right, 2, 3'500, 3'500}},
        {{Side::Right, 2, 500, 0},
         {Side::Right, 2, 1'500, 0},
         {Side::Wrong, 1, 1'500, 0},
         {Side::Right, 1, 6'500, 0},
         {Side::Right, 1, 16'500, 0},
         {Side::Right, 1, 36'500, 0},
         {Side::Right, 1, 76'500, 0},
         {Side::Right, 1, 151'500, 151'500},
         {Side::Wrong, 0, 151'500, 151'500}},
    };
    for (const auto& rows : matches) {
        DuelScene d;
        d.Begin();
        d.NoDeparture();
        int q = 1;
        for (const Row& r : rows) {
            SCOPED_TRACE("question " + std::to_string(q++));
            d.Play(Side::Right, r.player);
            EXPECT_EQ(d.mp.playerLives, r.lives);
            EXPECT_EQ(d.mp.playerWonMoney, r.money);
            EXPECT_EQ(d.mp.playerSafeMoney, r.safe);
            EXPECT_TRUE(d.mp.MatchRunning());
            if (r.player == Side::Right)
                EXPECT_EQ(d.screen.Named("GivePlayerMoney").back(),
                          "GivePlayerMoney(" + std::to_string(r.money) + ")");
        }
        // The bot answered every question right.
        int64_t botMoney = 0;
        for (int k = 1; k < q; ++k) botMoney += d.logic.GetMoneyForQuestion(k);
        EXPECT_EQ(d.mp.firstBot->moneyWon, botMoney);
        EXPECT_EQ(d.mp.firstBot->livesLeft, 2);
    }
}

// The bot's planned departure ends the match when the bot would act on that question,
// whatever it planned to do there; the player wins what the match had paid so far.
TEST(DuelRules, APlannedDepartureEndsTheMatchWhenTheBotActs) {
    DuelScene d;
    d.Begin();
    d.mp.shouldQuit = true;
    d.mp.questWhenQuit = 7;
    d.PlayAll(6, Side::Right, Side::Right);
    ASSERT_EQ(d.logic.questionNo, 7);
    EXPECT_TRUE(d.mp.botThinkingEnumRunning());
    d.g.t.Advance(12);
    EXPECT_FALSE(d.mp.MatchRunning());
    EXPECT_EQ(
        d.screen.Named("ShowResultScreen"),
        std::vector<std::string>{"ShowResultScreen(0," + d.Text("opponentLeft") + ",38500,false)"});
    EXPECT_EQ(d.g.stats->numberOfMultiplayerWon, 1);
}

// The player's eye shows the bot's avatar on the bot's answer once the bot has answered;
// the bot's eye copies the player a second after the player answered, or guesses with two
// seconds or less left.
TEST(DuelRules, TheEyeOnBothSides) {
    {
        DuelScene d;
        d.Begin();
        d.NoDeparture();
        d.logic.UseHintEye();
        EXPECT_TRUE(d.mp.playerIsWaitingForPlayerToAnswer);
        d.BotAnswers(Side::Wrong);
        d.g.t.Advance(1.0);
        const int shown = d.mp.botAnswer;
        EXPECT_EQ(d.g.ui->answers[size_t(shown - 1)].avatarId, d.mp.firstBot->avatarId);
    }
    {
        DuelScene d;
        d.Begin();
        d.NoDeparture();
        d.mp.StopBotThinking();
        d.mp.BotWaitForPlayersAnswer();
        d.g.t.Advance(3.0);
        EXPECT_FALSE(d.mp.botAnswered);
        const int mine = d.Answer(Side::Wrong);
        d.logic.ChooseAnswer(mine);
        d.g.t.Advance(1.0);
        EXPECT_TRUE(d.mp.botAnswerEnumRunning());
        EXPECT_FALSE(d.mp.botAnswered);
        d.g.t.Advance(1.0);
        EXPECT_TRUE(d.mp.botAnswered);
        EXPECT_EQ(d.mp.botAnswer, mine);
    }
    {
        DuelScene d;
        d.Begin();
        d.NoDeparture();
        d.mp.StopBotThinking();
        d.mp.BotWaitForPlayersAnswer();
        d.g.t.Advance(26.5);
        EXPECT_FALSE(d.mp.botAnswered);
        EXPECT_GT(d.logic.timeLeftToAnswer, 2);
        d.g.t.Advance(1.0);
        EXPECT_LE(d.logic.timeLeftToAnswer, 2);
        EXPECT_TRUE(d.mp.botAnswered);
        EXPECT_GE(d.mp.botAnswer, 1);
        EXPECT_LE(d.mp.botAnswer, 4);
    }
}

// No connection when DUEL is tapped: the search is cancelled at once and nothing starts;
// a connection that comes back before the search's fifteenth retry still starts the match.
TEST(DuelRules, TheSearchNeedsAConnection) {
    {
        DuelScene d;
        d.SetOnline(false);
        d.mp.StartMP();
        EXPECT_EQ(d.mp.mpStatus, "");
        EXPECT_FALSE(d.mp.findOpponentEnumRunning());
        d.g.t.Advance(30);
        EXPECT_FALSE(d.mp.MatchRunning());
        EXPECT_EQ(d.screen.Named("ShowSearchingOpponents").size(), 0u);
    }
    for (const double down : {12.0, 30.0}) {
        SCOPED_TRACE(down);
        DuelScene d;
        d.mp.StartMP();
        EXPECT_EQ(d.mp.mpStatus, "searching opponents");
        d.SetOnline(false);
        d.g.t.Advance(down);
        d.SetOnline(true);
        d.g.t.Advance(2);
        // 4 to 10 s of search, then 15 tests a second apart: 30 s offline is past all of them.
        EXPECT_EQ(d.mp.MatchRunning(), down < 19);
        EXPECT_EQ(d.mp.mpStatus.empty(), down >= 19);
        // A search that gave up says why.
        EXPECT_EQ(d.screen.Named("ShowNoInternet").size(), down >= 19 ? 1u : 0u);
    }
}

}  // namespace
