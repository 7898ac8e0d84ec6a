#pragma once
// The desktop games service: a local player who is always able to sign in, with the best score
// of each leaderboard and the progress of each achievement kept in a JSON file of the user
// data folder. The game draws its own leaderboard and achievement windows from LoadScores and
// LoadAchievements. Real-time rooms need an online service, so a quick match fails with a
// clear error.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "host/games_service.h"
#include "platform/desktop/JsonStateFile.h"

namespace desktop {

class LocalGamesService : public host::GamesService {
 public:
    static constexpr const char* kFileName = "games-service.json";
    static constexpr const char* kRoomsOffline = "real-time rooms are not available offline";

    // `playerName` is the local player's name (from the settings); empty takes the name of
    // the system's user.
    explicit LocalGamesService(const std::string& dataFolder, std::string playerName = {});

    void Activate() override;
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

    const std::string& Path() const { return file_.Path(); }
    // The name of the system's user, or "Player" when it has none.
    static std::string SystemUserName();
    // Digits in groups of three: 1234567 -> "1,234,567".
    static std::string FormatScore(uint64_t value);

 private:
    void Load();
    bool Save();
    void Later(std::function<void()> fn) { pending_.push_back(std::move(fn)); }
    void FailRoom(std::shared_ptr<host::RoomListener> listener);

    JsonStateFile file_;
    std::string configuredName_;
    bool signedIn_ = false;
    std::string userId_;
    std::string userName_;
    std::map<std::string, uint64_t, std::less<>> scores_;
    std::map<std::string, double, std::less<>> achievements_;
    std::deque<std::function<void()>> pending_;
};

}  // namespace desktop
