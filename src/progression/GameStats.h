#pragma once
// The player's record: what has been answered, played and won, the experience points and
// the level they give, one bonus-wheel spin per level gained, and the games service's
// achievements for passing fixed marks. It also owns the two lifetime money balances of the
// encrypted store, the bank total and the wallet, with checked 64-bit reads and writes for
// every part that pays a prize or takes a price.
//
// The eighteen counters live in memory between LoadStats and SaveAllStats (plain store).
// XP, spins, the weekly duel values and the money balances are read and written in the
// encrypted store at the moment of use, never cached, so every part sees the same value.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/component.h"

namespace host {
class SecurePrefs;
}

class GameStats : public host::Component {
 public:
    static GameStats* _instance;

    // Encrypted store.
    static constexpr std::string_view kXpKey = "xp";
    static constexpr int64_t kDefaultXp = 25;
    static constexpr std::string_view kSpinsKey = "spins";
    static constexpr std::string_view kWeeklyDuelWinsKey = "weeklyDuelWins";
    static constexpr std::string_view kWeeklyDuelSaveDateKey = "weeklyDuelSaveDate";
    static constexpr std::string_view kLooseStreakKey = "looseStreak";
    static constexpr std::string_view kBankKey = "newHighscore";
    static constexpr std::string_view kWalletKey = "newPlayerMoney";
    // Plain store, owned by the cloud profile; a new week clears it.
    static constexpr std::string_view kWeeklyDuelPlaceKey = "weeklyDuelPlace";

    // Settings holding the games service's ids: the prefix + the achievement field's name
    // ("gamesService.achievements.fiftyMillions"), and the duel leaderboard's id.
    static constexpr std::string_view kAchievementSettingPrefix = "gamesService.achievements.";
    static constexpr std::string_view kDuelLeaderboardSetting =
        "gamesService.leaderboards.duelsWon";

    // What each achievement is given for, to describe it in the achievements window.
    enum class AchievementKind {
        FirstAnswer,
        WinGame,
        WinTwoGames,
        RightAnswers,
        GamesPlayed,
        LoseFiveOnStart,
        Bank
    };
    struct AchievementInfo {
        std::string_view name;  // the field's name, as in the settings key
        AchievementKind kind;
        int64_t mark;  // the count or the bank total it takes; 0 where there is none
    };
    // The 21 achievements in the order a player reads them: the first steps, the counts
    // from the smallest mark up, then the bank.
    static const std::array<AchievementInfo, 21>& AchievementList();

    // One text per value label of the statistics window.
    struct StatsTexts {
        std::string level;
        std::string totalAnswered;
        std::string rightAnswered;
        std::string wrongAnswered;
        std::string rightPercent;
        std::string gamesPlayed;
        std::string gamesWon;
        std::string duelsPlayed;
        std::string duelsWon;
        std::string dailyChallengesCompleted;
        std::string totalMoney;
        bool operator==(const StatsTexts&) const = default;
    };

    // The level-up alert's two labels: the level the player had ("curlevel") and the spins
    // it grants ("+ 2").
    struct LevelAlertTexts {
        std::string level;
        std::string spins;
        bool operator==(const LevelAlertTexts&) const = default;
    };

    // The windows belong to the menu's presenter; the scene builder wires these to it. Left
    // unset, the window state below still moves and the console's `state` shows it.
    struct View {
        std::function<void(bool show, const StatsTexts& texts)> statsWindow;
        // Opened with "Show", closed with "Hide".
        std::function<void(bool show, const LevelAlertTexts& texts)> levelAlert;
        // Trigger of the new-level animation: "Show" a second after the alert opens, "Stay"
        // when it closes.
        std::function<void(std::string_view trigger)> newLevelAnimation;
        // The games service's sign-in alert ("Show"), asked for when achievements are
        // opened while signed out.
        std::function<void()> signInAlert;
    };
    View view;

    // The cloud profile's weekly statistic, sent after each weekly duel win; wired with the
    // scene.
    std::function<void()> updateDuelWins;

    // Counters, plain store, in the order of their keys.
    int32_t answeredFirstQuestion = 0;
    int32_t answeredQuestionsNumber = 0;
    int32_t rigthAnsweredQuestionsNumber = 0;
    int32_t wrongAnsweredQuestionsNumber = 0;
    int32_t numberOfWonGames = 0;
    int32_t numberOfPlayedGames = 0;
    int32_t numberOfLoosedGames = 0;
    int32_t numberOfLoosedFirstQuestGames = 0;
    int32_t numberOfDailyChallengesPlayed = 0;
    int32_t numberOfDailyChallengesCompleted = 0;
    int32_t numberOfTimeBasedPlayed = 0;
    int32_t numberOfTimeBasedWon = 0;
    int32_t numberOfOriginalPlayed = 0;
    int32_t numberOfOriginalWon = 0;
    int32_t numberOfClassicPlayed = 0;
    int32_t numberOfClassicWon = 0;
    int32_t numberOfMultiplayerPlayed = 0;
    int32_t numberOfMultiplayerWon = 0;

