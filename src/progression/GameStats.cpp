/*
 * Keeps the player's lasting record and turns it into levels, texts and games-service reports.
 * Counters live in fields mirrored to the plain prefs, while XP, bank, wallet and spins are read
 * from the encrypted prefs each time they are needed. An Add method bumps the fields, writes both
 * stores inside one SaveBatch and then, if the player is signed in, reports what has been reached.
 * The level is not stored but derived from XP; CheckForNewLevel compares it with curlevel, and
 * closing the alert pays the spins. Start must load the counters before anything is counted,
 * because a save writes the whole set.
 */
#include "progression/GameStats.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "host/clock.h"
#include "host/games_service.h"
#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/save_batch.h"
#include "host/secure_prefs.h"
#include "host/settings.h"
#include "localisation/Localisation.h"
#include "money/MoneyFormatter.h"
#include "progression/Roulette.h"

// Set by the first Awake and cleared when that same object is destroyed, so users must be ready
// for null.
GameStats* GameStats::_instance = nullptr;

namespace {

constexpr std::string_view kTag = "GameStats";
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// A counter that has reached the top stays there: wrapping round would be undefined and
// would show the player a negative record.
void Bump(int32_t& counter) {
    if (counter < kMax32) ++counter;
}

// The sum is taken in 64 bits, where two 32-bit values cannot overflow, and then cut back:
// 2147483647 + 1 gives 2147483648, which is stored as 2147483647.
int32_t AddCapped32(int32_t value, int32_t amount) {
    int64_t sum = static_cast<int64_t>(value) + amount;
    return static_cast<int32_t>(
        std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), kMax32));
}

// Ties a counter to its name in the state output and its key in the prefs. The two texts can
// differ, and a changed key makes the stored count read as 0.
struct CounterKey {
    int32_t GameStats::*field;
    std::string_view name;
    std::string_view key;
};

// LoadStats, SaveAllStats and WriteState all loop over this table, so a counter left out of it is
// neither kept nor shown. The size must equal the number of rows: a spare row would hold a null
// member pointer, which the loops would then follow.
constexpr std::array<CounterKey, 18> kCounters{{
    {&GameStats::answeredFirstQuestion, "answeredFirstQuestion", "firstQuest"},
    {&GameStats::answeredQuestionsNumber, "answeredQuestionsNumber", "questAnswered"},
    {&GameStats::rigthAnsweredQuestionsNumber, "rigthAnsweredQuestionsNumber",
     "rightQuestAnswered"},
    {&GameStats::wrongAnsweredQuestionsNumber, "wrongAnsweredQuestionsNumber",
     "wrongQuestAnswered"},
    {&GameStats::numberOfWonGames, "numberOfWonGames", "answeredAllFifteen"},
    {&GameStats::numberOfPlayedGames, "numberOfPlayedGames", "playedGames"},
    {&GameStats::numberOfLoosedGames, "numberOfLoosedGames", "numberOfLoosedGames"},
    {&GameStats::numberOfLoosedFirstQuestGames, "numberOfLoosedFirstQuestGames",
     "numberOfLoosedFirstQuestGames"},
    {&GameStats::numberOfDailyChallengesPlayed, "numberOfDailyChallengesPlayed",
     "numberOfDailyChallengesPlayed"},
    {&GameStats::numberOfDailyChallengesCompleted, "numberOfDailyChallengesCompleted",
     "numberOfDailyChallengesCompleted"},
    {&GameStats::numberOfTimeBasedPlayed, "numberOfTimeBasedPlayed", "numberOfTimeBasedPlayed"},
    {&GameStats::numberOfTimeBasedWon, "numberOfTimeBasedWon", "numberOfTimeBasedWon"},
    {&GameStats::numberOfOriginalPlayed, "numberOfOriginalPlayed", "numberOfOriginalPlayed"},
    {&GameStats::numberOfOriginalWon, "numberOfOriginalWon", "numberOfOriginalWon"},
    {&GameStats::numberOfClassicPlayed, "numberOfClassicPlayed", "numberOfClassicPlayed"},
    {&GameStats::numberOfClassicWon, "numberOfClassicWon", "numberOfClassicWon"},
    {&GameStats::numberOfMultiplayerPlayed, "numberOfMultiplayerPlayed",
     "numberOfMultiplayerPlayed"},
    {&GameStats::numberOfMultiplayerWon, "numberOfMultiplayerWon", "numberOfMultiplayerWon"},
}};

// The name does double duty: joined to the settings prefix it finds the id in Awake, and
// AchievementId looks the field up by it.
struct AchievementField {
    std::string GameStats::*field;
    std::string_view name;
};

