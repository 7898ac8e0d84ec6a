#pragma once
// The player-account backend reached over HTTP: JSON posted to the base address's "/backend/"
// endpoints (docs/backend-protocol.md). The session token of the login travels in an
// "Authorization: Bearer" header and is kept in memory only. With no base address, or when the
// server cannot be reached, every call completes with success = false and a clear error.
//
// Poll() delivers the answers of finished requests; the HTTP client itself is polled by the
// engine, before this.

#include <chrono>
#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/http.h"
#include "host/player_backend.h"

namespace desktop {

class HttpPlayerBackend : public host::PlayerBackend {
 public:
    struct Config {
        std::string baseAddress;  // "https://host:port"; empty: no backend
        std::string titleId;      // the edition code, so one server can hold every edition
        // The games-service session that proves a custom id (the games-service name) is this
        // player's; empty while not signed in. A custom-id login waits for it up to
        // `credentialWaitSeconds`, as the sign-in of a start may still be under way.
        std::function<std::string()> customIdCredential;
        double credentialWaitSeconds = 30;
    };

    HttpPlayerBackend(host::Http& http, Config config);

    void LoginWithDeviceId(const std::string& deviceId, bool createAccount,
                           LoginCallback done) override;
    void LoginWithCustomId(const std::string& customId, bool createAccount,
                           LoginCallback done) override;
    bool IsLoggedIn() const override { return !sessionToken_.empty(); }
    std::string PlayerId() const override { return playerId_; }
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

    // Calls still waiting for their answer.
    size_t Pending() const { return inFlight_.size() + ready_.size() + waiting_.size(); }
    // The normalised base address; empty when none (or an unusable one) is configured.
    const std::string& BaseAddress() const { return base_; }

 private:
    // What came back: success with the answer's object, or the reason of the failure.
    struct Answer {
        bool success = false;
        std::string error;
        nlohmann::json body;
    };
    using Then = std::function<void(const Answer&)>;

    // `bearer`, when given, is sent instead of the session token (a login's credential).
    void Call(const std::string& path, const nlohmann::json& body, bool needsLogin, Then then,
              const std::string& bearer = {});
    void Login(const char* member, const std::string& id, bool createAccount, LoginCallback done);
    void Simple(const std::string& path, const nlohmann::json& body, ResultCallback done);
    void Leaderboard(const std::string& path, const nlohmann::json& body, LeaderboardCallback done);
    static Answer Read(const host::WebRequest& request);

    struct InFlight {
        host::RequestPtr request;
        std::string path;
        Then then;
    };

    // Custom-id logins waiting for the games-service session.
    struct WaitingLogin {
        std::string customId;
        bool createAccount = false;
        LoginCallback done;
        std::chrono::steady_clock::time_point deadline;
    };
    std::vector<WaitingLogin> waiting_;
    std::function<std::string()> customIdCredential_;
    double credentialWaitSeconds_ = 30;

    host::Http& http_;
    std::string base_;
    std::string titleId_;
    std::string playerId_;
    std::string sessionToken_;
    std::vector<InFlight> inFlight_;
    std::deque<std::function<void()>> ready_;
};

}  // namespace desktop
