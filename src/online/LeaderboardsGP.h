#pragma once
// The bridge to the phone games service for scores: the five leaderboards a finished game or
// duel reports to, and the service's leaderboard screens behind the result screen's button.
// A report while signed out sends nothing and is not kept for later; a screen asked for while
// signed out opens the sign-in alert instead. The room duel that shares this component's name
// is the duel side's (its room states are declared here so both sides agree on them).

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/component.h"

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

    static LeaderboardsGP* _instance;

    std::string leaderboard;
    std::string dailyleaderboard;
    std::string leaderboardOriginal;
    std::string leaderboardTimeBased;
    std::string leaderboardMp;
    int32_t localPlayerTempRank = 0;
    std::string nickname;

    // The sign-in alert is up (its "Show" trigger was the last one fired).
    bool gcAlertShown = false;
    // The weekly duel window of the cloud profile was asked to open.
    bool mpLeaderboardWindowShown = false;

    // Plain store: 1 once the player has signed in; every later start signs in again.
    static constexpr std::string_view kUsePlayGamesKey = "useplaygames";
    static constexpr std::string_view kNicknameKey = "nickname";

    // Told after each successful sign-in (the statistics report what was reached while
    // signed out; an open achievements window reloads). Set with the scene.
    std::function<void()> signedIn;
    // The sign-in is under way: its answer has not come yet.
    bool signingIn = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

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

 private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool SignedIn() const;
    void ReportScore(const std::string& leaderboardId, int64_t score, std::string_view which);
    void ShowOne(const std::string& leaderboardId);
};
