#pragma once
// The duel's opponent as the player sees it: a made-up player name, a level, an avatar, two
// lives, four lifelines and the money it won in this match. Created once and reused by every
// later match.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

class BotProfile {
 public:
    std::string nickname;
    int32_t botLevel = 1;
    int32_t livesLeft = 2;
    bool hasLifelineFifty = true;
    bool hasLifelineZal = true;
    bool hasLifelineCall = true;
    bool hasLifelineEye = true;
    int32_t moneyWon = 0;
    int32_t avatarId = 1;
    std::string frameId;
    bool shouldLoose = false;

    void WriteState(nlohmann::json& out) const;
};
