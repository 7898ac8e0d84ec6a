#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "duel/DuelFixture.h"
#include "host/random.h"
#include "progression/GameStats.h"

namespace {

using duel_test::DuelScene;
using duel_test::Side;
using Plan = MultiplayerLogic::BotPlan;

// What the bot does about one question, as one of seven outcomes: let the clock run out,
// one of the four lifelines, a random answer or the right answer.
int Outcome(const MultiplayerLogic::BotChoice& c) {
    switch (c.plan) {
        case Plan::RunOut:
            return 0;
        case Plan::Lifeline:
            return 1 + c.lifeline;
        case Plan::Random:
            return 5;
        case Plan::Right:
            return 6;
    }
    return -1;
}

// Pearson's statistic of observed counts against expected shares (cells expected empty must
// stay empty), and the 0.1 % critical values by degrees of freedom.
double ChiSquare(const std::array<int, 7>& observed, const std::array<double, 7>& shares, int n,
                 int& freedom) {
    double chi = 0;
    freedom = -1;
    for (size_t i = 0; i < observed.size(); ++i) {
        if (shares[i] == 0) {
            EXPECT_EQ(observed[i], 0) << "outcome " << i << " was never due";
            continue;
        }
        const double expected = shares[i] * n;
        chi += (observed[i] - expected) * (observed[i] - expected) / expected;
        ++freedom;
    }
    return chi;
}

constexpr double kCritical[] = {0, 10.83, 13.82, 16.27, 18.47, 20.52, 22.46};

// The bot's choices follow its thinking table: per difficulty the chance of reaching for a
// lifeline (raised by 50 for a bot that plays to lose), 2 % of letting the clock run out, a
// lifeline drawn evenly among those left, and one answer in ten at random otherwise.
TEST(Bot, ChoicesFollowTheThinkingTable) {
    struct Case {
        const char* name;
        int difficulty;
        bool loser;
        bool lifelinesLeft;
        // run out, fifty, audience, call, eye, random, right
        std::array<double, 7> shares;
    };
    const double l1 = 0.07 / 4, l4 = 0.23 / 4, l10 = 0.98 / 4, loser1 = 0.57 / 4;
    const std::vector<Case> cases = {
        {"difficulty 1", 1, false, true, {0.02, l1, l1, l1, l1, 0.091, 0.819}},
        {"difficulty 4", 4, false, true, {0.02, l4, l4, l4, l4, 0.075, 0.675}},
        {"difficulty 10", 10, false, true, {0.02, l10, l10, l10, l10, 0, 0}},
        {"difficulty 10, no lifeline left", 10, false, false, {0.0592, 0, 0, 0, 0, 0.9408, 0}},
        {"difficulty 1, playing to lose",
         1,
         true,
         true,
         {0.02, loser1, loser1, loser1, loser1, 0.041, 0.369}},
        {"difficulty 13 (none in a duel)", 13, false, true, {0.02, 0, 0, 0, 0, 0.098, 0.882}},
    };
    constexpr int kDraws = 20000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::PcgRandom random(20261225);
        BotProfile bot;
        bot.shouldLoose = c.loser;
        bot.hasLifelineFifty = bot.hasLifelineZal = bot.hasLifelineCall = bot.hasLifelineEye =
            c.lifelinesLeft;
        std::array<int, 7> observed{};
        std::map<int, int> seconds;
        for (int i = 0; i < kDraws; ++i) {
            const MultiplayerLogic::BotChoice choice =
                MultiplayerLogic::ChooseBotPlan(c.difficulty, bot, random);
            ++observed[size_t(Outcome(choice))];
            const bool quick = choice.plan == Plan::Lifeline || choice.plan == Plan::Random;
            if (quick) {
                EXPECT_TRUE(choice.seconds == 4 || choice.seconds == 5) << choice.seconds;
            } else if (c.difficulty == 1) {
                EXPECT_TRUE(choice.seconds >= 3 && choice.seconds <= 5) << choice.seconds;
            } else if (c.difficulty == 13) {
                EXPECT_EQ(choice.seconds, 30);
            }
        }
        int freedom = 0;
        const double chi = ChiSquare(observed, c.shares, kDraws, freedom);
        ASSERT_GT(freedom, 0);
        EXPECT_LT(chi, kCritical[freedom])
            << "chi-square " << chi << " with " << freedom << " degrees of freedom";
    }
}

