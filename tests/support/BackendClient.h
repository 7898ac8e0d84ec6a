#pragma once
// A test's player at a real velquor-server's player-account backend: JSON calls with the
// session token of its login, and the answer's status and body.

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace test_support {

class BackendClient {
 public:
    struct Answer {
        int status = 0;
        nlohmann::json body;
    };

    explicit BackendClient(int port) : http_("127.0.0.1", port) {}

    std::string token;
    std::string playerId;

    Answer Call(const std::string& path, const nlohmann::json& body) {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        auto r = http_.Post(path, headers, body.dump(), "application/json");
        Answer a;
        if (!r) return a;
        a.status = r->status;
        a.body = nlohmann::json::parse(r->body, nullptr, false);
        return a;
    }

    // Logs in with a device id (creating the account) and keeps the session; optionally
    // names the player.
    bool LogIn(const std::string& deviceId, const std::string& title = "EN",
               const std::string& displayName = {}) {
        Answer a = Call("/backend/login",
                        {{"deviceId", deviceId}, {"createAccount", true}, {"titleId", title}});
        if (a.status != 200) return false;
        token = a.body["sessionToken"];
        playerId = a.body["playerId"];
        if (!displayName.empty())
            return Call("/backend/profile/display-name", {{"displayName", displayName}}).status ==
                   200;
        return true;
    }

    bool SetStatistic(const std::string& name, int value) {
        return Call("/backend/statistics/update",
                    {{"statistics", {{{"name", name}, {"value", value}}}}})
                   .status == 200;
    }

 private:
    httplib::Client http_;
};

// The first file under `folder` whose bytes contain `text`, or "" when none does.
inline std::string FolderHolds(const std::string& folder, const std::string& text) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.find(text) != std::string::npos) return entry.path().string();
    }
    return {};
}

}  // namespace test_support