constexpr std::array<AchievementField, 21> kAchievements{{
    {&GameStats::billionDollars, "billionDollars"},
    {&GameStats::hundredMillions, "hundredMillions"},
    {&GameStats::fiftyMillions, "fiftyMillions"},
    {&GameStats::fiveMillions, "fiveMillions"},
    {&GameStats::oneQuestion, "oneQuestion"},
    {&GameStats::winTwoGames, "winTwoGames"},
    {&GameStats::winGame, "winGame"},
    {&GameStats::fiveKQuestions, "fiveKQuestions"},
    {&GameStats::oneKQuestions, "oneKQuestions"},
    {&GameStats::fiveHundredsQuestions, "fiveHundredsQuestions"},
    {&GameStats::twoHundredsQuestions, "twoHundredsQuestions"},
    {&GameStats::oneHundredQuestions, "oneHundredQuestions"},
    {&GameStats::fiftyQuestions, "fiftyQuestions"},
    {&GameStats::looseFiveGamesOnStart, "looseFiveGamesOnStart"},
    {&GameStats::playTenKGames, "playTenKGames"},
    {&GameStats::playOneKGames, "playOneKGames"},
    {&GameStats::playFiveHundredGames, "playFiveHundredGames"},
    {&GameStats::playTwoHundredGames, "playTwoHundredGames"},
    {&GameStats::playOneHundredGames, "playOneHundredGames"},
    {&GameStats::playFiftyGames, "playFiftyGames"},
    {&GameStats::playThirtyGames, "playThirtyGames"},
}};

// A group of achievements for one count, highest mark first: only the highest mark reached
// is reported.
struct Mark {
    // Compared with >=, so a count equal to the threshold has reached the mark. It is 64 bits wide
    // because the bank is measured with the same type.
    int64_t threshold;
    std::string GameStats::*field;
    std::string_view name;
};

// The falling order matters, as HighestReached stops at the first match. With 50 in front, 1200
// right answers would report 50 instead of 1000.
constexpr std::array<Mark, 6> kRightAnswerMarks{{
    {5000, &GameStats::fiveKQuestions, "fiveKQuestions"},
    {1000, &GameStats::oneKQuestions, "oneKQuestions"},
    {500, &GameStats::fiveHundredsQuestions, "fiveHundredsQuestions"},
    {200, &GameStats::twoHundredsQuestions, "twoHundredsQuestions"},
    {100, &GameStats::oneHundredQuestions, "oneHundredQuestions"},
    {50, &GameStats::fiftyQuestions, "fiftyQuestions"},
}};

constexpr std::array<Mark, 7> kPlayedGameMarks{{
    {10000, &GameStats::playTenKGames, "playTenKGames"},
    {1000, &GameStats::playOneKGames, "playOneKGames"},
    {500, &GameStats::playFiveHundredGames, "playFiveHundredGames"},
    {200, &GameStats::playTwoHundredGames, "playTwoHundredGames"},
    {100, &GameStats::playOneHundredGames, "playOneHundredGames"},
    {50, &GameStats::playFiftyGames, "playFiftyGames"},
    {30, &GameStats::playThirtyGames, "playThirtyGames"},
}};

// These marks are held against the bank total, which spending does not lower, and not against the
// wallet.
constexpr std::array<Mark, 4> kBankMarks{{
    {1000000000, &GameStats::billionDollars, "billionDollars"},
    {100000000, &GameStats::hundredMillions, "hundredMillions"},
    {50000000, &GameStats::fiftyMillions, "fiftyMillions"},
    {5000000, &GameStats::fiveMillions, "fiveMillions"},
}};

// Walks down from the highest mark: for 250 played games it passes 10000, 1000 and 500 and returns
// the row for 200. The pointer leads into a constant table, so it stays valid.
template <size_t N>
const Mark* HighestReached(const std::array<Mark, N>& marks, int64_t value) {
    for (const Mark& m : marks)
        if (value >= m.threshold) return &m;
    // Below the lowest mark there is nothing to report; callers must test for null before using
    // the row.
    return nullptr;
}

// A stored text shown in a log line: corrupt values can be anything, so only a prefix.
std::string Shown(std::string_view text) {
    std::string out(text.substr(0, 32));
    // The copy is at most 32 characters long, so a longer source means that something was cut off.
    if (text.size() > out.size()) out += "...";
    return out;
}

// A plain count of days lets AddWeeklyDuelWin subtract and compare dates across month and year
// ends without calendar rules of its own.
std::chrono::sys_days DayOf(const host::DateTime& dt) {
    return std::chrono::sys_days(std::chrono::year(dt.year) /
                                 std::chrono::month(static_cast<unsigned>(dt.month)) /
                                 std::chrono::day(static_cast<unsigned>(dt.day)));
}

// Exactly "yyyy-MM-dd" naming a real day.
bool ParseDate(std::string_view text, std::chrono::sys_days& out) {
    // Checking the length first makes the fixed positions below valid for any text, including an
    // empty one.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    // Takes digits alone, so signs and spaces fail where a library number parser might accept
    // them. At most four digits are read, which cannot overflow an int.
    auto digits = [&](size_t from, size_t count, int& value) {
        value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0;
    if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return false;
    std::chrono::year_month_day ymd{std::chrono::year(y),
                                    std::chrono::month(static_cast<unsigned>(m)),
                                    std::chrono::day(static_cast<unsigned>(d))};
    // Digits in the right places may still name no day, such as 2023-02-30. The output is written
    // only after this test, so a failed parse leaves it untouched.
    if (!ymd.ok()) return false;
    out = std::chrono::sys_days(ymd);
    return true;
}

std::string FormatDate(const host::DateTime& dt) {
    char text[16];
    // Zero padding gives the fixed ten characters that ParseDate insists on: 7 March 2025 becomes
    // "2025-03-07".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", dt.year, dt.month, dt.day);
    return text;
}

// The percentage text needs a language code even when no Localisation object exists, so English is
// assumed then.
std::string CurrentEdition() {
    return Localisation::_instance ? Localisation::_instance->curLang : std::string("EN");
}

}  // namespace

