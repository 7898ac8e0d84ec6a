#pragma once
// The phone games service: sign-in of the local user, leaderboards, achievements and
// real-time rooms.
//
// Every asynchronous call takes a callback that is delivered later, on the main thread, from
// Poll() (called once per frame by the engine): never inside the call itself and never from
// another thread. Signed out and offline are normal states: the call completes with
// success = false and an error text, and the game goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/resources.h"

namespace host {

struct GamesResult {
    bool success = false;
    std::string error;  // why it failed; empty on success
};

struct GamesUser {
    std::string userId;
    std::string userName;
    std::string imageUrl;  // the profile picture's address; empty when the user has none
};

enum class LeaderboardStart { TopScores, PlayerCentered };
enum class LeaderboardCollection { Public, Social };
enum class LeaderboardTimeSpan { Daily, Weekly, AllTime };

struct ScoreQuery {
    std::string leaderboardId;
    LeaderboardStart start = LeaderboardStart::TopScores;
    int rowCount = 10;
    LeaderboardCollection collection = LeaderboardCollection::Public;
    LeaderboardTimeSpan timeSpan = LeaderboardTimeSpan::AllTime;
    // When not empty, only the scores of these users are asked for.
    std::vector<std::string> userIds;
};

struct LeaderboardScore {
    std::string userId;
    int rank = 0;  // 1 is the top
    uint64_t value = 0;
    std::string formattedValue;
};

struct ScoresResult : GamesResult {
    std::string leaderboardId;
    std::vector<LeaderboardScore> scores;
    // The signed-in user's own entry, when the leaderboard has one.
    std::optional<LeaderboardScore> localUserScore;
    // The ranks the returned scores cover: from rangeStart, rangeCount of them (0 when empty).
    int rangeStart = 0;
    int rangeCount = 0;
};

struct UsersResult : GamesResult {
    std::vector<GamesUser> users;  // the ids that were found, in the order asked
};

struct AchievementProgress {
    std::string achievementId;
    double percent = 0;  // 0 .. 100
    bool unlocked = false;
};

struct AchievementsResult : GamesResult {
    std::vector<AchievementProgress> achievements;
};

struct RoomParticipant {
    std::string participantId;
    std::string displayName;
    bool isConnected = true;
};

// The callbacks of a real-time room, delivered from GamesService::Poll().
class RoomListener {
 public:
    virtual ~RoomListener() = default;
    virtual void OnRoomSetupProgress(float percent) { (void)percent; }
    // success = false carries the reason ("real-time rooms are not available offline").
    virtual void OnRoomConnected(bool success, const std::string& error) = 0;
    virtual void OnLeftRoom() = 0;
    virtual void OnParticipantLeft(const RoomParticipant& participant) = 0;
    virtual void OnPeersConnected(const std::vector<std::string>& participantIds) = 0;
    virtual void OnPeersDisconnected(const std::vector<std::string>& participantIds) = 0;
    // Never called for the local participant's own messages.
    virtual void OnRealTimeMessageReceived(bool isReliable, const std::string& senderId,
                                           const Bytes& data) = 0;
};

class GamesService {
 public:
    using ResultCallback = std::function<void(const GamesResult&)>;
    using ScoresCallback = std::function<void(const ScoresResult&)>;
    using UsersCallback = std::function<void(const UsersResult&)>;
    using AchievementsCallback = std::function<void(const AchievementsResult&)>;

    virtual ~GamesService() = default;

    // Makes this service the platform's default social service (once, at start).
    virtual void Activate() = 0;

    // The local user.
    virtual void Authenticate(ResultCallback done) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual void SignOut() = 0;
    // Empty texts while signed out.
    virtual GamesUser LocalUser() const = 0;
    // The signed-in user's session credential, for the game's own web service to show which
    // player a rating upload comes from (sent as a bearer token, never logged); empty while
    // signed out or when the service has none.
    virtual std::string SessionToken() const { return {}; }

    // Leaderboards. Scores are unsigned 64-bit; a signed-out report fails with an error.
    virtual void ReportScore(const std::string& leaderboardId, uint64_t score,
                             ResultCallback done) = 0;
    virtual void LoadScores(const ScoreQuery& query, ScoresCallback done) = 0;
    virtual void LoadUsers(const std::vector<std::string>& userIds, UsersCallback done) = 0;
    // The service's own leaderboard screen: one leaderboard, or all of them for an empty id.
    virtual void ShowLeaderboardUI(std::string_view leaderboardId = {}) = 0;

    // Achievements. Progress is a percentage; 100 unlocks. Progress never goes back.
    virtual void ReportProgress(const std::string& achievementId, double percent,
                                ResultCallback done) = 0;
    void UnlockAchievement(const std::string& achievementId, ResultCallback done) {
        ReportProgress(achievementId, 100.0, std::move(done));
    }
    virtual void LoadAchievements(AchievementsCallback done) = 0;
    virtual void ShowAchievementsUI() = 0;

    // Real-time rooms. The listener is kept until the room has ended (OnLeftRoom delivered, or
    // OnRoomConnected(false)), so the game may drop its own reference at any time.
    virtual void CreateQuickGame(uint32_t minOpponents, uint32_t maxOpponents, uint32_t variant,
                                 std::shared_ptr<RoomListener> listener) = 0;
    virtual void CreateWithInvitationScreen(uint32_t minOpponents, uint32_t maxOpponents,
                                            uint32_t variant,
                                            std::shared_ptr<RoomListener> listener) = 0;
    // Reaches every other connected participant. False (logged) when no room is connected.
    virtual bool SendMessageToAll(bool reliable, const Bytes& data) = 0;
    // The local participant; nullopt outside a connected room.
    virtual std::optional<RoomParticipant> GetSelf() const = 0;
    // Every connected participant, the local one included, in the room's order.
    virtual std::vector<RoomParticipant> GetConnectedParticipants() const = 0;
    virtual bool IsRoomConnected() const = 0;
    // Leaves the room, or stops matching; OnLeftRoom follows. Nothing happens without a room.
    virtual void LeaveRoom() = 0;

    // Delivers finished calls and room events. Called once per frame.
    virtual void Poll() = 0;
};

}  // namespace host
