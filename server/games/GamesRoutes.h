#pragma once
// The games service (docs/games-service-protocol.md): sign-in of a named player who claims the
// name with a secret of their own, five leaderboards kept per day, per week (from Monday 00:00
// UTC) and for all time, and achievement progress that never goes back. Only the configured
// leaderboard and achievement ids are taken. The calls of real-time rooms ("/games/rooms/...")
// share the sign-in's sessions and answer that rooms are not available.

#include <string>
#include <vector>

#include "core/ServiceModule.h"

namespace server {

class GamesRoutes : public ServiceModule {
 public:
    // The session kind of a signed-in player; a later rooms family checks the same tokens.
    static constexpr const char* kSessionKind = "games";
    static constexpr const char* kRoomsUnavailable = "real-time rooms are not available";

    // The ids the game ships with (its data/config/games_service.json), used while the settings
    // "games.leaderboardIds" and "games.achievementIds" name none.
    static const std::vector<std::string>& DefaultLeaderboardIds();
    static const std::vector<std::string>& DefaultAchievementIds();

    explicit GamesRoutes(const ServerSettings& settings);

    const char* Name() const override { return "games"; }
    void CreateTables(SqlConnection& db) override;
    void Register(HttpService& http) override;

    const std::vector<std::string>& LeaderboardIds() const { return leaderboards_; }
    const std::vector<std::string>& AchievementIds() const { return achievements_; }

 private:
    std::vector<std::string> leaderboards_;
    std::vector<std::string> achievements_;
};

}  // namespace server
