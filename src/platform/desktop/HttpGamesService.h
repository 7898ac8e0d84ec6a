#pragma once
// The desktop's games service: velquor-server's "/games/" endpoints at the web service's base
// address (docs/games-service-protocol.md). The local player signs in under a name (from the
// settings, else the system's user); the first sign-in of that name on a server claims it with
// a secret this service makes once and keeps in the data folder, so only this player's copies
// of the game can sign in under it. The session token is kept in memory only.
//
// Offline is an ordinary signed-out state: each call fails with a clear error once its request
// has failed, logged once, and nothing waits. The game draws its own leaderboard and
// achievement windows; real-time rooms fail with a clear error.

#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/games_service.h"
#include "host/http.h"

namespace desktop {

class HttpGamesService : public host::GamesService {
 public:
    static constexpr const char* kSecretFileName = "games-service-secret";
    static constexpr const char* kRoomsUnavailable = "real-time rooms are not available";

    struct Config {
        std::string baseAddress;  // "http://host:port"; empty: no games service
        std::string dataFolder;   // where the claim secret is kept
        std::string playerName;   // empty: the system's user name
    };

    HttpGamesService(host::Http& http, Config config);

    void Activate() override;
    void Authenticate(ResultCallback done) override;
    bool IsAuthenticated() const override { return !token_.empty(); }
    void SignOut() override;
    host::GamesUser LocalUser() const override;
    std::string SessionToken() const override { return token_; }

    void ReportScore(const std::string& leaderboardId, uint64_t score,
                     ResultCallback done) override;
    void LoadScores(const host::ScoreQuery& query, ScoresCallback done) override;
    void LoadUsers(const std::vector<std::string>& userIds, UsersCallback done) override;
    void ShowLeaderboardUI(std::string_view leaderboardId = {}) override;

    void ReportProgress(const std::string& achievementId, double percent,
                        ResultCallback done) override;
    void LoadAchievements(AchievementsCallback done) override;
    void ShowAchievementsUI() override;

    void CreateQuickGame(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                         std::shared_ptr<host::RoomListener> listener) override;
    void CreateWithInvitationScreen(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                    std::shared_ptr<host::RoomListener> listener) override;
    bool SendMessageToAll(bool reliable, const host::Bytes& data) override;
    std::optional<host::RoomParticipant> GetSelf() const override { return std::nullopt; }
    std::vector<host::RoomParticipant> GetConnectedParticipants() const override { return {}; }
    bool IsRoomConnected() const override { return false; }
    void LeaveRoom() override {}

    void Poll() override;

    size_t Pending() const { return inFlight_.size() + ready_.size(); }
    const std::string& BaseAddress() const { return base_; }
    const std::string& PlayerName() const { return name_; }
    std::string SecretPath() const;
    // The name of the system's user, or "Player" when it has none.
    static std::string SystemUserName();
    // Digits in groups of three: 1234567 -> "1,234,567".
    static std::string FormatScore(uint64_t value);

 private:
    struct Answer {
        bool success = false;
        std::string error;
        nlohmann::json body;
    };
    using Then = std::function<void(const Answer&)>;
    struct InFlight {
        host::RequestPtr request;
        std::string path;
        Then then;
    };

    void Call(const std::string& path, const nlohmann::json& body, bool needsSession, Then then);
    void Fail(std::string error, Then then);
    static Answer Read(const host::WebRequest& request);
    // The claim secret of the data folder, made and stored on first use; empty (logged) when
    // it can be neither read nor stored.
    std::string ClaimSecret();
    void FailRoom(std::shared_ptr<host::RoomListener> listener);

    host::Http& http_;
    std::string base_;
    std::string dataFolder_;
    std::string name_;
    std::string secret_;
    std::string token_;
    std::string userId_;
    std::string userName_;
    std::vector<InFlight> inFlight_;
    std::deque<std::function<void()>> ready_;
};

}  // namespace desktop
