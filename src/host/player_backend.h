#pragma once
// The player-account backend: login, profile (display name, avatar URL), user data as a
// text map, integer statistics and the leaderboards built on them, one version per week.
//
// Every call is asynchronous and its callback is delivered later, on the main thread, from
// Poll() (called once per frame): never inside the call and never from another thread.
// Before a successful login, and whenever the backend cannot be reached, calls complete with
// success = false and an error text; the game goes on without the backend.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct BackendResult {
    bool success = false;
    std::string error;  // why it failed; empty on success
};

struct LoginResult : BackendResult {
    std::string playerId;
    bool newlyCreated = false;
};

// Key to value text, all keys of the player.
using UserData = std::map<std::string, std::string>;

struct UserDataResult : BackendResult {
    UserData data;
};

struct StatisticValue {
    std::string name;
    int32_t value = 0;
};

struct StatisticsResult : BackendResult {
    std::vector<StatisticValue> statistics;
};

struct LeaderboardEntry {
    std::string playerId;
    std::string displayName;
    int32_t statValue = 0;
    int position = 0;  // 0 is the leader
    std::string avatarUrl;
};

struct LeaderboardResult : BackendResult {
    int version = 0;  // the leaderboard's version; a new one starts every week
    std::vector<LeaderboardEntry> entries;
};

class PlayerBackend {
 public:
    using LoginCallback = std::function<void(const LoginResult&)>;
    using ResultCallback = std::function<void(const BackendResult&)>;
    using UserDataCallback = std::function<void(const UserDataResult&)>;
    using StatisticsCallback = std::function<void(const StatisticsResult&)>;
    using LeaderboardCallback = std::function<void(const LeaderboardResult&)>;

    virtual ~PlayerBackend() = default;

    // Logs in, creating the account when `createAccount` is set and none exists yet. A new
    // login replaces the previous one.
    virtual void LoginWithDeviceId(const std::string& deviceId, bool createAccount,
                                   LoginCallback done) = 0;
    virtual void LoginWithCustomId(const std::string& customId, bool createAccount,
                                   LoginCallback done) = 0;
    virtual bool IsLoggedIn() const = 0;
    // The logged-in player's id; empty before a login succeeded.
    virtual std::string PlayerId() const = 0;

    virtual void UpdateDisplayName(const std::string& displayName, ResultCallback done) = 0;
    virtual void UpdateAvatarUrl(const std::string& avatarUrl, ResultCallback done) = 0;

    // Sets the given keys; keys not named keep their values.
    virtual void UpdateUserData(const UserData& data, ResultCallback done) = 0;
    // Every key of the player.
    virtual void GetUserData(UserDataCallback done) = 0;

    virtual void UpdatePlayerStatistics(const std::vector<StatisticValue>& statistics,
                                        ResultCallback done) = 0;
    virtual void GetPlayerStatistics(StatisticsCallback done) = 0;

    // Entries from `startPosition` (0-based), at most `maxResults`, of the current version or
    // of the version given. Each entry carries the display name and the avatar URL.
    virtual void GetLeaderboard(const std::string& statistic, int startPosition, int maxResults,
                                std::optional<int> version, LeaderboardCallback done) = 0;
    // At most `maxResults` entries of the current version around the logged-in player.
    virtual void GetLeaderboardAroundPlayer(const std::string& statistic, int maxResults,
                                            LeaderboardCallback done) = 0;

    // Delivers finished calls. Called once per frame.
    virtual void Poll() = 0;
};

}  // namespace host
