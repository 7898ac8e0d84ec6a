// The duel bot's statistics: the counting rules and the order of draws on a scripted source,
// the shares of a large seeded run against the odds the table gives, and the real command.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "ToolsTestSupport.h"
#include "platform/testing/ScriptedRandom.h"
#include "support/LogCapture.h"
#include "tools/CheckProbability.h"

namespace {

// Passes every draw to a scripted source and keeps the ranges asked for, so a test sees the
// order and the bounds of the draws as well as their values.
class RangeRecorder : public host::Random {
 public:
    explicit RangeRecorder(testing::ScriptedRandom& inner) : inner_(inner) {}
    int Range(int min, int maxExclusive) override {
        ranges.emplace_back(min, maxExclusive);
        return inner_.Range(min, maxExclusive);
    }
    float Range(float min, float maxInclusive) override {
        ranges.emplace_back(-1, -1);
        return inner_.Range(min, maxInclusive);
    }
    void Seed(uint64_t seed) override { inner_.Seed(seed); }

    std::vector<std::pair<int, int>> ranges;

 private:
    testing::ScriptedRandom& inner_;
};

using Counters = CheckProbability::Counters;

void ExpectCounters(const CheckProbability& check, int d, const Counters& want) {
    const Counters& got = check.At(d);
    EXPECT_EQ(got.giveRightAnswer, want.giveRightAnswer) << "giveRightAnswer" << d;
    EXPECT_EQ(got.giveRandomAnswer, want.giveRandomAnswer) << "giveRandomAnswer" << d;
    EXPECT_EQ(got.usedLifeline, want.usedLifeline) << "usedLifeline" << d;
    EXPECT_EQ(got.noLifeline, want.noLifeline) << "noLifeline" << d;
    EXPECT_EQ(got.waitedForEndOfTimer, want.waitedForEndOfTimer) << "waitedForEndOfTimer" << d;
    EXPECT_EQ(got.quitGame, want.quitGame) << "quitGame" << d;
}

}  // namespace

TEST(CheckProbabilityScripted, EveryBranchCountsAsTheRulesSayAndDepartedBotsDrawNoMore) {
    // Bot 1 stays (a departure draw of 3 is the first that does), walks through every branch
    // and spends its four lifelines on the way; bot 2 answers at difficulty 1 and leaves at 2;
    // bot 3 leaves at difficulty 1 before thinking at all.
    testing::ScriptedRandom scripted;
    scripted.Script({
        3,  2,  2,  0, 1,  // departures: bot 1 stays, bot 2 leaves at 2, bot 3 at 1
        1,  50, 50,        // d1: bot 1 waits (r < 2); bot 2 answers right (r = 50, then 50)
        2,  0,   // d2: r = 2 is past the wait chance: a lifeline, the first of four (50:50)
        8,  2,   // d3: r = 8 < 9: the third of audience, call, eye: the eye
        14, 1,   // d4: r = 14 < 15: the second of audience, call: the call
        20, 9,   // d5: r = 20 is the chance itself, so no lifeline; 9 < 10: at random
        39, 0,   // d6: r = 39 < 40: the last one left, the audience
        44, 3,   // d7: none left; 3 < 4: it waits
        54, 4,   // d8: none left; 4: at random
        75, 10,  // d9: r = 75 is the chance; 10: right
        99, 0,   // d10: r = 99 >= 85; 0: at random
        94, 99,  // d11: none left; 99: at random
        98, 0,   // d12: none left; 0: it waits
    });
    RangeRecorder random(scripted);
    test_support::LogCapture log;
    CheckProbability check(random);
    check.Run(3);

    EXPECT_EQ(scripted.ScriptLeft(), 0u);
    const std::pair<int, int> hundred{0, 100}, leave{1, 13};
    const std::vector<std::pair<int, int>> ranges = {
        hundred, hundred, leave,   hundred, leave,             // departures
        hundred, hundred, hundred,                             // d1
        hundred, {0, 4},  hundred, {0, 3},  hundred, {0, 2},   // d2..d4
        hundred, hundred, hundred, {0, 1},                     // d5, d6
        hundred, hundred, hundred, hundred, hundred, hundred,  // d7..d9
        hundred, hundred, hundred, hundred, hundred, hundred,  // d10..d12
    };
    EXPECT_EQ(random.ranges, ranges);

    ExpectCounters(check, 1, {.giveRightAnswer = 1, .waitedForEndOfTimer = 1, .quitGame = 1});
    ExpectCounters(check, 2, {.giveRandomAnswer = 1, .usedLifeline = 1, .quitGame = 1});
    ExpectCounters(check, 3, {.usedLifeline = 1});
    ExpectCounters(check, 4, {.giveRightAnswer = 1, .usedLifeline = 1});
    ExpectCounters(check, 5, {.giveRandomAnswer = 1});
    ExpectCounters(check, 6, {.giveRightAnswer = 1, .usedLifeline = 1});
    ExpectCounters(check, 7, {.noLifeline = 1, .waitedForEndOfTimer = 1});
    ExpectCounters(check, 8, {.giveRandomAnswer = 1, .noLifeline = 1});
    ExpectCounters(check, 9, {.giveRightAnswer = 1});
    ExpectCounters(check, 10, {.giveRandomAnswer = 1});
    ExpectCounters(check, 11, {.giveRandomAnswer = 1, .noLifeline = 1});
    ExpectCounters(check, 12, {.noLifeline = 1, .waitedForEndOfTimer = 1});

    EXPECT_EQ(log.CountExact(host::LogLevel::Warning, "[CheckProbability] WRONG DIFFICULTY"), 2);
    EXPECT_EQ(log.CountExact(host::LogLevel::Info, "[CheckProbability] Done"), 1);
    const auto lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "[CheckProbability] Done");

    // A second run starts from zero and gives every bot a fresh profile.
    scripted.Script({50, 2, 0});
    for (int d = 2; d <= 12; ++d) scripted.Script({99, 50});
    random.ranges.clear();
    check.Run(1);
    EXPECT_EQ(scripted.ScriptLeft(), 0u);
    EXPECT_EQ(random.ranges[2], std::make_pair(0, 4));  // all four lifelines are back
    ExpectCounters(check, 1, {.giveRandomAnswer = 1, .usedLifeline = 1});
    for (int d = 2; d <= 12; ++d) ExpectCounters(check, d, {.giveRightAnswer = 1});
}

