#pragma once
// The player-account backend of the game (docs/backend-protocol.md): logins by device id or
// custom id, per edition; the profile (display name, avatar URL); per-player text data; 32-bit
// statistics with one version a week and the leaderboards built on them.
//
// A login id is a secret of sorts (whoever knows it is that player), so only its hash is
// stored: the hash of the edition, the kind of id and the id, which still finds the account
// at the next login. Every other call names its player by the session token alone, so a
// player reads and writes only their own data.

#include <cstdint>

#include "core/ServiceModule.h"

namespace server {

class BackendRoutes : public ServiceModule {
 public:
    // Monday 1 January 2024, 00:00 UTC: the start of version 0.
    static constexpr int64_t kEpochWeekMs = 1704067200000;
    static constexpr int64_t kWeekMs = 7LL * 24 * 3600 * 1000;
    // A player's data keys and statistics of one version, at most.
    static constexpr size_t kMaxDataKeys = 64;
    static constexpr size_t kMaxStatistics = 32;

    // The statistics version of a moment: weeks since the epoch week (0 before it).
    static int64_t VersionAt(int64_t unixMs);

    const char* Name() const override { return "backend"; }
    void CreateTables(SqlConnection& db) override;
    void Register(HttpService& http) override;
};

}  // namespace server