// --- lifecycle ---

void GameStats::Awake() {
    // A second copy leaves before it touches the shared pointer or the settings, so the first
    // object and its counts stay in charge.
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;

    const host::Settings& settings = *GetHost().settings;
    std::string missing;
    for (const AchievementField& a : kAchievements) {
        std::string key = std::string(kAchievementSettingPrefix) + std::string(a.name);
        // An empty id is kept as it is and marks the achievement as unreported. The names are
        // gathered so that one warning covers them all.
        this->*a.field = settings.Get(key);
        if ((this->*a.field).empty())
            missing += (missing.empty() ? "" : ", ") + std::string(a.name);
    }
    if (!missing.empty())
        host::Log::Warning(kTag, "no games-service id configured for the achievements " + missing +
                                     "; they are not reported");
    leaderboardMp = settings.Get(kDuelLeaderboardSetting);
    if (leaderboardMp.empty())
        host::Log::Warning(kTag, "no duel leaderboard id (setting \"" +
                                     std::string(kDuelLeaderboardSetting) +
                                     "\"); duels won are not reported");
}

void GameStats::Start() {
    // Saving writes all counters from memory, so counting before this load would replace the
    // stored numbers with the fields' starting values.
    LoadStats();
    host::Log::Info(kTag, "CUR LEVEL: " + std::to_string(curlevel));
}

void GameStats::OnDestroy() {
    // A duplicate that removed itself in Awake also comes through here and must not clear the
    // pointer to the surviving object.
    if (_instance == this) _instance = nullptr;
}

// Shows the internal state by counter name, not by prefs key, so rigthAnsweredQuestionsNumber
// appears under that spelling although it is stored as "rightQuestAnswered".
void GameStats::WriteState(nlohmann::json& out) const {
    for (const CounterKey& c : kCounters) out[std::string(c.name)] = this->*c.field;
    out["curlevel"] = curlevel;
    out["xpConst"] = xpConst;
    out["spinsToAdd"] = spinsToAdd;
    out["statsWindowShown"] = statsWindowShown;
    out["levelAlertShown"] = levelAlertShown;
    out["levelAlertTexts"] = {{"level", levelAlertTexts.level}, {"spins", levelAlertTexts.spins}};
    // Read through from the stores, as the game reads them; totals as decimal text so that
    // 64-bit values survive JSON readers that use doubles.
    out["xp"] = FormatTotal(GetXP());
    out["level"] = GetCurrentLevel();
    out["xpPart"] = GetXPPartValue();
    out["newHighscore"] = FormatTotal(GetBankTotal());
    out["newPlayerMoney"] = FormatTotal(GetWallet());
    const host::SecurePrefs& s = Secure();
    out["spins"] = s.GetInt(kSpinsKey, 0);
    out["weeklyDuelWins"] = s.GetInt(kWeeklyDuelWinsKey, 0);
    // A date that was never saved becomes JSON null, which keeps it apart from a stored but
    // unreadable text.
    out["weeklyDuelSaveDate"] = s.HasKey(kWeeklyDuelSaveDateKey)
                                    ? nlohmann::json(s.GetString(kWeeklyDuelSaveDateKey))
                                    : nlohmann::json();
    out["looseStreak"] = s.GetInt(kLooseStreakKey, 0);
    const StatsTexts texts = GetStatsText();
    out["statsText"] = {{"level", texts.level},
                        {"totalAnswered", texts.totalAnswered},
                        {"rightAnswered", texts.rightAnswered},
                        {"wrongAnswered", texts.wrongAnswered},
                        {"rightPercent", texts.rightPercent},
                        {"gamesPlayed", texts.gamesPlayed},
                        {"gamesWon", texts.gamesWon},
                        {"duelsPlayed", texts.duelsPlayed},
                        {"duelsWon", texts.duelsWon},
                        {"dailyChallengesCompleted", texts.dailyChallengesCompleted},
                        {"totalMoney", texts.totalMoney}};
}

// --- counting ---

void GameStats::AddAnsweredQuest(bool answeredRight, int questNo) {
    // The total rises for right and wrong answers alike; the split between them follows below. The
    // first-question counter too ignores whether the answer was right.
    Bump(answeredQuestionsNumber);
    if (questNo == 1) Bump(answeredFirstQuestion);

    // The experience and the counters of one answer commit together.
    host::SaveBatch batch(GetHost());
    // The XP depends on the question number alone, so a wrong answer to question 7 earns the same
    // 21 points as a right one.
    AddXp(XpForAnswer(questNo));

    Bump(answeredRight ? rigthAnsweredQuestionsNumber : wrongAnsweredQuestionsNumber);
    SaveAllStats();
    if (!batch.End()) host::Log::Error(kTag, "the answer's counters and XP were not flushed");

    // Being signed out loses no achievement: the counters are already written, and ReportReached
    // can derive the same reports from them later.
    if (!SignedIn()) return;
    ReportAchievement(oneQuestion, "oneQuestion");
    // The mark is worked out from the count each time, not from the moment it is crossed, so 137
    // right answers report the 100 mark again.
    if (const Mark* m = HighestReached(kRightAnswerMarks, rigthAnsweredQuestionsNumber))
        ReportAchievement(this->*m->field, m->name);
}

