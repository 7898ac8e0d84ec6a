#pragma once
// The player's profile at the player-account backend: the login at start (the games-service
// nickname as custom id once there is one, else the device id), the display name and the
// avatar number, the six progress values backed up after every finished game and duel and
// restored on a new device, the weekly count of duel wins as a backend statistic, and the
// requests behind the weekly duel leaderboard window. Until a login has given
// `localPlayerId`, nothing but the login reaches the backend. Requests are fire-and-forget:
// a failure is logged once and play goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/component.h"
#include "host/player_backend.h"
#include "host/random.h"
#include "online/ProfileRestored.h"

class LeaderboardUi;

class CloudProfileSingleton : public host::Component {
 public:
    static CloudProfileSingleton* _instance;

    // Plain store: the backend's player id after a login, and the last place the weekly
    // leaderboard showed the player at (from 1; 0 for none yet).
    static constexpr std::string_view kPlayerIdKey = "norvelid";
    static constexpr std::string_view kWeeklyPlaceKey = "weeklyDuelPlace";
    static constexpr std::string_view kNicknameKey = "nickname";
    static constexpr std::string_view kStatistic = "duelwins";

    std::string localPlayerId;
    ProfileRestored* menuUiScr = &ProfileRestored::None();
    LeaderboardUi* leaderboardUI = nullptr;

    // Set with the scene: a restored backup reaches the statistics and the menu's labels.
    std::function<void(int32_t)> duelWinsRestored;
    std::function<void()> experienceRestored;
    std::function<void()> showHighscore;
    std::function<void()> showLevel;

    // What the last login did, for the console and the tests.
    bool loginAnswered = false;
    bool newlyCreated = false;
    std::string lastError;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // Logs in with a custom id (the games-service nickname), creating the account if needed.
    void LoginWithSocialNick(const std::string& nickToLogin);
    // Uploads "dailychallengemoney", "originalmoney", "timebasedmoney", "moneywon",
    // "duelwins" and "experience" from the stores.
    void SetUserData();
    // Downloads the backup and restores every value that is greater there.
    void GetUserData();
    // Sends the encrypted "weeklyDuelWins" as the backend statistic "duelwins".
    void UpdateDuelWins();
    // Logs every statistic of the player as "Statistic (name): value".
    void GetStatistics();
    void SetUserDisplayName(const std::string& displayName);
    // The avatar URL holds the number of the player's avatar (encrypted "avatar", default 3).
    void SetAvatarImageUrl();

    // The weekly duel leaderboard's requests; their answers go to `leaderboardUI`.
    void GetWeeklyLeaderboardAroundPlayer();
    void GetWeeklyLeaderboardTop();
    void GetPreviousWeeklyLeaderboardTop(int leaderboardVersion);
    void OnCloudProfileError(const std::string& error);

    // The six values as SetUserData sends them; a stored total that is not a decimal 64-bit
    // integer is left out (logged) so a corrupt local value never overwrites the backup.
    host::UserData CollectUserData() const;
    // Compares a downloaded backup with the local values and takes every greater one; true
    // when the backup lacks a value or holds a smaller one, so an upload should follow.
    bool RestoreUserData(const host::UserData& data);

 private:
    void OnLogin(const host::LoginResult& result);
    // A display name for a new account without a nickname: "Player" and 1 to 89999999.
    std::string NewPlayerName();

    // The names of new accounts draw from a stream of their own, so the answer of a login,
    // which comes whenever the network allows, never moves the game's own draws.
    host::PcgRandom nameRandom_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