TEST(CheckProbabilityScripted, TheJsonNamesAllSeventyTwoCountersAndTheTableShowsThem) {
    testing::ScriptedRandom scripted;
    scripted.Script({0, 12});  // one bot that leaves at the last difficulty
    for (int d = 1; d <= 11; ++d) scripted.Script({99, 50});
    CheckProbability check(scripted);
    check.Run(1);

    nlohmann::json state = nlohmann::json::object();
    check.WriteState(state);
    EXPECT_EQ(state.size(), 72u);
    for (int d = 1; d <= 12; ++d) {
        const std::string n = std::to_string(d);
        EXPECT_EQ(state.value("giveRightAnswer" + n, -1), d <= 11 ? 1 : 0) << d;
        EXPECT_EQ(state.value("quitGame" + n, -1), d == 12 ? 1 : 0) << d;
        for (const char* name :
             {"giveRandomAnswer", "usedLifeline", "noLifeline", "waitedForEndOfTimer"})
            EXPECT_EQ(state.value(name + n, -1), 0) << name << d;
    }

    const std::string table = check.TableText();
    EXPECT_EQ(table.substr(0, table.find('\n')),
              "difficulty  giveRightAnswer  giveRandomAnswer  usedLifeline  noLifeline  "
              "waitedForEndOfTimer  quitGame");
    EXPECT_NE(table.find("\n         1                1                 0             0"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("\n        12                0"), std::string::npos) << table;
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 13);
}