void GameStats::AddPlayedGame(bool won, int lastQuesNo, std::string_view gameMode) {
    // Both stay null for a mode not listed below. Such a game still counts in the overall totals
    // and, if won, earns XP, but has no counters of its own.
    int32_t* played = nullptr;
    int32_t* modeWon = nullptr;
    if (gameMode == "classic") {
        played = &numberOfClassicPlayed;
        modeWon = &numberOfClassicWon;
    } else if (gameMode == "daily") {
        played = &numberOfDailyChallengesPlayed;
        modeWon = &numberOfDailyChallengesCompleted;
    } else if (gameMode == "original") {
        played = &numberOfOriginalPlayed;
        modeWon = &numberOfOriginalWon;
    } else if (gameMode == "time") {
        played = &numberOfTimeBasedPlayed;
        modeWon = &numberOfTimeBasedWon;
    }

    Bump(numberOfPlayedGames);
    if (played) Bump(*played);

    host::SaveBatch batch(GetHost());
    // A lost game earns no XP here; what its questions earned was added by AddAnsweredQuest.
    if (won) {
        Bump(numberOfWonGames);
        if (modeWon) Bump(*modeWon);
        AddXp(XpForGame(true, gameMode));
    } else {
        Bump(numberOfLoosedGames);
        // Counts games lost on the very first question, which feed the looseFiveGamesOnStart
        // achievement.
        if (lastQuesNo == 1) Bump(numberOfLoosedFirstQuestGames);
    }
    SaveAllStats();
    if (!batch.End()) host::Log::Error(kTag, "the game's counters and XP were not flushed");

    if (!SignedIn()) return;
    // A player with two or more wins gets the winTwoGames report alone; winGame is reported while
    // the count is exactly one.
    if (numberOfWonGames >= 2)
        ReportAchievement(winTwoGames, "winTwoGames");
    else if (numberOfWonGames == 1)
        ReportAchievement(winGame, "winGame");
    if (numberOfLoosedFirstQuestGames >= 5)
        ReportAchievement(looseFiveGamesOnStart, "looseFiveGamesOnStart");
    if (const Mark* m = HighestReached(kPlayedGameMarks, numberOfPlayedGames))
        ReportAchievement(this->*m->field, m->name);
}

void GameStats::AddMultiplayerPlayed(bool won) {
    // Duels have their own counters: neither numberOfPlayedGames nor XP changes here, so duels do
    // not move the played-games marks.
    Bump(numberOfMultiplayerPlayed);
    host::SecurePrefs& secure = Secure();
    // The streak, the weekly wins and the counters of one duel commit together.
    host::SaveBatch batch(GetHost());
    if (!won) {
        // The streak lives in the encrypted store and has no field, so it is read, raised and
        // written back. A won duel sets it to 0.
        secure.SetInt(kLooseStreakKey, AddCapped32(secure.GetInt(kLooseStreakKey, 0), 1));
    } else {
        Bump(numberOfMultiplayerWon);
        secure.SetInt(kLooseStreakKey, 0);
        AddWeeklyDuelWin();
        if (SignedIn()) {
            if (leaderboardMp.empty()) {
                host::Log::Warning(kTag, "duels won not reported: no duel leaderboard id");
            } else {
                // The score sent is the lifetime number of duels won, not the weekly one. The
                // lower bound of 0 matters because the cast would turn a damaged count of -1 into
                // the largest unsigned value. The callback captures nothing, so it does not depend
                // on this object still existing.
                GetHost().gamesService->ReportScore(
                    leaderboardMp, static_cast<uint64_t>(std::max(numberOfMultiplayerWon, 0)),
                    [](const host::GamesResult& r) {
                        host::Log::Info(kTag, r.success ? "Update Score Success"
                                                        : "Update Score Fail: " + r.error);
                    });
            }
        }
    }
    secure.Save();
    SaveAllStats();
    if (!batch.End()) host::Log::Error(kTag, "the duel's counters were not flushed");
}

