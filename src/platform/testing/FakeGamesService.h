#pragma once
// A recording games service for tests. Every call is recorded; outcomes are scripted (sign-in
// succeeds or not, score reports fail, the scores and users a query returns); callbacks are
// delivered on Poll(), as the real services do. Rooms are fed by the test: it connects the
// room, adds and removes participants and delivers messages, and reads what the game sent.
// Participant changes take effect when their callback is delivered, so the game sees the new
// list inside its callback.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/games_service.h"

namespace testing {

class FakeGamesService : public host::GamesService {
 public:
    struct ScoreReport {
        std::string leaderboardId;
        uint64_t score = 0;
    };
    struct ProgressReport {
        std::string achievementId;
        double percent = 0;
    };
    struct RoomRequest {
        uint32_t minOpponents = 0;
        uint32_t maxOpponents = 0;
        uint32_t variant = 0;
        bool invitationScreen = false;
    };
    struct SentMessage {
        bool reliable = false;
        host::Bytes data;
    };

    FakeGamesService();

    // --- scripting ---
    // The local user the next successful sign-in brings.
    void SetLocalUser(host::GamesUser user) { user_ = std::move(user); }
    // The outcome of the following Authenticate() calls.
    void SetAuthenticateOutcome(bool success, std::string error = "sign-in cancelled");
    // Signs in or out at once, without a call (a service already signed in at start).
    void SetSignedIn(bool signedIn) { signedIn_ = signedIn; }
    // With false, score and progress reports fail (signed in or not) with `error`.
    void SetReportsSucceed(bool succeed, std::string error = "service unavailable");
    // The answer of LoadScores for a leaderboard (success, scores, own score, range).
    void SetScores(const std::string& leaderboardId, host::ScoresResult result);
    // Users LoadUsers can find.
    void AddUser(host::GamesUser user) { knownUsers_.push_back(std::move(user)); }

    // --- what was called ---
    int activateCalls = 0;
    int authenticateCalls = 0;
    int signOutCalls = 0;
    std::vector<ScoreReport> scoreReports;
    std::vector<host::ScoreQuery> scoreQueries;
    std::vector<std::vector<std::string>> userQueries;
    std::vector<std::string> leaderboardScreens;  // "" for the screen of all leaderboards
    std::vector<ProgressReport> progressReports;
    int achievementsQueries = 0;
    int achievementsScreens = 0;
    std::vector<RoomRequest> roomRequests;
    std::vector<SentMessage> sentMessages;
    int leaveRoomCalls = 0;

    // --- the room ---
    // The room opens: `self` and `others` are the connected participants (self first).
    // Fails when no room was asked for.
    bool ConnectRoom(host::RoomParticipant self, std::vector<host::RoomParticipant> others);
    // Setting up the room failed.
    bool FailRoom(std::string error = "matchmaking failed");
    void FeedSetupProgress(float percent);
    void FeedPeersConnected(std::vector<host::RoomParticipant> peers);
    void FeedPeersDisconnected(std::vector<std::string> participantIds);
    void FeedParticipantLeft(host::RoomParticipant participant);
    void FeedMessage(const std::string& senderId, host::Bytes data, bool reliable = true);
    // The service drops the room by itself (connection lost).
    void FeedLeftRoom();
    bool HasListener() const { return listener_ != nullptr; }

    // --- host::GamesService ---
    void Activate() override { ++activateCalls; }
    void Authenticate(ResultCallback done) override;
    bool IsAuthenticated() const override { return signedIn_; }
    void SignOut() override;
    host::GamesUser LocalUser() const override;
    void ReportScore(const std::string& leaderboardId, uint64_t score,
                     ResultCallback done) override;
    void LoadScores(const host::ScoreQuery& query, ScoresCallback done) override;
    void LoadUsers(const std::vector<std::string>& userIds, UsersCallback done) override;
    void ShowLeaderboardUI(std::string_view leaderboardId = {}) override;
    void ReportProgress(const std::string& achievementId, double percent,
                        ResultCallback done) override;
    void LoadAchievements(AchievementsCallback done) override;
    void ShowAchievementsUI() override { ++achievementsScreens; }
    void CreateQuickGame(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                         std::shared_ptr<host::RoomListener> listener) override;
    void CreateWithInvitationScreen(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                    std::shared_ptr<host::RoomListener> listener) override;
    bool SendMessageToAll(bool reliable, const host::Bytes& data) override;
    std::optional<host::RoomParticipant> GetSelf() const override;
    std::vector<host::RoomParticipant> GetConnectedParticipants() const override;
    bool IsRoomConnected() const override { return connected_; }
    void LeaveRoom() override;
    void Poll() override;

    // Callbacks waiting for the next Poll().
    size_t PendingCallbacks() const { return pending_.size(); }
    // Progress per achievement as reported (highest kept).
    const std::map<std::string, double>& Achievements() const { return achievements_; }

 private:
    void Later(std::function<void()> fn) { pending_.push_back(std::move(fn)); }
    void Room(std::function<void(host::RoomListener&)> fn);
    void OpenRoom(const RoomRequest& request, std::shared_ptr<host::RoomListener> listener);

    host::GamesUser user_;
    bool signedIn_ = false;
    bool authenticateSucceeds_ = true;
    std::string authenticateError_;
    bool reportsSucceed_ = true;
    std::string reportError_;
    std::map<std::string, host::ScoresResult> scores_;
    std::vector<host::GamesUser> knownUsers_;
    std::map<std::string, double> achievements_;

    std::shared_ptr<host::RoomListener> listener_;
    bool connected_ = false;
    std::string selfId_;
    std::vector<host::RoomParticipant> participants_;
    std::deque<std::function<void()>> pending_;
};

}  // namespace testing
