#pragma once
// The bridge to the phone games service for scores: the sign-in (remembered, so every later
// start signs in again), the five leaderboards a finished game or duel reports to, the
// service's leaderboard screens behind the result screen's button, the sign-in alert, and the
// game's own leaderboard window of the daily challenge's best five around the player. A
// report while signed out sends nothing and is not kept for later; a screen asked for while
// signed out opens the sign-in alert instead. The room duel that shares this component's name
// is the duel side's (its room states are declared here so both sides agree on them).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "host/component.h"
#include "host/games_service.h"
#include "host/routines.h"
#include "host/screen.h"

namespace host {
class Animator;
class Binder;
class Button;
class Engine;
class Image;
class Label;
}  // namespace host

class LeaderboardsGP : public host::Component {
 public:
    enum class States {
        NotConnected = 0,
        Ready = 1,
        WaitingForMaster = 2,
        WaitingForNewQuestion = 3,
        Answering = 4,
        WaitingForAllToAnswer = 5,
        CheckingAnswer = 6,
        GameFinished = 7,
    };

    // Settings keys of the five leaderboard ids of this platform (the duel's is shared with
    // GameStats, which reports duels won).
    static constexpr std::string_view kLeaderboardKey = "gamesService.leaderboards.bank";
    static constexpr std::string_view kDailyKey = "gamesService.leaderboards.daily";
    static constexpr std::string_view kOriginalKey = "gamesService.leaderboards.original";
    static constexpr std::string_view kTimeBasedKey = "gamesService.leaderboards.timeBased";
    static constexpr std::string_view kMpKey = "gamesService.leaderboards.duelsWon";

    static constexpr size_t kRows = 5;

    static LeaderboardsGP* _instance;

    std::string leaderboard;
    std::string dailyleaderboard;
    std::string leaderboardOriginal;
    std::string leaderboardTimeBased;
    std::string leaderboardMp;
    int32_t localPlayerTempRank = 0;
    // The rating service's player id (plain "playerId").
    std::string playerId;
    std::string nickname;

    // The sign-in alert is up (its "Show" trigger was the last one fired).
    bool gcAlertShown = false;
    // The weekly duel window of the cloud profile was asked to open.
    bool mpLeaderboardWindowShown = false;

    // Plain store: 1 once the player has signed in; every later start signs in again.
    static constexpr std::string_view kUsePlayGamesKey = "useplaygames";
    static constexpr std::string_view kNicknameKey = "nickname";
    static constexpr std::string_view kPlayerIdKey = "playerId";
    // Legacy keys of the one-time highscore restore.
    static constexpr std::string_view kRestoredHighscoreKey = "restoredHighscore";
    static constexpr std::string_view kHighscoreKey = "highscore";
    static constexpr std::string_view kPlayerMoneyKey = "playermoney";

    // Told after each successful sign-in (the statistics report what was reached while
    // signed out; an open achievements window reloads). Set with the scene.
    std::function<void()> signedIn;
    // The menu's highscore label, refreshed after a restore. Set with the scene.
    std::function<void()> showHighscore;
    // The sign-in is under way: its answer has not come yet.
    bool signingIn = false;

    // The in-game leaderboard window as it shows, also without a screen.
    struct WindowRow {
        std::string name;
        std::string score;
        bool local = false;
        bool filled = false;  // a score is in the row (its background is not transparent)
    };
    struct Window {
        bool shown = false;
        bool loading = false;
        std::string topName;
        std::string topScore;
        std::array<WindowRow, kRows> rows{};
        bool badgeShown = false;
        std::string badgeText;
        size_t badgeRow = 0;
    };
    Window window;

    // What LoadAvatar last wrote for the duel's debug line.
    std::string avatarDebugText;

    struct Elements {
        host::Animator* gcAlert = nullptr;
        host::Animator* weeklyWindow = nullptr;
        host::Element* loadingText = nullptr;
        host::Label* topPlayerName = nullptr;
        host::Label* topPlayerScore = nullptr;
        std::array<host::Label*, kRows> playerNames{};
        std::array<host::Label*, kRows> playerScores{};
        std::array<host::Image*, kRows> playerBacks{};
        host::Element* playerPlusPosition = nullptr;
        host::Label* playerPlusPositionText = nullptr;
    };
    Elements elements;
    host::Color localPlayerColor{255, 212, 106, 90};
    host::Color playerColor{255, 255, 255, 24};

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    void OnAddScoreToLeaderBorad(int64_t scoreToAdd);
    void OnAddScoreToDailyLeaderBorad(int64_t scoreToAdd);
    void OnAddScoreToOriginalLeaderBoard(int64_t scoreToAdd);
    void OnAddScoreToTimeBasedLeaderBoard(int64_t scoreToAdd);
    void OnAddScoreToMpLeaderBoard(int64_t scoreToAdd);

    void OnShowLeaderBoard();
    void ShowDailyLeaderBoard();
    void ShowOriginalLeaderBoard();
    void ShowTimeBasedLeaderBoard();
    void ShowMpLeaderBoard();

    // Asks the games service to sign the local player in.
    void LogIn();
    void OnLogOut();

    void ShowGCAlert();
    void HideGCAlert();

    // The menu's leaderboard button: the window when signed in, else the sign-in alert.
    void OpenLeaderboards();
    void ShowWeeklyWindow(bool show);
    void ShowDailyWindow(bool show);
    void getWeeklyTop();
    void LoadUsersAndDisplay(const std::vector<std::string>& userIds,
                             const std::vector<host::LeaderboardScore>& scores);

    void SendPlayerStats();
    void getLocalPlayerScore();
    // Downloads a picture into `avatarImage` (the whole picture, stretched to the image), or
    // makes the image black on any failure. The picture is kept by the resources under a path
    // of its own, so the image draws it like a built-in one.
    host::Routine LoadAvatar(std::string AvatarURL, host::Image* avatarImage);

 private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool SignedIn() const;
    void ReportScore(const std::string& leaderboardId, int64_t score, std::string_view which);
    void ShowOne(const std::string& leaderboardId);
    void DrawWindow();
};