void GameStats::AddWeeklyDuelWin() {
    host::SecurePrefs& secure = Secure();
    host::Prefs& prefs = *GetHost().prefs;
    const host::Clock& clock = *GetHost().clock;
    int32_t wins = secure.GetInt(kWeeklyDuelWinsKey, 0);

    // Without a stored date no reset takes place, and the win is added to whatever count is there,
    // normally 0.
    if (secure.HasKey(kWeeklyDuelSaveDateKey)) {
        const host::DateTime local = clock.LocalDateTime();
        // Steps back to the Monday of the current week, with Sunday numbered 0: Monday (1) goes
        // back 0 days, Wednesday (3) goes back 2 and Sunday (0) goes back 6, so Sunday closes the
        // week instead of opening one.
        const std::chrono::sys_days monday =
            DayOf(local) - std::chrono::days((local.dayOfWeek + 6) % 7);
        std::string saved = secure.GetString(kWeeklyDuelSaveDateKey);
        std::chrono::sys_days savedDay{};
        bool newWeek = false;
        if (!ParseDate(saved, savedDay)) {
            // The count cannot be placed in any week; keeping it could carry an old week's
            // wins into this one.
            host::Log::Error(kTag, "weekly duel date \"" + Shown(saved) +
                                       "\" is not yyyy-MM-dd; a new week is started");
            newWeek = true;
        } else {
            // A saved day equal to this Monday still belongs to the current week and keeps the
            // count.
            newWeek = savedDay < monday;
        }
        if (newWeek) {
            // The place belongs to the week that has ended, so it is cleared along with its wins;
            // 0 stands for no place yet.
            prefs.SetInt(kWeeklyDuelPlaceKey, 0);
            wins = 0;
        }
    }

    // A new week's place (plain) and its first win (encrypted) commit together.
    host::SaveBatch batch(GetHost());
    // After a reset this writes 1, the win that opened the new week. The date is renewed with each
    // win, so it tells when the last one happened, not when the week began.
    secure.SetInt(kWeeklyDuelWinsKey, AddCapped32(wins, 1));
    secure.SetString(kWeeklyDuelSaveDateKey, FormatDate(clock.UtcDateTime()));
    secure.Save();
    prefs.Save();
    if (!batch.End()) host::Log::Error(kTag, "the weekly duel wins were not flushed");

    // Called after the writes, so a listener that reads the count back gets the new one.
    if (updateDuelWins) updateDuelWins();
}

const std::array<GameStats::AchievementInfo, 21>& GameStats::AchievementList() {
    using K = AchievementKind;
    // Built on first use and kept for the life of the program, so callers may hold the reference.
    // The marks repeat the thresholds of the three mark tables above; change both together, or
    // Reached and the reports will disagree.
    static const std::array<AchievementInfo, 21> list{{
        {"oneQuestion", K::FirstAnswer, 1},
        {"winGame", K::WinGame, 1},
        {"winTwoGames", K::WinTwoGames, 2},
        {"fiftyQuestions", K::RightAnswers, 50},
        {"oneHundredQuestions", K::RightAnswers, 100},
        {"twoHundredsQuestions", K::RightAnswers, 200},
        {"fiveHundredsQuestions", K::RightAnswers, 500},
        {"oneKQuestions", K::RightAnswers, 1000},
        {"fiveKQuestions", K::RightAnswers, 5000},
        {"playThirtyGames", K::GamesPlayed, 30},
        {"playFiftyGames", K::GamesPlayed, 50},
        {"playOneHundredGames", K::GamesPlayed, 100},
        {"playTwoHundredGames", K::GamesPlayed, 200},
        {"playFiveHundredGames", K::GamesPlayed, 500},
        {"playOneKGames", K::GamesPlayed, 1000},
        {"playTenKGames", K::GamesPlayed, 10000},
        {"looseFiveGamesOnStart", K::LoseFiveOnStart, 5},
        {"fiveMillions", K::Bank, 5000000},
        {"fiftyMillions", K::Bank, 50000000},
        {"hundredMillions", K::Bank, 100000000},
        {"billionDollars", K::Bank, 1000000000},
    }};
    return list;
}

// An unknown name and an achievement without a configured id both give an empty text. A found id
// is a reference to the member itself, so it is valid only as long as this object.
const std::string& GameStats::AchievementId(std::string_view name) const {
    static const std::string none;
    for (const AchievementField& a : kAchievements)
        if (a.name == name) return this->*a.field;
    return none;
}

bool GameStats::Reached(const AchievementInfo& info) const {
    using K = AchievementKind;
    // The right-answer, played-games and bank kinds use the mark from the list; the others compare
    // with fixed numbers, so changing their mark there has no effect here. Unlike the reports,
    // lower marks count too: 120 right answers satisfy both 50 and 100.
    switch (info.kind) {
        case K::FirstAnswer:
            return answeredQuestionsNumber > 0;
        case K::WinGame:
            return numberOfWonGames >= 1;
        case K::WinTwoGames:
            return numberOfWonGames >= 2;
        case K::RightAnswers:
            return rigthAnsweredQuestionsNumber >= info.mark;
        case K::GamesPlayed:
            return numberOfPlayedGames >= info.mark;
        case K::LoseFiveOnStart:
            return numberOfLoosedFirstQuestGames >= 5;
        case K::Bank:
            return GetBankTotal() >= info.mark;
    }
    // Control gets here only with a value outside the listed kinds, which counts as not reached.
    return false;
}

void GameStats::ReportReached() {
    // Brings the games service up to date from the stored record, for progress made while signed
    // out. It applies the same choices as the Add methods, so one report goes out per group, for
    // its highest mark.
    if (!SignedIn()) return;
    // AddAnsweredQuest can skip this test because an answer has just been counted there; here the
    // player may have answered nothing yet.
    if (answeredQuestionsNumber > 0) ReportAchievement(oneQuestion, "oneQuestion");
    if (const Mark* m = HighestReached(kRightAnswerMarks, rigthAnsweredQuestionsNumber))
        ReportAchievement(this->*m->field, m->name);
    if (numberOfWonGames >= 2)
        ReportAchievement(winTwoGames, "winTwoGames");
    else if (numberOfWonGames == 1)
        ReportAchievement(winGame, "winGame");
    if (numberOfLoosedFirstQuestGames >= 5)
        ReportAchievement(looseFiveGamesOnStart, "looseFiveGamesOnStart");
    if (const Mark* m = HighestReached(kPlayedGameMarks, numberOfPlayedGames))
        ReportAchievement(this->*m->field, m->name);
    CheckBank(GetBankTotal());
}