    // The level last shown to the player; a level computed above it is a level-up.
    int32_t curlevel = 1;
    // The scale of the level curve: a level starts at (xpConst * level)^2 XP. Whole, so
    // the curve is computed in exact integers.
    static constexpr int64_t xpConst = 5;
    // Spins the open level-up alert grants when it closes.
    int32_t spinsToAdd = 0;

    bool statsWindowShown = false;
    bool levelAlertShown = false;
    StatsTexts statsTexts;
    LevelAlertTexts levelAlertTexts;

    // The games service's achievement ids, from settings.
    std::string billionDollars, hundredMillions, fiftyMillions, fiveMillions;
    std::string oneQuestion, winTwoGames, winGame;
    std::string fiveKQuestions, oneKQuestions, fiveHundredsQuestions, twoHundredsQuestions,
        oneHundredQuestions, fiftyQuestions;
    std::string looseFiveGamesOnStart;
    std::string playTenKGames, playOneKGames, playFiveHundredGames, playTwoHundredGames,
        playOneHundredGames, playFiftyGames, playThirtyGames;
    std::string leaderboardMp;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // Game flow: `questNo` is the number of questions passed (0 to 15).
    void AddAnsweredQuest(bool answeredRight, int questNo);
    void AddPlayedGame(bool won, int lastQuesNo, std::string_view gameMode);
    void AddMultiplayerPlayed(bool won);
    void AddWeeklyDuelWin();
    // Reports the highest bank achievement reached by the new bank total.
    void CheckBank(int64_t bankMoney);

    // Opens the level-up alert and returns true when the level has risen since `curlevel`.
    bool CheckForNewLevel();
    int GetCurrentLevel() const;
    int64_t GetXPForLevel(int levelNo) const;
    // The way from the current level to the next, 0..1.
    float GetXPPartValue() const;
    void LoadCurLevel();
    void LoadStats();
    void SaveAllStats();

    void ShowStatsWindow(bool show);
    // true: opens the alert; false: grants the pending spins and closes it.
    void ShowLevelAlertWindow(bool show);
    void ShowNewLevelAnimation();
    void ShowAchievements();
    // The games service's id of an achievement by its field's name; empty when unknown.
    const std::string& AchievementId(std::string_view name) const;
    // Reports once more what the counters and the bank total have reached, the highest
    // mark of each group as the counting does: what was passed while signed out counts
    // from the sign-in on.
    void ReportReached();
    // Whether the counters and the bank total have reached an achievement's mark here, on
    // this device (what a signed-out player is shown).
    bool Reached(const AchievementInfo& info) const;

    // The statistics window's texts, from the counters, the XP and the bank total.
    StatsTexts GetStatsText() const;

    int64_t GetXP() const;
    int64_t GetBankTotal() const;
    int64_t GetWallet() const;

    // --- the rules, free of any store ---
    // Exact floor(sqrt(x)) of a 64-bit value (0 for negatives).
    static int64_t ISqrt(int64_t x);
    // max(1, floor(sqrt(xp) / 5)), exact over the whole 64-bit range.
    static int LevelForXp(int64_t xp);
    // 25 * level^2, capped at the largest 64-bit value.
    static int64_t XpForLevel(int levelNo);
    static int64_t XpForAnswer(int questNo);
    static int64_t XpForGame(bool won, std::string_view gameMode);
    // right / total * 100 with two decimals and "%", the decimal mark of the edition
    // ("12.35%" in "EN", "12,35%" in "DE"); "0.00%" (or "0,00%") before any answer.
    static std::string FormatRightPercent(int32_t right, int32_t total, std::string_view code);

    // --- the 64-bit totals of the encrypted store ---
    // Checked decimal parse (optional '-', digits only); false on anything else.
    static bool ParseTotal(std::string_view text, int64_t& out);
    static std::string FormatTotal(int64_t value);
    // A missing key reads as `defaultValue`; a corrupt text is logged and reads as it too.
    static int64_t ReadTotal(const host::SecurePrefs& store, std::string_view key,
                             int64_t defaultValue);
    static void WriteTotal(host::SecurePrefs& store, std::string_view key, int64_t value);
    // Adds to a total (capped at the 64-bit maximum, logged) and returns the new value;
    // does not flush.
    static int64_t AddToTotal(host::SecurePrefs& store, std::string_view key, int64_t amount,
                              int64_t defaultValue);
    // A prize: the bank total and the wallet each grow by `amount`, and the store is
    // flushed. Returns the new bank total, for CheckBank and the leaderboard. A negative
    // prize is refused (logged) and changes nothing.
    static int64_t PayPrize(host::SecurePrefs& store, int64_t amount);
    // A purchase: takes `price` from the wallet and flushes. False (nothing taken) when
    // the wallet holds less or the price is negative.
    static bool SpendFromWallet(host::SecurePrefs& store, int64_t price);

 private:
    void AddXp(int64_t gain);
    // Sends progress 100 for one achievement, when signed in.
    void ReportAchievement(const std::string& id, std::string_view name);
    bool SignedIn() const;
    host::SecurePrefs& Secure() const;
};
