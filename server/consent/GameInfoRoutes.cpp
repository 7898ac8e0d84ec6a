#include "consent/GameInfoRoutes.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace server {

namespace {

constexpr size_t kLongestVersionList = 1 << 20;
constexpr const char* kEntryMembers[] = {"link", "title", "description", "newVersion", "appid"};

// The operator's file as the game reads it: only entries that are objects, only the five text
// members (a missing or non-text member is an empty text), so a slip in the file never reaches
// the game as something it cannot read. An absent file is an empty list; an unreadable one is
// the operator's fault and a server failure.
nlohmann::json ReadVersionList(const std::string& path) {
    nlohmann::json additions = nlohmann::json::array();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return additions;
    if (std::filesystem::file_size(path, ec) > kLongestVersionList || ec)
        throw std::runtime_error("the version list " + path +
                                 " is larger than 1 MiB or unreadable");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) throw std::runtime_error("cannot read the version list " + path);
    const nlohmann::json file = nlohmann::json::parse(text.str(), nullptr, false);
    const nlohmann::json* list = nullptr;
    if (file.is_object() && file.contains("Additions")) list = &file["Additions"];
    if (!list || !list->is_array())
        throw std::runtime_error("the version list " + path +
                                 " is not an object with an array \"Additions\"");
    for (const auto& entry : *list) {
        if (!entry.is_object()) continue;
        nlohmann::json clean = nlohmann::json::object();
        for (const char* member : kEntryMembers) {
            auto it = entry.find(member);
            clean[member] = it != entry.end() && it->is_string() ? it->get<std::string>() : "";
        }
        additions.push_back(std::move(clean));
    }
    return additions;
}

void SendJson(httplib::Response& res, const nlohmann::json& body) {
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

}  // namespace

std::string GameInfoRoutes::VersionListPath(const ServerSettings& settings) {
    std::string configured = settings.GetString("versions.file");
    if (!configured.empty()) return configured;
    return (std::filesystem::path(settings.DataDir()) / "versions.json").string();
}

void GameInfoRoutes::Register(HttpService& http) {
    const std::string path = VersionListPath(http.Settings());
    http.Post("/admin/getjson.php", [path](const ApiRequest& req, httplib::Response& res) {
        if (req.Field("tag_name") != "version") throw ApiError(400, "tag_name must be \"version\"");
        SendJson(res, nlohmann::json{{"Additions", ReadVersionList(path)}});
    });
    const bool inArea = http.Settings().GetBool("consent.inEeaOrUnknown", true);
    http.GetJson("/consent/location", [inArea](const ApiRequest&) {
        return nlohmann::json{{"is_request_in_eea_or_unknown", inArea}};
    });
}

}  // namespace server
