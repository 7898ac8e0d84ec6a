#pragma once
// What the game's loading screen asks before it starts: the version list (which editions have
// a newer version, from a JSON file the operator edits) and whether the request comes from
// the area where the privacy consent must be asked. Neither keeps anything in the database.

#include <string>

#include "core/ServiceModule.h"

namespace server {

class GameInfoRoutes : public ServiceModule {
 public:
    const char* Name() const override { return "gameinfo"; }
    void CreateTables(SqlConnection&) override {}
    void Register(HttpService& http) override;

    // The version list file: the setting "versions.file", or versions.json in the data folder.
    static std::string VersionListPath(const ServerSettings& settings);
};

}  // namespace server