void GameStats::CheckBank(int64_t bankMoney) {
    // Tested here as well as in ReportReached, because this method can also be called by itself.
    if (!SignedIn()) return;
    if (const Mark* m = HighestReached(kBankMarks, bankMoney))
        ReportAchievement(this->*m->field, m->name);
}

// --- levels ---

int64_t GameStats::ISqrt(int64_t x) {
    // The square root of a negative number is undefined, and the unsigned cast would make -1
    // enormous. Returning 0 lets a damaged negative XP end up as level 1.
    if (x <= 0) return 0;
    const uint64_t v = static_cast<uint64_t>(x);
    // The double estimate is within one of the root over the whole range; the two loops
    // make it exact, comparing by division so that no square can overflow.
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r > v / r) --r;
    while (r + 1 <= v / (r + 1)) ++r;
    return static_cast<int64_t>(r);
}

int GameStats::LevelForXp(int64_t xp) {
    // floor(sqrt(xp) / 5) == floor(isqrt(xp) / 5): dividing by a whole number after taking
    // the floor loses nothing.
    int64_t level = ISqrt(xp) / xpConst;
    // XP 2500 has the root 50, and 50 / 5 gives level 10. XP under 25 would give level 0 and is
    // lifted to 1. Even the largest XP yields about 607 million levels, which fits an int.
    return static_cast<int>(std::max<int64_t>(level, 1));
}

int64_t GameStats::XpForLevel(int levelNo) {
    // The inverse of LevelForXp: level 3 gives 15, squared 225, the smallest XP of that level.
    // Widening before the absolute value keeps the most negative int valid.
    const int64_t scaled = std::abs(static_cast<int64_t>(levelNo)) * xpConst;
    // Testing the root before squaring avoids the overflow; a level too high to express needs the
    // largest possible XP.
    if (scaled > ISqrt(kMax64)) return kMax64;
    return scaled * scaled;
}

int64_t GameStats::XpForAnswer(int questNo) {
    // Later questions are worth more, in three steps: question 5 gives 5, question 6 gives 18,
    // question 10 gives 30 and question 11 gives 55. A number of 0 or less earns nothing, and
    // AddXp then writes nothing.
    if (questNo <= 0) return 0;
    if (questNo <= 5) return questNo;
    if (questNo <= 10) return 3 * static_cast<int64_t>(questNo);
    return 5 * static_cast<int64_t>(questNo);
}

int64_t GameStats::XpForGame(bool won, std::string_view gameMode) {
    if (!won) return 0;
    // Any mode other than "daily" earns 100, including one that AddPlayedGame does not know.
    return gameMode == "daily" ? 200 : 100;
}

int GameStats::GetCurrentLevel() const { return LevelForXp(GetXP()); }

int64_t GameStats::GetXPForLevel(int levelNo) const { return XpForLevel(levelNo); }

float GameStats::GetXPPartValue() const {
    // XP is read once so that the level and the position within it come from the same value. For
    // 150 XP the level is 2, from 100 to 225, so 50 of 125 points fill 0.4 of the bar.
    const int64_t xp = GetXP();
    const int level = LevelForXp(xp);
    const int64_t start = XpForLevel(level);
    const int64_t span = XpForLevel(level + 1) - start;
    // Guards the division: two levels that both hit the limit in XpForLevel would have no distance
    // between them, and the bar is then shown full.
    if (span <= 0) return 1.0f;
    // Below the first level's start (XP under 25) the bar is simply empty.
    const int64_t into = std::max<int64_t>(xp - start, 0);
    return std::clamp(static_cast<float>(into) / static_cast<float>(span), 0.0f, 1.0f);
}

// Here curlevel is the level the player has already been shown; it falls behind the level derived
// from XP until an alert is closed.
void GameStats::LoadCurLevel() { curlevel = GetCurrentLevel(); }

bool GameStats::CheckForNewLevel() {
    // Starting from 0 makes repeated calls harmless while the alert is open: the grant is worked
    // out afresh, not added up.
    spinsToAdd = 0;
    const int level = GetCurrentLevel();
    if (curlevel >= level) return false;
    // One spin per level gained, so going from level 2 to 4 in one go gives 2. They are only
    // promised here and reach the store when the alert closes.
    spinsToAdd = level - curlevel;
    ShowLevelAlertWindow(true);
    return true;
}

