// The web service's rating answers: the player-data and score lists, and the levels the
// game derives from their "xp" texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "online/MainAnalytics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MainAnalytics::PlayersJSON players;
    if (!MainAnalytics::ParsePlayersJSON(
            std::string_view(reinterpret_cast<const char*>(data), size), players))
        return 0;
    for (const auto& p : players.getData)
        if (MainAnalytics::LevelFromXp(p.xp) < 1) std::abort();
    return 0;
}