namespace {

// The odds as the bot's table states them, independent of the code under test: lifeline chance
// per difficulty (the wait chance included), 2 in 100 waits, 3 in 100 bots leave at a
// difficulty drawn evenly from 1..12.
constexpr std::array<int, 12> kLifelineChance = {9, 9, 9, 15, 20, 40, 45, 55, 75, 85, 95, 99};
constexpr double kWait = 0.02, kLeave = 0.03;

enum Outcome { Gone, Quit, Waited, Random, Right, EyeOnly, Used, NoneLeft, Other, kOutcomes };

// The chance of each outcome at difficulty `d` for one bot, from its start: the lifelines it
// still holds are followed as one of sixteen sets (fifty-fifty, audience, call, eye), each used
// one chosen evenly from those left.
std::array<double, kOutcomes> ExpectedShares(int d) {
    std::array<double, 16> held{};
    held[15] = 1.0;
    std::array<double, kOutcomes> p{};
    for (int step = 1; step <= d; ++step) {
        const double lifeline = (kLifelineChance[static_cast<size_t>(step - 1)] - 2) / 100.0;
        const double answer = 1.0 - kWait - lifeline;
        std::array<double, 16> next{};
        p = {};
        for (int mask = 0; mask < 16; ++mask) {
            const double q = held[static_cast<size_t>(mask)];
            if (q == 0) continue;
            p[Waited] += q * kWait;
            p[Random] += q * answer * 0.1;
            p[Right] += q * answer * 0.9;
            next[static_cast<size_t>(mask)] += q * (kWait + answer);
            const int left = static_cast<int>(std::bitset<4>(static_cast<unsigned>(mask)).count());
            if (left == 0) {
                p[NoneLeft] += q * lifeline;
                p[Waited] += q * lifeline * 0.04;
                p[Random] += q * lifeline * 0.96;
                next[0] += q * lifeline;
                continue;
            }
            for (int bit = 0; bit < 4; ++bit) {
                if (!(mask & (1 << bit))) continue;
                const double share = q * lifeline / left;
                p[Used] += share;
                if (bit == 0) p[Random] += share;
                if (bit == 1 || bit == 2) p[Right] += share;
                if (bit == 3) p[EyeOnly] += share;
                next[static_cast<size_t>(mask & ~(1 << bit))] += share;
            }
        }
        held = next;
    }
    // Leaving is settled before the match and apart from how the bot thinks.
    const double still = 1.0 - kLeave * d / 12.0;
    for (double& share : p) share *= still;
    p[Gone] = kLeave * (d - 1) / 12.0;
    p[Quit] = kLeave / 12.0;
    p[Other] = still - p[Used] - p[NoneLeft];
    return p;
}

// Pearson's statistic over the categories the model gives a chance; a category it rules out
// must stay empty. Returns the statistic and the degrees of freedom.
std::pair<double, int> ChiSquare(const std::vector<Outcome>& categories,
                                 const std::array<double, kOutcomes>& expected,
                                 const std::array<int64_t, kOutcomes>& observed, int bots) {
    double chi = 0;
    int used = 0;
    for (Outcome o : categories) {
        if (expected[o] < 1e-12) {
            EXPECT_EQ(observed[o], 0) << "outcome " << o << " is impossible here";
            continue;
        }
        const double e = expected[o] * bots;
        chi += (observed[o] - e) * (observed[o] - e) / e;
        ++used;
    }
    return {chi, used - 1};
}

}  // namespace

TEST(CheckProbabilityStatistics, SharesAtDifficultiesOneFourAndTenMatchTheTable) {
    constexpr int kBots = 20000;
    host::Log::SetStderr(false);  // some 500 departures, each logged
    struct Restore {
        ~Restore() { host::Log::SetStderr(true); }
    } restore;
    host::PcgRandom random(20261225);
    CheckProbability check(random);
    check.Run(kBots);

    // Pearson's statistic exceeds these with a chance of 1 in 1,000 (by degrees of freedom).
    const std::array<double, 6> critical = {0, 10.83, 13.82, 16.27, 18.47, 20.52};
    for (int d : {1, 4, 10}) {
        SCOPED_TRACE("difficulty " + std::to_string(d));
        int64_t goneBefore = 0;
        for (int earlier = 1; earlier < d; ++earlier) goneBefore += check.At(earlier).quitGame;
        const Counters& c = check.At(d);
        std::array<int64_t, kOutcomes> seen{};
        const int64_t thinking = kBots - goneBefore - c.quitGame;
        seen[Gone] = goneBefore;
        seen[Quit] = c.quitGame;
        seen[Waited] = c.waitedForEndOfTimer;
        seen[Random] = c.giveRandomAnswer;
        seen[Right] = c.giveRightAnswer;
        seen[EyeOnly] = thinking - c.waitedForEndOfTimer - c.giveRandomAnswer - c.giveRightAnswer;
        seen[Used] = c.usedLifeline;
        seen[NoneLeft] = c.noLifeline;
        seen[Other] = thinking - c.usedLifeline - c.noLifeline;

        const auto expected = ExpectedShares(d);
        // The model itself: each partition covers every bot once.
        ASSERT_NEAR(expected[Gone] + expected[Quit] + expected[Waited] + expected[Random] +
                        expected[Right] + expected[EyeOnly],
                    1.0, 1e-12);
        ASSERT_NEAR(
            expected[Gone] + expected[Quit] + expected[Used] + expected[NoneLeft] + expected[Other],
            1.0, 1e-12);
        // What each thinking bot ended with, and, apart, whether it reached for a lifeline.
        for (const auto& partition :
             {std::vector<Outcome>{Gone, Quit, Waited, Random, Right, EyeOnly},
              std::vector<Outcome>{Gone, Quit, Used, NoneLeft, Other}}) {
            const auto [chi, df] = ChiSquare(partition, expected, seen, kBots);
            ASSERT_GE(df, 1);
            EXPECT_LT(chi, critical[static_cast<size_t>(df)]) << "degrees of freedom " << df;
        }
    }
    // Only by difficulty 5 can a bot have spent all four, and by 10 many have.
    EXPECT_EQ(check.At(4).noLifeline, 0);
    EXPECT_GT(check.At(10).noLifeline, 0);
}

