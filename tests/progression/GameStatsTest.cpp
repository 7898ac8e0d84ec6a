/*
 * Runs GameStats in a test host with in-memory stores, a settable clock and a fake games service,
 * and checks what answers, games, duels and payments leave behind. XP, money, spins and the weekly
 * duel wins lie in secure preferences, the other counters in the plain ones, and achievements go
 * out only while the player is signed in. GameStats loads its counters when it starts, so a test
 * seeds them before Build, while XP is read from the store when it is needed. A level-up takes
 * several calls: XP grows during the game, CheckForNewLevel compares it with the level last seen,
 * and closing the alert grants the spins. One test swaps in the real SQLite and encrypted stores.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/log.h"
#include "host/scene.h"
#include "platform/desktop/SodiumSecurePrefs.h"
#include "platform/desktop/SqlitePrefs.h"
#include "platform/testing/FakeGamesService.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/TestHost.h"
#include "progression/GameStats.h"
#include "progression/Roulette.h"

namespace {

// The highest value a stored total can reach; totals stop here rather than wrap.
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

host::TimePoint At(const char* iso) {
    host::TimePoint t;
    // A text that cannot be parsed is recorded as a failure, and the test goes on with whatever
    // time `t` then holds.
    EXPECT_TRUE(host::ParseIso8601(iso, t)) << iso;
    return t;
}

class GameStatsTest : public ::testing::Test {
 protected:
    void SetUp() override {
        // The game's own configuration, so the ids the tests expect are the shipped ones.
        for (const std::string& problem :
             t.settings.LoadFolder(std::string(VELQUOR_SOURCE_DATA_DIR) + "/config"))
            ADD_FAILURE() << problem;
        // The settings have to be loaded first, since the store is opened with values from them.
        // Open returns an error text, empty on success.
        ASSERT_EQ(
            t.securePrefs->Open(t.settings.Get("secure.passPhrase"), t.settings.Get("secure.salt")),
            "");
        // A Tuesday; the weekly duel tests depend on which week this falls in.
        t.clock.SetUtc(At("2027-01-05T12:00:00Z"));
        // The log is shared by the whole process, so a message from an earlier test could satisfy
        // a later check. Clearing it before Build keeps the messages of the component's own start.
        host::Log::ClearRecent();
    }

    // Seed the counters before calling this: they are loaded as the component starts, and a later
    // change in the store does not reach its fields.
    GameStats& Build() {
        auto& scene = t.NewScene("Game", [](host::Scene& s) { s.Add<GameStats>("GameStats"); });
        GameStats* stats = scene.Get<GameStats>();
        EXPECT_NE(stats, nullptr);
        // The static instance has to be the component of this scene, not one left from an earlier
        // test.
        EXPECT_EQ(GameStats::_instance, stats);
        return *stats;
    }

    // Written as decimal text, the form GameStats keeps, because XP can pass what an int holds.
    void SetXp(int64_t xp) { t.securePrefs->SetString("xp", std::to_string(xp)); }
    // The fallback tells an XP never written from one written as 0.
    std::string StoredXp() const { return t.securePrefs->GetString("xp", "<absent>"); }
    int PlainInt(const char* key) const { return t.prefs->GetInt(key, 0); }

    // Takes the id from the loaded settings, so the tests name achievements and hold no ids of
    // their own.
    std::string Id(const std::string& achievement) const {
        return t.settings.Get("gamesService.achievements." + achievement);
    }
    std::vector<std::string> Reported() const {
        std::vector<std::string> ids;
        for (const auto& r : t.gamesService->progressReports) {
            // The game reports an achievement as a whole, never as partial progress, so this is
            // checked wherever the reports are read.
            EXPECT_EQ(r.percent, 100.0) << r.achievementId;
            ids.push_back(r.achievementId);
        }
        return ids;
    }
    std::vector<std::string> Ids(std::initializer_list<const char*> names) const {
        std::vector<std::string> ids;
        for (const char* n : names) ids.push_back(Id(n));
        return ids;
    }

    testing::TestHost t;
};

// --- experience ---

TEST_F(GameStatsTest, EachAnswerAddsXpByQuestionNumberRightOrWrong) {
    struct Case {
        int questNo;
        bool right;
        int64_t gain;
        // True for question 1 whether the answer was right or wrong; that counter is about
        // reaching the question, not passing it.
        bool countsFirstQuestion;
    };
    // The gain is the question number times 1 up to question 5, times 3 up to 10 and times 5 up to
    // 15: 5 gives 5, 6 gives 18, 10 gives 30, 11 gives 55. A wrong answer earns the same, and 0 or
    // a negative number earns nothing.
    const Case cases[] = {
        {0, false, 0, false},  {1, true, 1, true},    {1, false, 1, true},   {5, true, 5, false},
        {5, false, 5, false},  {6, true, 18, false},  {10, true, 30, false}, {11, true, 55, false},
        {15, true, 75, false}, {-3, false, 0, false},
    };
    GameStats& stats = Build();
    for (const Case& c : cases) {
        SCOPED_TRACE("questNo " + std::to_string(c.questNo) + (c.right ? " right" : " wrong"));
        // XP is set back before each case so that the gain stands alone. The counters keep
        // growing, so they are compared with their values from just before the call.
        SetXp(1000);
        const int total = stats.answeredQuestionsNumber;
        const int first = stats.answeredFirstQuestion;
        const int right = stats.rigthAnsweredQuestionsNumber;
        const int wrong = stats.wrongAnsweredQuestionsNumber;
        const int saves = t.securePrefs->SaveCount();

        stats.AddAnsweredQuest(c.right, c.questNo);

        EXPECT_EQ(StoredXp(), std::to_string(1000 + c.gain));
        if (c.gain > 0) {
            // The count must have risen: XP has a store of its own, which the check on the plain
            // preferences below does not cover.
            EXPECT_GT(t.securePrefs->SaveCount(), saves) << "XP left unflushed";
        }
        EXPECT_EQ(stats.answeredQuestionsNumber, total + 1);
        EXPECT_EQ(stats.answeredFirstQuestion, first + (c.countsFirstQuestion ? 1 : 0));
        EXPECT_EQ(stats.rigthAnsweredQuestionsNumber, right + (c.right ? 1 : 0));
        EXPECT_EQ(stats.wrongAnsweredQuestionsNumber, wrong + (c.right ? 0 : 1));
        // Counted and flushed: a restart finds the same record.
        EXPECT_FALSE(t.prefs->HasUnsavedChanges());
        EXPECT_EQ(PlainInt("questAnswered"), total + 1);
    }
}

TEST_F(GameStatsTest, AFullRunEarnsFourHundredSixtyFromAnswersAndAWinOnTop) {
    GameStats& stats = Build();
    // Questions 1 to 5 give 15, 6 to 10 give 3 * 40 = 120, and 11 to 15 give 5 * 65 = 325:
    // together 460.
    for (int n = 1; n <= 15; ++n) stats.AddAnsweredQuest(true, n);
    // A player with no stored XP starts from 25, not from 0.
    EXPECT_EQ(StoredXp(), std::to_string(25 + 460));
    stats.AddPlayedGame(true, 15, "classic");
    EXPECT_EQ(StoredXp(), std::to_string(25 + 460 + 100));
}

TEST_F(GameStatsTest, GamesAreCountedPerModeAndWinsAddXp) {
    struct Case {
        const char* mode;
        bool won;
        int lastQuesNo;
        int64_t gain;
        const char* playedKey;  // nullptr: only the total counts
        const char* wonKey;
        // Set for a game lost with 1 as its last question number. A loss with 0 counts as lost but
        // not as lost on the first question.
        bool lostOnStart;
    };
    // A daily win is worth 200 and other wins 100, even when the game has no mode; a loss adds no
    // XP in any mode.
    const Case cases[] = {
        {"classic", true, 15, 100, "numberOfClassicPlayed", "numberOfClassicWon", false},
        {"original", true, 12, 100, "numberOfOriginalPlayed", "numberOfOriginalWon", false},
        {"time", true, 15, 100, "numberOfTimeBasedPlayed", "numberOfTimeBasedWon", false},
        {"daily", true, 15, 200, "numberOfDailyChallengesPlayed",
         "numberOfDailyChallengesCompleted", false},
        {"", true, 15, 100, nullptr, nullptr, false},
        {"classic", false, 1, 0, "numberOfClassicPlayed", "numberOfClassicWon", true},
        {"daily", false, 0, 0, "numberOfDailyChallengesPlayed", "numberOfDailyChallengesCompleted",
         false},
        {"time", false, 7, 0, "numberOfTimeBasedPlayed", "numberOfTimeBasedWon", false},
    };
    GameStats& stats = Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.won ? "won " : "lost ") + "\"" + c.mode + "\"");
        SetXp(500);
        const int played = PlainInt("playedGames");
        const int wonGames = PlainInt("answeredAllFifteen");
        const int lost = PlainInt("numberOfLoosedGames");
        const int lostOnStart = PlainInt("numberOfLoosedFirstQuestGames");
        // A case without keys has no counter of its own to compare, so 0 only fills the variable.
        const int modePlayed = c.playedKey ? PlainInt(c.playedKey) : 0;
        const int modeWon = c.wonKey ? PlainInt(c.wonKey) : 0;

        stats.AddPlayedGame(c.won, c.lastQuesNo, c.mode);

        EXPECT_EQ(StoredXp(), std::to_string(500 + c.gain));
        EXPECT_FALSE(t.prefs->HasUnsavedChanges());
        EXPECT_EQ(PlainInt("playedGames"), played + 1);
        // This key counts won games whatever the last question was: the "original" case wins at
        // 12.
        EXPECT_EQ(PlainInt("answeredAllFifteen"), wonGames + (c.won ? 1 : 0));
        EXPECT_EQ(PlainInt("numberOfLoosedGames"), lost + (c.won ? 0 : 1));
        EXPECT_EQ(PlainInt("numberOfLoosedFirstQuestGames"), lostOnStart + (c.lostOnStart ? 1 : 0));
        if (c.playedKey) {
            EXPECT_EQ(PlainInt(c.playedKey), modePlayed + 1);
        }
        if (c.wonKey) {
            EXPECT_EQ(PlainInt(c.wonKey), modeWon + (c.won ? 1 : 0));
        }
    }
    // The game without a mode moved none of the per-mode counters.
    EXPECT_EQ(stats.numberOfClassicPlayed + stats.numberOfOriginalPlayed +
                  stats.numberOfTimeBasedPlayed + stats.numberOfDailyChallengesPlayed,
              stats.numberOfPlayedGames - 1);
}

// --- levels ---

TEST_F(GameStatsTest, LevelIsTheExactFloorOfRootOverFive) {
    struct Case {
        int64_t xp;
        int level;
    };
    // The level is the whole root of the XP divided by 5, and at least 1. 224 has root 14 and 14 /
    // 5 is 2; 225 has root 15, which is level 3. Below 100 the result is 1, negative XP included.
    const Case cases[] = {
        {-40, 1},
        {0, 1},
        {25, 1},
        {99, 1},
        {100, 2},
        {224, 2},
        {225, 3},
        {399, 3},
        {400, 4},
        {2500, 10},
        {10000, 20},
        // A 32-bit float rounds 24,999,999 up to 25,000,000 and would give 1000.
        {24999999, 999},
        {25000000, 1000},
        // Around (5 * 600,000,000)^2, far past where a double can tell neighbours apart.
        {9000000000000000000 - 1, 599999999},
        {9000000000000000000, 600000000},
        {kMax64, 607400099},
    };
    GameStats& stats = Build();
    for (const Case& c : cases) {
        SCOPED_TRACE("xp " + std::to_string(c.xp));
        // The static function is checked on the number alone, then GetCurrentLevel on the same
        // number read back from the store.
        EXPECT_EQ(GameStats::LevelForXp(c.xp), c.level);
        SetXp(c.xp);
        EXPECT_EQ(stats.GetCurrentLevel(), c.level);
    }
}

TEST_F(GameStatsTest, IntegerRootIsExactBesideEverySquareUpToTheTop) {
    // Chosen around the places where narrower arithmetic goes wrong: 46340 has the last square
    // that fits 32 signed bits, 94906265 the last below 2^53, where doubles stop holding whole
    // numbers exactly, and 3037000499 the last that fits 64 signed bits.
    const int64_t roots[] = {1,        2,          3,          46340,      46341,     94906265,
                             94906266, 2147483647, 3000000000, 3037000498, 3037000499};
    for (int64_t r : roots) {
        SCOPED_TRACE(r);
        EXPECT_EQ(GameStats::ISqrt(r * r), r);
        // One below a square must already give the root before it; a root rounded to the nearest
        // whole number would fail here.
        EXPECT_EQ(GameStats::ISqrt(r * r - 1), r - 1);
        // For the top root this sum would overflow int64_t, so the check with kMax64 below takes
        // its place.
        if (r < 3037000499) {
            EXPECT_EQ(GameStats::ISqrt(r * r + 2 * r), r);  // (r+1)^2 - 1
        }
    }
    EXPECT_EQ(GameStats::ISqrt(kMax64), 3037000499);
    EXPECT_EQ(GameStats::ISqrt(0), 0);
    // A negative number gives 0 instead of an error, so corrupt XP cannot upset the level.
    EXPECT_EQ(GameStats::ISqrt(-1), 0);
}

TEST_F(GameStatsTest, LevelStartsAndTheShareOfTheWayToTheNext) {
    GameStats& stats = Build();
    // A level starts at the square of five times its number: level 3 at 15 * 15 = 225. For level
    // 607400100 that square no longer fits 64 bits.
    const std::pair<int, int64_t> starts[] = {{1, 25},
                                              {2, 100},
                                              {3, 225},
                                              {4, 400},
                                              {10, 2500},
                                              {20, 10000},
                                              {607400099, 9223372006630245025},
                                              {607400100, kMax64}};  // past the top: capped
    for (auto [level, xp] : starts) EXPECT_EQ(stats.GetXPForLevel(level), xp) << level;

    // The share is the XP past the level's start over the distance to the next start: 62 XP is 62
    // - 25 = 37 of 100 - 25 = 75. XP below the start of level 1 gives 0 rather than a negative
    // share, and the capped next start lets the very top give 1.
    const std::pair<int64_t, float> parts[] = {{25, 0.0f},  {62, 37.0f / 75},   {99, 74.0f / 75},
                                               {100, 0.0f}, {162, 62.0f / 125}, {224, 124.0f / 125},
                                               {0, 0.0f},   {kMax64, 1.0f}};
    for (auto [xp, part] : parts) {
        SetXp(xp);
        EXPECT_FLOAT_EQ(stats.GetXPPartValue(), part) << "xp " << xp;
    }
}

TEST_F(GameStatsTest, StartLoadsTheCountersAndTheShownLevel) {
    t.prefs->SetInt("rightQuestAnswered", 41);
    t.prefs->SetInt("numberOfMultiplayerWon", 3);
    // The key and the field differ in name: this entry is read into numberOfWonGames.
    t.prefs->SetInt("answeredAllFifteen", 8);
    SetXp(400);
    GameStats& stats = Build();
    EXPECT_EQ(stats.rigthAnsweredQuestionsNumber, 41);
    EXPECT_EQ(stats.numberOfMultiplayerWon, 3);
    EXPECT_EQ(stats.numberOfWonGames, 8);
    // A counter with no entry starts at 0.
    EXPECT_EQ(stats.numberOfPlayedGames, 0);
    // 400 XP has root 20, and 20 / 5 is level 4. It is taken as already seen, so a restart raises
    // no alert.
    EXPECT_EQ(stats.curlevel, 4);
    EXPECT_TRUE(host::Log::Contains("[GameStats] CUR LEVEL: 4"));
}

// --- level-up ---

class LevelUpTest : public GameStatsTest {
 protected:
    // With the bonus wheel beside it, as in the game scene: its counters show the spins.
    GameStats& BuildWatched() {
        // Both components share one scene, so spins granted by GameStats can show on the wheel's
        // counters.
        auto& scene = t.NewScene("Game", [](host::Scene& s) {
            s.Add<Roulette>("Roulette");
            s.Add<GameStats>("GameStats");
        });
        GameStats& stats = *scene.Get<GameStats>();
        wheel = scene.Get<Roulette>();
        // The view's hooks take the place of the drawn window and just record what they are given,
        // in call order.
        stats.view.levelAlert = [this](bool show, const GameStats::LevelAlertTexts& texts) {
            alerts.push_back({show, texts});
        };
        stats.view.newLevelAnimation = [this](std::string_view trigger) {
            // Stored as a string of its own, because the view passed in may not outlive the call.
            animation.emplace_back(trigger);
        };
        return stats;
    }

    struct Alert {
        // True when the alert opens, false when it closes; both pass through the same hook.
        bool show;
        GameStats::LevelAlertTexts texts;
    };
    std::vector<Alert> alerts;
    std::vector<std::string> animation;
    // Borrowed from the scene and null until BuildWatched has run.
    Roulette* wheel = nullptr;
};

TEST_F(LevelUpTest, TwoLevelsInOneGameOpenOneAlertAndGrantTwoSpinsOnClose) {
    // 90 XP is still level 1; the start of level 2 is 100.
    SetXp(90);
    t.securePrefs->SetInt("spins", 3);
    GameStats& stats = BuildWatched();
    ASSERT_EQ(stats.curlevel, 1);

    for (int n = 1; n <= 10; ++n) stats.AddAnsweredQuest(true, n);  // 15 + 120: xp 225
    ASSERT_EQ(stats.GetCurrentLevel(), 3);
    EXPECT_TRUE(alerts.empty()) << "the alert waits for the end of the game";

    // Compares the level of the stored XP with `curlevel`, the level last seen: 3 against 1 gives
    // one alert and one spin for each level gained.
    EXPECT_TRUE(stats.CheckForNewLevel());
    EXPECT_EQ(stats.spinsToAdd, 2);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].show);
    EXPECT_EQ(alerts[0].texts, (GameStats::LevelAlertTexts{"1", "+ 2"}));
    EXPECT_TRUE(stats.levelAlertShown);
    EXPECT_EQ(t.securePrefs->GetInt("spins", 0), 3) << "spins are granted on close, not on open";
    EXPECT_EQ(wheel->spinsNoText, "3");

    // The animation starts about a second after the alert opens: nothing at 0.9, "Show" by 1.1.
    t.Advance(0.9);
    EXPECT_TRUE(animation.empty());
    t.Advance(0.2);
    EXPECT_EQ(animation, std::vector<std::string>{"Show"});

    // Closing does the real work: it adds the waiting spins to the stored 3, empties `spinsToAdd`
    // and moves `curlevel` up to 3.
    stats.ShowLevelAlertWindow(false);
    EXPECT_EQ(t.securePrefs->GetInt("spins", 0), 5);
    EXPECT_EQ(wheel->spinsNoText, "5");
    EXPECT_EQ(wheel->menuSpinsNoText, "5");
    EXPECT_EQ(stats.spinsToAdd, 0);
    EXPECT_EQ(stats.curlevel, 3);
    EXPECT_FALSE(stats.levelAlertShown);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_FALSE(alerts[1].show);
    EXPECT_EQ(animation, (std::vector<std::string>{"Show", "Stay"}));

    // Seen once: no second alert and no more spins for the same levels.
    EXPECT_FALSE(stats.CheckForNewLevel());
    // Closing again finds no waiting spins, so a repeated close cannot grant them twice.
    stats.ShowLevelAlertWindow(false);
    EXPECT_EQ(t.securePrefs->GetInt("spins", 0), 5);
}

TEST_F(LevelUpTest, NoRiseNoAlert) {
    // One XP short of level 3, and the lost game that follows adds none.
    SetXp(224);
    GameStats& stats = BuildWatched();
    stats.AddPlayedGame(false, 3, "classic");
    EXPECT_FALSE(stats.CheckForNewLevel());
    EXPECT_EQ(stats.spinsToAdd, 0);
    EXPECT_TRUE(alerts.empty());
    // Longer than the animation's delay, so a start that was wrongly planned would have shown by
    // now.
    t.Advance(2);
    EXPECT_TRUE(animation.empty());
}

TEST_F(LevelUpTest, AnAlertClosedAtOnceNeverStartsItsAnimationLater) {
    SetXp(25);
    GameStats& stats = BuildWatched();
    // The daily win is worth 200, which takes 25 to 225 and crosses two levels at once.
    stats.AddPlayedGame(true, 15, "daily");  // 225: level 3
    ASSERT_TRUE(stats.CheckForNewLevel());
    t.Advance(0.3);
    stats.ShowLevelAlertWindow(false);
    // Runs past the moment the "Show" would have come. Closing has to cancel it, or the animation
    // would play on a closed window.
    t.Advance(2);
    EXPECT_EQ(animation, std::vector<std::string>{"Stay"});
    EXPECT_EQ(t.securePrefs->GetInt("spins", 0), 2);
    EXPECT_EQ(wheel->menuButtonTrigger, "Show");
}

TEST_F(LevelUpTest, ARestoredHigherXpLoadedWithoutAnAlert) {
    SetXp(100);
    GameStats& stats = BuildWatched();
    SetXp(10000);  // the cloud profile restored a higher XP
    // Takes the level of the present XP as seen. Without this call the next check would count the
    // rise from level 2 to 20 as won in play and grant spins for it.
    stats.LoadCurLevel();
    EXPECT_EQ(stats.curlevel, 20);
    EXPECT_FALSE(stats.CheckForNewLevel());
    EXPECT_TRUE(alerts.empty());
}

// --- duels and the weekly count ---

TEST_F(GameStatsTest, DuelsKeepTheLossStreakAndReportDuelsWonWhenSignedIn) {
    t.gamesService->SetSignedIn(true);
    GameStats& stats = Build();
    stats.AddMultiplayerPlayed(false);
    stats.AddMultiplayerPlayed(false);
    // Each duel lost adds one to the streak; the win below sets it back to 0.
    EXPECT_EQ(t.securePrefs->GetInt("looseStreak", -1), 2);
    EXPECT_TRUE(t.gamesService->scoreReports.empty());

    stats.AddMultiplayerPlayed(true);
    EXPECT_EQ(t.securePrefs->GetInt("looseStreak", -1), 0);
    // A duel won also counts towards the week, with no separate call from the test.
    EXPECT_EQ(t.securePrefs->GetInt("weeklyDuelWins", -1), 1);
    // Stored before the caller backs the profile up.
    EXPECT_EQ(t.prefs->SavedValues().at("numberOfMultiplayerWon"), testing::MemoryPrefs::Value(1));
    EXPECT_EQ(t.prefs->SavedValues().at("numberOfMultiplayerPlayed"),
              testing::MemoryPrefs::Value(3));
    ASSERT_EQ(t.gamesService->scoreReports.size(), 1u);
    EXPECT_EQ(t.gamesService->scoreReports[0].leaderboardId,
              t.settings.Get("gamesService.leaderboards.duelsWon"));
    EXPECT_EQ(t.gamesService->scoreReports[0].score, 1u);
    // The log line appears once the service has answered, which takes a frame.
    t.RunFrames(1);
    EXPECT_TRUE(host::Log::Contains("[GameStats] Update Score Success"));

    t.gamesService->SetSignedIn(false);
    stats.AddMultiplayerPlayed(true);
    // The win counts on the device though nobody is signed in.
    EXPECT_EQ(stats.numberOfMultiplayerWon, 2);
    EXPECT_EQ(t.gamesService->scoreReports.size(), 1u) << "signed out: nothing sent or queued";
    EXPECT_TRUE(t.gamesService->progressReports.empty()) << "duels carry no achievements";
}

// The count goes on while the saved date is not before the Monday of the local week, and otherwise
// starts again at 1. With 2027-01-04 saved, a win on the 5th takes 4 to 5; with 2026-12-01 saved,
// the same win takes 9 to 1. A date in the future is not before that Monday either, so it keeps
// the count.
TEST_F(GameStatsTest, WeeklyDuelWinsStartAgainOnTheLocalMonday) {
    struct Win {
        const char* utc;
        int wins;
    };
    struct Case {
        const char* name;
        // The device's distance from UTC, negative to the west. It decides which day is the local
        // Monday.
        int offsetMinutes;
        const char* savedDate;  // nullptr: never won a weekly duel
        int savedWins;
        std::vector<Win> wins;
        // True when one of the wins starts a new week over an older saved date. A first win ever
        // has no old week to end and leaves the place alone.
        bool placeCleared;
    };
    // 2027-01-04 and 2027-01-11 are Mondays.
    const Case cases[] = {
        {"first weekly win ever", 0, nullptr, 0, {{"2027-01-05T12:00:00Z", 1}}, false},
        {"two wins in one week",
         0,
         nullptr,
         0,
         {{"2027-01-05T12:00:00Z", 1}, {"2027-01-10T23:59:00Z", 2}},
         false},
        {"Sunday, then the next Monday",
         0,
         nullptr,
         0,
         {{"2027-01-10T20:00:00Z", 1}, {"2027-01-11T09:00:00Z", 1}},
         true},
        {"a win weeks ago", 0, "2026-12-01", 9, {{"2027-01-05T12:00:00Z", 1}}, true},
        {"saved on this Monday", 0, "2027-01-04", 4, {{"2027-01-05T12:00:00Z", 5}}, false},
        {"a saved date ahead of the clock",
         0,
         "2027-02-01",
         4,
         {{"2027-01-05T12:00:00Z", 5}},
         false},
        // Monday 03:00 UTC is still Sunday evening five hours west, so that win joins the
        // old week; it saves Monday's UTC date, so the win after local midnight finds no
        // date before the local Monday and the old count goes on.
        {"west of UTC, Monday in UTC but Sunday locally",
         -300,
         "2027-01-08",
         6,
         {{"2027-01-11T03:00:00Z", 7}, {"2027-01-11T06:00:00Z", 8}},
         false},
        {"west of UTC, past local midnight",
         -300,
         "2027-01-08",
         6,
         {{"2027-01-11T06:00:00Z", 1}},
         true},
        // Ten hours east, local Monday morning is Sunday in UTC, and the saved date is UTC:
        // the next win that Monday finds Sunday's date before the local Monday and starts
        // the week once more.
        {"east of UTC, local Monday morning",
         600,
         "2027-01-09",
         6,
         {{"2027-01-10T22:00:00Z", 1}, {"2027-01-11T10:00:00Z", 1}, {"2027-01-12T10:00:00Z", 2}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A host for each case, so that no saved date, count or offset carries over into the next.
        testing::TestHost h;
        ASSERT_EQ(h.securePrefs->Open("Vq7#stud1o!Lx", "n1ghtSh0w5"), "");
        h.clock.SetOffsetMinutes(c.offsetMinutes);
        // Any value but 0 would do: a new week sets it to 0, and a 7 left at the end shows that
        // none began.
        h.prefs->SetInt("weeklyDuelPlace", 7);
        if (c.savedDate) {
            h.securePrefs->SetString("weeklyDuelSaveDate", c.savedDate);
            h.securePrefs->SetInt("weeklyDuelWins", c.savedWins);
        }
        auto& scene = h.NewScene("Game", [](host::Scene& s) { s.Add<GameStats>("GameStats"); });
        GameStats& stats = *scene.Get<GameStats>();
        std::vector<int> sent;
        // Reads the store at the moment of the call, so it also proves that the new count was
        // written before the hook ran.
        stats.updateDuelWins = [&] { sent.push_back(h.securePrefs->GetInt("weeklyDuelWins")); };

        std::vector<int> expectedSent;
        for (const Win& w : c.wins) {
            h.clock.SetUtc(At(w.utc));
            stats.AddWeeklyDuelWin();
            EXPECT_EQ(h.securePrefs->GetInt("weeklyDuelWins", -1), w.wins) << w.utc;
            // The first ten characters of the instant are its UTC date, which is what gets saved
            // even when the local date differs.
            EXPECT_EQ(h.securePrefs->GetString("weeklyDuelSaveDate"), std::string(w.utc, 10));
            expectedSent.push_back(w.wins);
        }
        EXPECT_EQ(sent, expectedSent);
        EXPECT_EQ(h.prefs->GetInt("weeklyDuelPlace", -1), c.placeCleared ? 0 : 7);
        EXPECT_FALSE(h.prefs->HasUnsavedChanges());
    }
}

TEST_F(GameStatsTest, AnUnreadableWeeklyDateStartsANewWeek) {
    // Slashes instead of hyphens: the date cannot be compared, so the 12 is dropped and the win
    // counts as the first of a new week.
    t.securePrefs->SetString("weeklyDuelSaveDate", "2027/01/05");
    t.securePrefs->SetInt("weeklyDuelWins", 12);
    t.prefs->SetInt("weeklyDuelPlace", 3);
    GameStats& stats = Build();
    stats.AddWeeklyDuelWin();
    EXPECT_EQ(t.securePrefs->GetInt("weeklyDuelWins"), 1);
    EXPECT_EQ(t.securePrefs->GetString("weeklyDuelSaveDate"), "2027-01-05");
    EXPECT_EQ(t.prefs->GetInt("weeklyDuelPlace"), 0);
    EXPECT_TRUE(host::Log::Contains("\"2027/01/05\" is not yyyy-MM-dd"));

    // A day that does not exist, a month or day form without its zero, text after the day, and
    // nothing at all. Each must end the old count of 5.
    for (const char* bad : {"2027-02-30", "2027-1-05", "27-01-05xx", ""}) {
        // Planted again in each round, because the call before it stored a readable date.
        t.securePrefs->SetString("weeklyDuelSaveDate", bad);
        t.securePrefs->SetInt("weeklyDuelWins", 5);
        stats.AddWeeklyDuelWin();
        EXPECT_EQ(t.securePrefs->GetInt("weeklyDuelWins"), 1) << bad;
    }
}

// --- the statistics window ---

TEST_F(GameStatsTest, RightShareHasTwoDecimalsInTheEditionsWay) {
    struct Case {
        int32_t right, total;
        const char* code;
        const char* text;
    };
    // Shares are rounded to the nearest hundredth: 1 of 20,000 is exactly 0.005 percent and goes
    // up to 0.01, while 1 of 20,001 is just below and gives 0.00. A total of 0 gives zero instead
    // of a division by it. The code decides between point and comma.
    const Case cases[] = {
        {0, 0, "EN", "0.00%"},
        {0, 0, "DE", "0,00%"},
        {5, 0, "EN", "0.00%"},
        {1, 3, "EN", "33.33%"},
        {2, 3, "EN", "66.67%"},
        {1, 8, "GB", "12.50%"},
        {1, 6, "RU", "16,67%"},
        {7, 7, "EN", "100.00%"},
        {0, 9, "FR", "0,00%"},
        {1, 20000, "EN", "0.01%"},
        {1, 20001, "EN", "0.00%"},
        {999, 1000, "TRI", "99,90%"},
        {2147483646, 2147483647, "EN", "100.00%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameStats::FormatRightPercent(c.right, c.total, c.code), c.text)
            << c.right << "/" << c.total << " " << c.code;
}

TEST_F(GameStatsTest, StatisticsWindowShowsTheRecordAndHides) {
    GameStats& stats = Build();
    std::vector<std::pair<bool, GameStats::StatsTexts>> shown;
    // The hook gets the texts ready made, so the whole record can be compared at once without a
    // drawn window.
    stats.view.statsWindow = [&](bool show, const GameStats::StatsTexts& texts) {
        shown.emplace_back(show, texts);
    };

    stats.ShowStatsWindow(true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].first);
    EXPECT_EQ(shown[0].second,
              (GameStats::StatsTexts{"1", "0", "0", "0", "0.00%", "0", "0", "0", "0", "0", "$0"}));

    SetXp(2400);
    for (int n : {1, 2, 3, 4, 5, 6}) stats.AddAnsweredQuest(true, n);
    // The wrong answer lowers the share but still earns the 18 XP of question 6.
    stats.AddAnsweredQuest(false, 6);
    stats.AddPlayedGame(false, 6, "daily");
    stats.AddPlayedGame(true, 15, "daily");
    stats.AddMultiplayerPlayed(true);
    // Duels have counters of their own: the two games and three duels of this record appear as 2
    // and 3, not as 5.
    stats.AddMultiplayerPlayed(false);
    stats.AddMultiplayerPlayed(false);
    GameStats::PayPrize(*t.securePrefs, 1234567);

    stats.ShowStatsWindow(true);
    // The XP comes to 2651, whose whole root is 51, and 51 / 5 is level 10.
    ASSERT_EQ(shown.size(), 2u);
    // 2400 + 15 + 18 + 18 + 200 XP is level 10; 6 of 7 right.
    EXPECT_EQ(shown[1].second, (GameStats::StatsTexts{"10", "7", "6", "1", "85.71%", "2", "1", "3",
                                                      "1", "1", "$1,234,567"}));
    EXPECT_TRUE(stats.statsWindowShown);
    EXPECT_EQ(stats.GetStatsText(), shown[1].second);

    stats.ShowStatsWindow(false);
    EXPECT_FALSE(stats.statsWindowShown);
    ASSERT_EQ(shown.size(), 3u);
    // Hiding goes through the same hook, with false as its first value.
    EXPECT_FALSE(shown[2].first);
}

TEST_F(GameStatsTest, AchievementsScreenOrTheSignInAlert) {
    GameStats& stats = Build();
    int alerts = 0;
    stats.view.signInAlert = [&] { ++alerts; };
    // The sign-in state is looked at when the button is used, so the same component shows the
    // alert now and the screen after signing in.
    stats.ShowAchievements();
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(t.gamesService->achievementsScreens, 0);
    t.gamesService->SetSignedIn(true);
    stats.ShowAchievements();
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(t.gamesService->achievementsScreens, 1);
}

// --- achievements ---

TEST_F(GameStatsTest, RightAnswersReportOnlyTheHighestMarkReached) {
    struct Case {
        // The count before the answer. The mark is judged after adding one, so 49 reaches fifty
        // and 48 does not.
        int rightBefore;
        const char* mark;  // nullptr: none of the group
    };
    const Case cases[] = {
        {0, nullptr},
        {48, nullptr},
        {49, "fiftyQuestions"},
        {98, "fiftyQuestions"},
        {99, "oneHundredQuestions"},
        {199, "twoHundredsQuestions"},
        {499, "fiveHundredsQuestions"},
        {999, "oneKQuestions"},
        {4998, "oneKQuestions"},
        {4999, "fiveKQuestions"},
        {2147483646, "fiveKQuestions"},
    };
    t.gamesService->SetSignedIn(true);
    GameStats& stats = Build();
    for (const Case& c : cases) {
        SCOPED_TRACE("right answers before: " + std::to_string(c.rightBefore));
        // Set in the field directly, which stands in for thousands of answers; AddAnsweredQuest
        // counts on from there.
        stats.rigthAnsweredQuestionsNumber = c.rightBefore;
        t.gamesService->progressReports.clear();
        // Question 4, so the first-answer report that follows is plainly not tied to question
        // number 1.
        stats.AddAnsweredQuest(true, 4);
        // The order matters in the comparison: the first-answer achievement goes out before the
        // mark.
        std::vector<std::string> expected{Id("oneQuestion")};
        // Just the top mark is expected: 5,000 right answers report "fiveKQuestions" and none of
        // the lower ones.
        if (c.mark) expected.push_back(Id(c.mark));
        EXPECT_EQ(Reported(), expected);
    }

    // A wrong answer still reports the first-answer achievement and the right-answer mark.
    stats.rigthAnsweredQuestionsNumber = 120;
    t.gamesService->progressReports.clear();
    stats.AddAnsweredQuest(false, 4);
    EXPECT_EQ(Reported(), Ids({"oneQuestion", "oneHundredQuestions"}));

    // The service answers on a later frame, and the log line is written then.
    t.RunFrames(1);
    EXPECT_TRUE(host::Log::Contains("[GameStats] Progress reported: true"));
}

TEST_F(GameStatsTest, GamesReportWinsEarlyLossesAndTheHighestPlayedMark) {
    struct Case {
        int playedBefore, wonBefore, lostOnStartBefore;
        bool won;
        int lastQuesNo;
        // In the order they are reported: wins first, then losses on the start, then games played.
        std::vector<const char*> marks;
    };
    // Marks follow the totals after the game, not its result: with 7 wins stored, a lost game
    // still reports "winTwoGames". One win gives "winGame", two or more the other. The 29th game
    // reports nothing and the 30th reports "playThirtyGames".
    const Case cases[] = {
        {0, 0, 0, false, 4, {}},
        {0, 0, 0, true, 15, {"winGame"}},
        {1, 1, 0, true, 15, {"winTwoGames"}},
        {40, 7, 0, false, 3, {"winTwoGames", "playThirtyGames"}},
        {28, 0, 0, false, 2, {}},
        {29, 0, 0, false, 2, {"playThirtyGames"}},
        {49, 0, 0, false, 2, {"playFiftyGames"}},
        {99, 0, 0, false, 2, {"playOneHundredGames"}},
        {199, 0, 0, false, 2, {"playTwoHundredGames"}},
        {499, 0, 0, false, 2, {"playFiveHundredGames"}},
        {999, 0, 0, false, 2, {"playOneKGames"}},
        {9998, 0, 0, false, 2, {"playOneKGames"}},
        {9999, 0, 0, false, 2, {"playTenKGames"}},
        // The fifth game lost after one right answer, and every later one.
        {3, 0, 4, false, 1, {"looseFiveGamesOnStart"}},
        {4, 0, 5, false, 6, {"looseFiveGamesOnStart"}},
        {4, 0, 5, true, 15, {"winGame", "looseFiveGamesOnStart"}},
        // A loss on the first question passes 0 and is not a loss after one answer.
        {3, 0, 4, false, 0, {}},
    };
    t.gamesService->SetSignedIn(true);
    GameStats& stats = Build();
    for (const Case& c : cases) {
        SCOPED_TRACE("played " + std::to_string(c.playedBefore) + ", won " +
                     std::to_string(c.wonBefore) + ", lost on start " +
                     std::to_string(c.lostOnStartBefore) + (c.won ? ", wins" : ", loses") +
                     " after " + std::to_string(c.lastQuesNo));
        // The fields are set before each game, so a case does not build on the one before it.
        stats.numberOfPlayedGames = c.playedBefore;
        stats.numberOfWonGames = c.wonBefore;
        stats.numberOfLoosedFirstQuestGames = c.lostOnStartBefore;
        // Emptied here because the fake service goes on collecting reports across cases.
        t.gamesService->progressReports.clear();
        stats.AddPlayedGame(c.won, c.lastQuesNo, "classic");
        std::vector<std::string> expected;
        for (const char* m : c.marks) expected.push_back(Id(m));
        EXPECT_EQ(Reported(), expected);
    }
}

TEST_F(GameStatsTest, BankTotalReportsOnlyTheHighestMarkReached) {
    struct Case {
        int64_t bank;
        const char* mark;
    };
    // The limits are included: 4,999,999 reports nothing and 5,000,000 reports the first mark. A
    // total past several limits reports the highest alone.
    const Case cases[] = {
        {-5, nullptr},
        {0, nullptr},
        {4999999, nullptr},
        {5000000, "fiveMillions"},
        {49999999, "fiveMillions"},
        {50000000, "fiftyMillions"},
        {99999999, "fiftyMillions"},
        {100000000, "hundredMillions"},
        {999999999, "hundredMillions"},
        {1000000000, "billionDollars"},
        {kMax64, "billionDollars"},
    };
    t.gamesService->SetSignedIn(true);
    GameStats& stats = Build();
    for (const Case& c : cases) {
        t.gamesService->progressReports.clear();
        // The total is passed in and not read from the store, so no money has to be planted.
        stats.CheckBank(c.bank);
        std::vector<std::string> expected;
        if (c.mark) expected.push_back(Id(c.mark));
        EXPECT_EQ(Reported(), expected) << c.bank;
    }
}

TEST_F(GameStatsTest, SignedOutNothingIsReportedButEverythingIsCounted) {
    GameStats& stats = Build();
    stats.numberOfPlayedGames = 29;
    stats.rigthAnsweredQuestionsNumber = 49;
    stats.AddAnsweredQuest(true, 1);
    stats.AddPlayedGame(true, 15, "time");
    stats.CheckBank(2000000000);
    EXPECT_TRUE(t.gamesService->progressReports.empty());
    EXPECT_EQ(stats.rigthAnsweredQuestionsNumber, 50);
    EXPECT_EQ(stats.numberOfPlayedGames, 30);
    // The starting 25, 1 for question 1 and 100 for the win.
    EXPECT_EQ(StoredXp(), "126");

    // Nothing was queued: signing in reports only what the next call qualifies for.
    t.gamesService->SetSignedIn(true);
    // Two frames give a queued report time to go out, if there were one.
    t.RunFrames(2);
    EXPECT_TRUE(t.gamesService->progressReports.empty());
    stats.CheckBank(5000000);
    EXPECT_EQ(Reported(), Ids({"fiveMillions"}));
}

TEST_F(GameStatsTest, ShippedConfigurationGivesEveryAchievementItsOwnId) {
    GameStats& stats = Build();
    // Pointers to members let one loop read the fields by position. The list is kept by hand: a
    // new achievement is checked here only once it is added.
    const std::string GameStats::*fields[] = {
        &GameStats::billionDollars,
        &GameStats::hundredMillions,
        &GameStats::fiftyMillions,
        &GameStats::fiveMillions,
        &GameStats::oneQuestion,
        &GameStats::winTwoGames,
        &GameStats::winGame,
        &GameStats::fiveKQuestions,
        &GameStats::oneKQuestions,
        &GameStats::fiveHundredsQuestions,
        &GameStats::twoHundredsQuestions,
        &GameStats::oneHundredQuestions,
        &GameStats::fiftyQuestions,
        &GameStats::looseFiveGamesOnStart,
        &GameStats::playTenKGames,
        &GameStats::playOneKGames,
        &GameStats::playFiveHundredGames,
        &GameStats::playTwoHundredGames,
        &GameStats::playOneHundredGames,
        &GameStats::playFiftyGames,
        &GameStats::playThirtyGames,
    };
    std::set<std::string> ids;
    for (auto field : fields) {
        EXPECT_FALSE((stats.*field).empty());
        ids.insert(stats.*field);
    }
    // A set drops duplicates, so two achievements sharing one id would make it smaller than the
    // list.
    EXPECT_EQ(ids.size(), std::size(fields));
    EXPECT_FALSE(stats.leaderboardMp.empty());
    // Missing ids are logged as the component starts, after SetUp emptied the log.
    EXPECT_FALSE(host::Log::Contains("no games-service id"));
}

TEST_F(GameStatsTest, AnUnconfiguredAchievementIsLoggedAndSkipped) {
    // Has to come before Build, since the ids are read from the settings at the start.
    t.settings.Set("gamesService.achievements.fiftyMillions", "");
    t.gamesService->SetSignedIn(true);
    GameStats& stats = Build();
    EXPECT_TRUE(
        host::Log::Contains("no games-service id configured for the achievements "
                            "fiftyMillions;"));
    // 60,000,000 reaches the mark that has no id. Nothing is sent, and the lower "fiveMillions"
    // does not take its place.
    stats.CheckBank(60000000);
    EXPECT_TRUE(t.gamesService->progressReports.empty());
    stats.CheckBank(100000000);
    EXPECT_EQ(Reported(), Ids({"hundredMillions"}));
}

// --- stored totals ---

TEST_F(GameStatsTest, CorruptStoredTotalsReadAsTheirDefaultAndAreLogged) {
    using Value = testing::MemorySecurePrefs::Value;
    // The reader accepts a plain decimal and nothing around it: a space after the number or a plus
    // sign before it is enough to refuse. The last entry is a number of the wrong stored type.
    const std::pair<const char*, Value> corrupt[] = {
        {"letters", Value(std::string("lots"))},
        {"empty", Value(std::string())},
        {"trailing space", Value(std::string("120 "))},
        {"plus sign", Value(std::string("+120"))},
        {"past 64 bits", Value(std::string("9223372036854775808"))},
        {"a decimal point", Value(std::string("12.5"))},
        {"an integer entry", Value(400)},
    };
    GameStats& stats = Build();
    for (const auto& [name, value] : corrupt) {
        SCOPED_TRACE(name);
        // Without this, the messages of one round would satisfy the checks of the next.
        host::Log::ClearRecent();
        // Written into the map itself, so that an entry of another type can be planted as well as
        // a bad text.
        t.securePrefs->Values().insert_or_assign("xp", value);
        t.securePrefs->Values().insert_or_assign("newHighscore", value);
        t.securePrefs->Values().insert_or_assign("newPlayerMoney", value);

        // XP falls back to the 25 of a new player, money to 0.
        EXPECT_EQ(stats.GetXP(), 25);
        EXPECT_EQ(stats.GetCurrentLevel(), 1);
        EXPECT_EQ(stats.GetBankTotal(), 0);
        EXPECT_EQ(stats.GetWallet(), 0);
        EXPECT_EQ(stats.GetStatsText().totalMoney, "$0");
        EXPECT_TRUE(host::Log::Contains("[GameStats] stored \"xp\""));
        EXPECT_TRUE(host::Log::Contains("is not a 64-bit decimal"));

        // Writing over a corrupt value starts again from the default.
        stats.AddAnsweredQuest(true, 5);
        // The default 25 plus 5 for question 5; the corrupt text is gone from the store.
        EXPECT_EQ(StoredXp(), "30");
        EXPECT_EQ(GameStats::PayPrize(*t.securePrefs, 1000), 1000);
        EXPECT_EQ(t.securePrefs->GetString("newPlayerMoney"), "1000");
    }
    nlohmann::json state;
    stats.WriteState(state);
    // The state of the last round, where XP was written as 30.
    EXPECT_EQ(state["xp"], "30");
}

TEST_F(GameStatsTest, PrizesAndPurchasesMoveTheTotalsExactly) {
    auto& store = *t.securePrefs;
    // Returns the new bank total. A prize goes to the bank, which records all that was won, and to
    // the wallet, which can be spent.
    EXPECT_EQ(GameStats::PayPrize(store, 250000), 250000);
    EXPECT_EQ(GameStats::PayPrize(store, 4000), 254000);
    EXPECT_EQ(store.GetString("newHighscore"), "254000");
    EXPECT_EQ(store.GetString("newPlayerMoney"), "254000");

    // One more than the wallet holds, then a negative price, which would add money if it were
    // subtracted. Both are refused with nothing written.
    EXPECT_FALSE(GameStats::SpendFromWallet(store, 254001));
    EXPECT_FALSE(GameStats::SpendFromWallet(store, -1));
    EXPECT_EQ(store.GetString("newPlayerMoney"), "254000");
    EXPECT_TRUE(GameStats::SpendFromWallet(store, 54000));
    EXPECT_EQ(store.GetString("newPlayerMoney"), "200000");
    EXPECT_EQ(store.GetString("newHighscore"), "254000") << "spending never lowers the bank";
    // Spending the exact rest is allowed and leaves 0.
    EXPECT_TRUE(GameStats::SpendFromWallet(store, 200000));
    EXPECT_EQ(store.GetString("newPlayerMoney"), "0");

    // A negative prize changes neither total; the call just returns the bank as it stands.
    EXPECT_EQ(GameStats::PayPrize(store, -100), 254000);
    EXPECT_EQ(store.GetString("newHighscore"), "254000");
    EXPECT_EQ(store.GetString("newPlayerMoney"), "0");

    // Beyond 32 bits and up to the top, where the total stops rather than wraps.
    store.SetString("newHighscore", "9223372036854775800");
    store.SetString("newPlayerMoney", "4294967296");
    // The bank has room for 7 more and stops at the limit, while the wallet, far below it, takes
    // the full 100. The two are limited separately.
    EXPECT_EQ(GameStats::PayPrize(store, 100), kMax64);
    EXPECT_EQ(store.GetString("newHighscore"), "9223372036854775807");
    EXPECT_EQ(store.GetString("newPlayerMoney"), "4294967396");
    EXPECT_TRUE(host::Log::Contains("\"newHighscore\" reached the 64-bit limit"));
}

TEST_F(GameStatsTest, XpAndCountersSurviveARestartOnTheRealStores) {
    // The seed and the fixture's address go into the name to keep runs apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("velquor-gamestats-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "prefs.db").string();
    const std::string pass = t.settings.Get("secure.passPhrase");
    const std::string salt = t.settings.Get("secure.salt");
    {
        desktop::SqlitePrefs plain(file);
        ASSERT_TRUE(plain.IsOpen());
        desktop::SodiumSecurePrefs secure(plain, desktop::SodiumSecurePrefs::Stretch::Minimum);
        ASSERT_EQ(secure.Open(pass, salt), "");
        // The host's stores are replaced before Build, so the component loads from and writes to
        // the real ones from its start.
        t.Get().prefs = &plain;
        t.Get().securePrefs = &secure;
        GameStats& stats = Build();
        for (int n = 1; n <= 12; ++n) stats.AddAnsweredQuest(true, n);
        stats.AddPlayedGame(true, 12, "original");
        // More than 32 bits can hold, so the round trip through the file is checked for width as
        // well.
        GameStats::PayPrize(secure, 5000000000);
        // The empty scene ends GameStats while the real stores still exist. The host then gets its
        // own stores back before these two are destroyed, so nothing keeps a pointer to them.
        t.NewScene("Empty", [](host::Scene&) {});
        t.Get().prefs = t.prefs.get();
        t.Get().securePrefs = t.securePrefs.get();
    }
    {
        // New objects on the same file, so what they return can only have come from the disk. The
        // secure store has to be opened with the same values to read what the first one wrote.
        desktop::SqlitePrefs plain(file);
        desktop::SodiumSecurePrefs secure(plain, desktop::SodiumSecurePrefs::Stretch::Minimum);
        ASSERT_EQ(secure.Open(pass, salt), "");
        // 25 + 15 + 120 + 5 * (11 + 12) + 100
        EXPECT_EQ(secure.GetString("xp"), "375");
        EXPECT_EQ(secure.GetString("newHighscore"), "5000000000");
        EXPECT_EQ(plain.GetInt("rightQuestAnswered"), 12);
        EXPECT_EQ(plain.GetInt("numberOfOriginalWon"), 1);
        // The secure store writes through the plain one, so a look past it must not find XP under
        // its own name.
        EXPECT_EQ(plain.GetString("xp", "<none>"), "<none>") << "XP must not sit in the clear";
    }
    std::error_code ec;
    // The error code keeps a failed clean-up from throwing and failing the test.
    std::filesystem::remove_all(folder, ec);
}

// --- the component ---

TEST_F(GameStatsTest, OneInstanceAndTheConsoleSeesItsFields) {
    GameStats& first = Build();
    // Adding a second component makes it destroy itself, yet the reference can still be read until
    // the next frame removes it.
    GameStats& second = t.CurrentScene()->Add<GameStats>("GameStats2");
    EXPECT_TRUE(second.Destroyed());
    t.RunFrames(1);  // the second one is gone now; the first stays the instance
    EXPECT_EQ(GameStats::_instance, &first);
    EXPECT_EQ(t.CurrentScene()->Find("GameStats2"), nullptr);

    SetXp(100);
    // Question 6 adds 18 to the 100.
    first.AddAnsweredQuest(true, 6);
    nlohmann::json state;
    first.WriteState(state);
    EXPECT_EQ(state["rigthAnsweredQuestionsNumber"], 1);
    EXPECT_EQ(state["answeredQuestionsNumber"], 1);
    EXPECT_EQ(state["xp"], "118");
    // The two levels differ on purpose: 118 XP is level 2, while `curlevel` stays at the 1 seen at
    // the start because nothing has called CheckForNewLevel.
    EXPECT_EQ(state["level"], 2);
    EXPECT_EQ(state["curlevel"], 1);
    EXPECT_EQ(state["statsText"]["rightPercent"], "100.00%");

    t.NewScene("Empty", [](host::Scene&) {});
    // The instance is cleared with its scene, so later code finds null and not a pointer to a
    // destroyed component.
    EXPECT_EQ(GameStats::_instance, nullptr);
}

}  // namespace
