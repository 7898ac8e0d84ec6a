#pragma once
// A player-account backend for tests that behaves like a small in-memory server: accounts by
// device id or custom id, the player's user data and statistics, and leaderboards the test
// scripts. Every call is recorded; the test can take the backend offline, fail the next calls
// or the next login, and read what the game sent. Callbacks are delivered on Poll().

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/player_backend.h"

namespace testing {

class FakePlayerBackend : public host::PlayerBackend {
 public:
    struct LoginCall {
        bool withDeviceId = false;  // else a custom id
        std::string id;
        bool createAccount = false;
    };
    struct LeaderboardCall {
        std::string statistic;
        bool aroundPlayer = false;
        int startPosition = 0;
        int maxResults = 0;
        std::optional<int> version;
    };
    struct Account {
        std::string playerId;
        std::string displayName;
        std::string avatarUrl;
        host::UserData data;
        std::map<std::string, int32_t> statistics;
    };

    // --- scripting ---
    // An account that exists before the game logs in (a returning player).
    Account& AddAccount(const std::string& loginId, const std::string& playerId);
    // The account a login id leads to; nullptr when none.
    Account* FindAccount(const std::string& loginId);
    // The logged-in player's account; nullptr before a login.
    Account* Current();
    // Every call fails with `error` while offline (the logins included).
    void SetOffline(bool offline, std::string error = "backend unreachable");
    // The next `count` calls fail with `error`, whatever they are.
    void FailNextCalls(int count, std::string error = "backend error");
    // The answer of a leaderboard request: per statistic and version (nullopt: the current).
    void SetLeaderboard(const std::string& statistic, std::optional<int> version,
                        host::LeaderboardResult result);
    void SetLeaderboardAroundPlayer(const std::string& statistic, host::LeaderboardResult result);

    // --- what was called ---
    std::vector<LoginCall> logins;
    std::vector<std::string> displayNames;
    std::vector<std::string> avatarUrls;
    std::vector<host::UserData> userDataUpdates;
    int userDataGets = 0;
    std::vector<std::vector<host::StatisticValue>> statisticUpdates;
    int statisticsGets = 0;
    std::vector<LeaderboardCall> leaderboardCalls;

    // --- host::PlayerBackend ---
    void LoginWithDeviceId(const std::string& deviceId, bool createAccount,
                           LoginCallback done) override;
    void LoginWithCustomId(const std::string& customId, bool createAccount,
                           LoginCallback done) override;
    bool IsLoggedIn() const override { return !currentLoginId_.empty(); }
    std::string PlayerId() const override;
    void UpdateDisplayName(const std::string& displayName, ResultCallback done) override;
    void UpdateAvatarUrl(const std::string& avatarUrl, ResultCallback done) override;
    void UpdateUserData(const host::UserData& data, ResultCallback done) override;
    void GetUserData(UserDataCallback done) override;
    void UpdatePlayerStatistics(const std::vector<host::StatisticValue>& statistics,
                                ResultCallback done) override;
    void GetPlayerStatistics(StatisticsCallback done) override;
    void GetLeaderboard(const std::string& statistic, int startPosition, int maxResults,
                        std::optional<int> version, LeaderboardCallback done) override;
    void GetLeaderboardAroundPlayer(const std::string& statistic, int maxResults,
                                    LeaderboardCallback done) override;
    void Poll() override;

    size_t PendingCallbacks() const { return pending_.size(); }

 private:
    // The failure a call meets now, if any (offline, a scripted failure, not logged in).
    std::optional<std::string> Failure(bool needsLogin);
    void Login(const LoginCall& call, LoginCallback done);
    void Simple(const std::optional<std::string>& failure, const std::function<void()>& apply,
                ResultCallback done);
    void Later(std::function<void()> fn) { pending_.push_back(std::move(fn)); }

    std::map<std::string, Account> accounts_;  // by login id
    std::string currentLoginId_;
    int createdAccounts_ = 0;
    bool offline_ = false;
    std::string offlineError_;
    int failNext_ = 0;
    std::string failError_;
    std::map<std::pair<std::string, int>, host::LeaderboardResult> boards_;  // version -1: current
    std::map<std::string, host::LeaderboardResult> around_;
    std::deque<std::function<void()>> pending_;
};

}  // namespace testing
