#include "game/GameStyles.h"

#include <nlohmann/json.hpp>

#include "host/layout.h"
#include "host/log.h"

namespace {
constexpr std::string_view kTag = "GameUI";
}

bool GameStyles::Load(const host::Resources& resources, std::string_view layout) {
    styles_.clear();
    const std::string path = "screens/" + std::string(layout);
    const std::optional<std::string> text = host::Layout::FromResources(resources)(path);
    if (!text) {
        host::Log::Error(kTag, "no layout " + path + ": its state styles are not applied");
        return false;
    }
    const nlohmann::json file = nlohmann::json::parse(*text, nullptr, false);
    if (file.is_discarded() || !file.is_object() || !file.contains("styles") ||
        !file["styles"].is_object()) {
        host::Log::Error(kTag, "layout " + path + " has no readable \"styles\" block");
        return false;
    }
    for (const auto& [name, block] : file["styles"].items()) styles_.emplace(name, block.dump());
    return true;
}

void GameStyles::Apply(host::Element* element, std::string_view style) const {
    if (!element) return;
    auto it = styles_.find(style);
    if (it == styles_.end()) {
        host::Log::Error(kTag, "no style \"" + std::string(style) + "\" for " + element->Name());
        return;
    }
    host::Layout::ApplyStyle(*element, it->second);
}