void GameStats::ShowLevelAlertWindow(bool show) {
    if (show) {
        levelAlertTexts.spins = "+ " + std::to_string(spinsToAdd);
        // Still the old level: the new-level animation counts it up.
        levelAlertTexts.level = std::to_string(curlevel);
        levelAlertShown = true;
        if (view.levelAlert) view.levelAlert(true, levelAlertTexts);
        Invoke("ShowNewLevelAnimation", 1.0f, [this] { ShowNewLevelAnimation(); });
        return;
    }

    // Closing is what pays. A close without a pending grant, such as a second one in a row, skips
    // the store because the amount was cleared the first time.
    if (spinsToAdd != 0) {
        host::SecurePrefs& secure = Secure();
        secure.SetInt(kSpinsKey, AddCapped32(secure.GetInt(kSpinsKey, 0), spinsToAdd));
        if (!secure.Save()) host::Log::Error(kTag, "the granted spins were not flushed");
        // The wheel need not exist at this moment; if it does, it is refreshed after the new
        // number of spins has been written.
        if (Roulette::_instance) Roulette::_instance->ShowSpinsTextsAndAnimation();
    }
    spinsToAdd = 0;
    // Moves the shown level up to the real one; otherwise the next CheckForNewLevel would grant
    // the same levels again.
    curlevel = GetCurrentLevel();
    // An alert closed within its first second must not start the animation afterwards.
    CancelInvoke("ShowNewLevelAnimation");
    levelAlertShown = false;
    if (view.levelAlert) view.levelAlert(false, levelAlertTexts);
    if (view.newLevelAnimation) view.newLevelAnimation("Stay");
}

void GameStats::ShowNewLevelAnimation() {
    if (view.newLevelAnimation) view.newLevelAnimation("Show");
}

// --- windows ---

GameStats::StatsTexts GameStats::GetStatsText() const {
    StatsTexts t;
    // Taken from XP and not from curlevel, so the window can show a new level before its alert has
    // been closed.
    t.level = std::to_string(GetCurrentLevel());
    t.totalAnswered = std::to_string(answeredQuestionsNumber);
    t.rightAnswered = std::to_string(rigthAnsweredQuestionsNumber);
    t.wrongAnswered = std::to_string(wrongAnsweredQuestionsNumber);
    t.rightPercent =
        FormatRightPercent(rigthAnsweredQuestionsNumber, answeredQuestionsNumber, CurrentEdition());
    t.gamesPlayed = std::to_string(numberOfPlayedGames);
    t.gamesWon = std::to_string(numberOfWonGames);
    t.duelsPlayed = std::to_string(numberOfMultiplayerPlayed);
    t.duelsWon = std::to_string(numberOfMultiplayerWon);
    t.dailyChallengesCompleted = std::to_string(numberOfDailyChallengesCompleted);
    // This is the bank, which purchases leave alone, so the figure can exceed what the player has
    // left to spend.
    t.totalMoney = MoneyFormatter::GetMoneyString(GetBankTotal());
    return t;
}

void GameStats::ShowStatsWindow(bool show) {
    // The texts are renewed only on opening; hiding hands the view the same ones again, so nothing
    // changes while the window goes away.
    if (show) statsTexts = GetStatsText();
    statsWindowShown = show;
    if (view.statsWindow) view.statsWindow(show, statsTexts);
}

void GameStats::ShowAchievements() {
    // The service's own screen needs a signed-in player; otherwise the view is asked to show the
    // sign-in alert.
    if (SignedIn()) {
        GetHost().gamesService->ShowAchievementsUI();
        return;
    }
    if (view.signInAlert) view.signInAlert();
}

// --- stores ---

void GameStats::LoadStats() {
    const host::Prefs& prefs = *GetHost().prefs;
    // A key that is not stored yet reads as 0, so a new player starts with empty counters.
    for (const CounterKey& c : kCounters) this->*c.field = prefs.GetInt(c.key, 0);
    LoadCurLevel();
}

void GameStats::SaveAllStats() {
    host::Prefs& prefs = *GetHost().prefs;
    // Writes the whole table even when one counter changed. A failed flush is logged and the
    // fields keep their values, so the next save writes them again.
    for (const CounterKey& c : kCounters) prefs.SetInt(c.key, this->*c.field);
    if (!prefs.Save()) host::Log::Error(kTag, "the counters were not flushed");
}

void GameStats::AddXp(int64_t gain) {
    // Ignoring zero and negative gains means XP cannot fall through this method, and a lost game
    // causes no write.
    if (gain <= 0) return;
    host::SecurePrefs& secure = Secure();
    AddToTotal(secure, kXpKey, gain, kDefaultXp);
    if (!secure.Save()) host::Log::Error(kTag, "the XP was not flushed");
}

int64_t GameStats::GetXP() const { return ReadTotal(Secure(), kXpKey, kDefaultXp); }

// PayPrize raises the bank and the wallet alike, but SpendFromWallet lowers only the wallet. The
// bank therefore measures what was won and the wallet what can be spent.
int64_t GameStats::GetBankTotal() const { return ReadTotal(Secure(), kBankKey, 0); }

int64_t GameStats::GetWallet() const { return ReadTotal(Secure(), kWalletKey, 0); }

// The store belongs to the host, not to this object, which is why a const method can hand out a
// writable reference.
host::SecurePrefs& GameStats::Secure() const { return *GetHost().securePrefs; }

bool GameStats::SignedIn() const { return GetHost().gamesService->IsAuthenticated(); }