// The bot plays to lose in the player's first two duels; later only after three or more
// duels in a row not won, and then when its coin says so.
TEST(Bot, PlaysToLoseForNewPlayersAndAfterALosingStreak) {
    struct Case {
        int played;
        int streak;  // -1: never stored
        int coin;    // the draw in [0, 1], when one is made
        bool loses;
    };
    const std::vector<Case> cases = {
        {0, -1, 1, true}, {1, 5, 1, true},  {2, -1, 0, false}, {2, 2, 0, false},
        {7, 3, 0, true},  {7, 3, 1, false}, {9, 12, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("played " + std::to_string(c.played) + " streak " + std::to_string(c.streak));
        DuelScene d;
        d.g.stats->numberOfMultiplayerPlayed = c.played;
        if (c.streak >= 0) d.g.t.securePrefs->SetInt("looseStreak", c.streak);
        d.g.t.random->Script({double(c.coin)});
        EXPECT_EQ(d.mp.BotShouldLoose(), c.loses);
    }
}

// The made-up player: "Player" and five digits, a level and avatar by the player's level.
TEST(Bot, CreatedByThePlayersLevel) {
    for (const int64_t xp : {int64_t(25), int64_t(400 * 25 + 1)}) {
        DuelScene d;
        d.g.t.securePrefs->SetString("xp", std::to_string(xp));
        const bool beginner = d.g.stats->GetCurrentLevel() <= 4;
        SCOPED_TRACE(beginner ? "beginner" : "advanced");
        d.g.t.random->Script({42, beginner ? 4.0 : 24.0, beginner ? 9.0 : 50.0});
        d.mp.CreateBot();
        const BotProfile& bot = *d.mp.firstBot;
        EXPECT_EQ(bot.nickname, "Player00042");
        EXPECT_EQ(bot.botLevel, beginner ? 4 : 24);
        EXPECT_EQ(bot.avatarId, beginner ? 9 : 50);
        EXPECT_EQ(bot.livesLeft, 2);
        EXPECT_TRUE(bot.hasLifelineFifty && bot.hasLifelineZal && bot.hasLifelineCall &&
                    bot.hasLifelineEye);
        EXPECT_EQ(
            d.screen.Named("ShowOpponentUI"),
            std::vector<std::string>{"ShowOpponentUI(Player00042," + std::to_string(bot.avatarId) +
                                     "," + std::to_string(bot.botLevel) + ")"});
        // The bounds themselves, over many draws.
        d.g.t.random->ClearScript();
        for (int i = 0; i < 300; ++i) {
            d.mp.CreateBot();
            EXPECT_EQ(bot.nickname.size(), 11u);
            EXPECT_GE(bot.botLevel, beginner ? 1 : 5);
            EXPECT_LE(bot.botLevel, beginner ? 4 : 24);
            EXPECT_GE(bot.avatarId, 1);
            EXPECT_LE(bot.avatarId, beginner ? 9 : 50);
        }
    }
}

// A wrong answer is one of the three others, by its table; a random answer helped by the
// fifty-fifty is right on a 0 and otherwise a wrong one.
TEST(Bot, WrongAndHelpedRandomAnswers) {
    const int table[4][3] = {{2, 3, 4}, {1, 3, 4}, {2, 1, 4}, {2, 3, 1}};
    DuelScene d;
    d.Begin();
    d.NoDeparture();
    d.mp.StopBotThinking();
    for (int right = 1; right <= 4; ++right) {
        d.logic.correctAnswer = right;
        for (int k = 0; k < 3; ++k) {
            d.g.t.random->Script({double(k)});
            d.mp.BotGiveWrongAnswer();
            EXPECT_EQ(d.mp.botAnswer, table[right - 1][k]) << right << " " << k;
            EXPECT_EQ(d.mp.mpStatus, "bot answered");
        }
        d.g.t.random->Script({0});
        d.mp.BotGiveRandomAnswer(true);
        EXPECT_EQ(d.mp.botAnswer, right);
        // A draw of the right answer is drawn again.
        d.g.t.random->Script({1, double(right), double(right % 4 + 1)});
        d.mp.BotGiveRandomAnswer(true);
        EXPECT_EQ(d.mp.botAnswer, right % 4 + 1);
    }
}

// A bot that lets the clock run out gives no answer: the question is judged when the timer
// ends, and the bot loses a life. After the audience or the call it thinks again and answers
// right, also when it plays to lose.
TEST(Bot, RunsOutTheClockOrAnswersAfterALifeline) {
    {
        DuelScene d;
        d.Begin();
        d.NoDeparture();
        d.mp.StopBotThinking();
        // Seconds 3, then the roll 0 of [0, 100): the clock runs out.
        d.g.t.random->Script({3, 0});
        d.mp.StartBotAnswer(1);
        d.logic.ChooseAnswer(d.Answer(Side::Right));
        d.g.t.Advance(10);
        EXPECT_FALSE(d.mp.botAnswered);
        EXPECT_FALSE(d.mp.botThinkingEnumRunning());
        d.g.t.Advance(25);
        EXPECT_EQ(d.mp.firstBot->livesLeft, 1);
        EXPECT_EQ(d.logic.questionNo, 2);
    }
    {
        DuelScene d;
        d.Begin();
        d.NoDeparture();
        d.mp.StopBotThinking();
        d.mp.firstBot->shouldLoose = true;
        // Seconds, the roll 30 (below 59: a lifeline), the second of four (audience), 4 s.
        d.g.t.random->Script({3, 30, 1, 4});
        d.mp.StartBotAnswer(1);
        EXPECT_TRUE(d.mp.botWillContinueThinking);
        d.g.t.Advance(4.5);
        EXPECT_EQ(d.screen.Named("ShowOpponentUsedLifeline"),
                  std::vector<std::string>{"ShowOpponentUsedLifeline(1)"});
        EXPECT_FALSE(d.mp.firstBot->hasLifelineZal);
        EXPECT_FALSE(d.mp.botAnswered);
        d.g.t.Advance(3);
        EXPECT_TRUE(d.mp.botAnswered);
        EXPECT_EQ(d.mp.botAnswer, d.logic.correctAnswer);
    }
}

}  // namespace