class BotStatsCommandTest : public tools_test::ToolsTest {};

TEST_F(BotStatsCommandTest, PrintsTheTableAndDoneAndWithJsonTheSeventyTwoCounters) {
    tools_test::Outcome table = Run(VELQUOR_TOOLS_BINARY, {"bot-stats", "--seed", "5"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_EQ(table.out.rfind("difficulty  giveRightAnswer  giveRandomAnswer  usedLifeline  "
                              "noLifeline  waitedForEndOfTimer  quitGame\n",
                              0),
              0u)
        << table.out;
    EXPECT_NE(table.out.find("\n        12 "), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\nDone\n"), std::string::npos) << table.out;
    EXPECT_NE(table.err.find("[CheckProbability] Done"), std::string::npos) << table.err;
    EXPECT_NE(table.err.find("random seed 5"), std::string::npos) << table.err;

    tools_test::Outcome json =
        Run(VELQUOR_TOOLS_BINARY, {"bot-stats", "--json", "--seed", "5", "--bots", "300"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const nlohmann::json counters = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(counters.is_object()) << json.out;
    EXPECT_EQ(counters.size(), 72u);
    EXPECT_EQ(json.out.rfind("{\"giveRightAnswer1\":", 0), 0u) << json.out;
    // Difficulty by difficulty as the table reads: the last key is quitGame12.
    EXPECT_EQ(json.out.rfind(",\""), json.out.find(",\"quitGame12\":")) << json.out;
    // The command plays what the class plays on the seeded source, counter for counter.
    host::PcgRandom random(5);
    CheckProbability check(random);
    host::Log::SetStderr(false);
    check.Run(300);
    host::Log::SetStderr(true);
    nlohmann::json want = nlohmann::json::object();
    check.WriteState(want);
    EXPECT_EQ(counters, want);
    int quits = 0, rights = 0;
    for (int d = 1; d <= 12; ++d) {
        for (const char* name : CheckProbability::CounterNames())
            EXPECT_TRUE(counters.contains(name + std::to_string(d))) << name << d;
        quits += counters.value("quitGame" + std::to_string(d), 0);
        rights += counters.value("giveRightAnswer" + std::to_string(d), 0);
    }
    EXPECT_GT(rights, 300);  // most of 300 bots answer right at most difficulties
    EXPECT_LT(quits, 300);
}

TEST_F(BotStatsCommandTest, HelpNamesTheCommandAndABadBotCountIsRefused) {
    tools_test::Outcome all = Run(VELQUOR_TOOLS_BINARY, {"--help"});
    EXPECT_NE(all.out.find("  bot-stats [--bots N] [--json]\n"), std::string::npos) << all.out;
    struct Case {
        std::vector<std::string> args;
        std::string inErr;
    };
    const Case cases[] = {
        {{"bot-stats", "--bots", "0"}, "--bots takes a whole number from 1 to 1000000"},
        {{"bot-stats", "--bots", "many"}, "--bots takes a whole number from 1 to 1000000"},
        {{"bot-stats", "--bots"}, "--bots needs a value"},
        {{"bot-stats", "extra"}, "bot-stats takes no arguments"},
        {{"pack", "--json"}, "unknown option --json for pack"},
    };
    for (const Case& k : cases) {
        tools_test::Outcome r = Run(VELQUOR_TOOLS_BINARY, k.args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(k.inErr), std::string::npos) << r.err;
    }
}