void GameStats::ReportAchievement(const std::string& id, std::string_view name) {
    // Ids missing from the settings were left empty by Awake; this stops an empty id from being
    // sent.
    if (id.empty()) {
        host::Log::Warning(kTag, "achievement " + std::string(name) + " has no id; not reported");
        return;
    }
    // Achievements are reported as complete, with no partial steps, because callers get here only
    // after the condition is met. The callback uses nothing of this object, so a late answer is
    // harmless.
    GetHost().gamesService->ReportProgress(id, 100.0, [](const host::GamesResult& r) {
        host::Log::Info(kTag, std::string("Progress reported: ") + (r.success ? "true" : "false"));
    });
}

// --- totals ---

std::string GameStats::FormatRightPercent(int32_t right, int32_t total, std::string_view code) {
    // Only the English editions write a decimal point; every other edition's locale uses
    // a comma.
    const char mark = (code == "EN" || code == "GB") ? '.' : ',';
    // Stays 0 when nothing has been answered, which avoids a division by zero and shows as 0 with
    // two decimals.
    int64_t hundredths = 0;
    if (total > 0) {
        // right / total * 100 in hundredths, rounded half away from zero, in integers so
        // that 1/8 is exactly "12.50%" and not a binary neighbour of it.
        const int64_t scaled = static_cast<int64_t>(right) * 10000;
        const int64_t whole = total;
        // Adding half the divisor before the truncating division does the rounding. For 2 of 3,
        // scaled is 20000, and (40000 + 3) / 6 gives 6667, shown as 66.67 in English. The sign
        // follows scaled so that negative values round outwards too.
        hundredths = (2 * scaled + (scaled < 0 ? -whole : whole)) / (2 * whole);
    }
    // The sign is split off first, because a remainder of a negative number is negative and would
    // put a second minus after the decimal mark.
    const int64_t magnitude = hundredths < 0 ? -hundredths : hundredths;
    char text[48];
    std::snprintf(text, sizeof text, "%s%lld%c%02lld%%", hundredths < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 100), mark,
                  static_cast<long long>(magnitude % 100));
    return text;
}

bool GameStats::ParseTotal(std::string_view text, int64_t& out) {
    return MoneyFormatter::ParseAmount(text, out);
}

std::string GameStats::FormatTotal(int64_t value) { return std::to_string(value); }

int64_t GameStats::ReadTotal(const host::SecurePrefs& store, std::string_view key,
                             int64_t defaultValue) {
    // An absent key is normal and gives the default silently, while an unreadable text is logged.
    // The bad text stays stored until a write; AddToTotal would then count on from the default and
    // replace it.
    if (!store.HasKey(key)) return defaultValue;
    const std::string text = store.GetString(key);
    int64_t value = 0;
    if (ParseTotal(text, value)) return value;
    host::Log::Error(kTag, "stored \"" + std::string(key) + "\" = \"" + Shown(text) +
                               "\" is not a 64-bit decimal; read as " +
                               std::to_string(defaultValue));
    return defaultValue;
}

void GameStats::WriteTotal(host::SecurePrefs& store, std::string_view key, int64_t value) {
    // Sets the value without saving, so that callers can change several totals and flush them
    // once.
    store.SetString(key, FormatTotal(value));
}

int64_t GameStats::AddToTotal(host::SecurePrefs& store, std::string_view key, int64_t amount,
                              int64_t defaultValue) {
    const int64_t before = ReadTotal(store, key, defaultValue);
    constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
    int64_t after = 0;
    // The room left is compared before adding, because signed overflow is undefined. With 10 below
    // the limit and a gain of 25, the test holds and the total stops at the limit.
    if (amount > 0 && before > kMax64 - amount) {
        after = kMax64;
        host::Log::Warning(kTag, "\"" + std::string(key) + "\" reached the 64-bit limit");
    } else if (amount < 0 && before < kMin64 - amount) {
        after = kMin64;
        host::Log::Warning(kTag, "\"" + std::string(key) + "\" reached the 64-bit limit");
    } else {
        after = before + amount;
    }
    WriteTotal(store, key, after);
    return after;
}

int64_t GameStats::PayPrize(host::SecurePrefs& store, int64_t amount) {
    // Refusing a negative amount keeps a prize from taking money away; the caller gets the
    // unchanged bank back.
    if (amount < 0) {
        host::Log::Error(kTag, "a negative prize of " + std::to_string(amount) + " is refused");
        return ReadTotal(store, kBankKey, 0);
    }
    // Both totals are set before the single save, so neither is flushed without the other by this
    // method. The new bank is returned, but checking it for achievements is left to the caller.
    const int64_t bank = AddToTotal(store, kBankKey, amount, 0);
    AddToTotal(store, kWalletKey, amount, 0);
    if (!store.Save()) host::Log::Error(kTag, "the prize was not flushed");
    return bank;
}

bool GameStats::SpendFromWallet(host::SecurePrefs& store, int64_t price) {
    // A negative price would add money to the wallet, since it is subtracted below.
    if (price < 0) {
        host::Log::Error(kTag, "a negative price of " + std::to_string(price) + " is refused");
        return false;
    }
    const int64_t wallet = ReadTotal(store, kWalletKey, 0);
    // A price equal to the wallet is allowed and leaves 0. After this test the subtraction can
    // neither go below zero nor overflow.
    if (wallet < price) return false;
    WriteTotal(store, kWalletKey, wallet - price);
    if (!store.Save()) host::Log::Error(kTag, "the purchase was not flushed");
    return true;
}
