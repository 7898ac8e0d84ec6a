/*
 * Looks up a style block by its name and applies it to one element, logging an unknown name
 * instead of failing.
 */
#include "game/GameStyles.h"

#include "host/layout.h"
#include "host/log.h"

namespace {
constexpr std::string_view kTag = "GameUI";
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
