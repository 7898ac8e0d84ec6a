/*
 * Writes the duel opponent's fields, under their own names, into a JSON object, which
 * MultiplayerLogic nests in its own state as "firstBot".
 */
#include "duel/BotProfile.h"

#include <nlohmann/json.hpp>

void BotProfile::WriteState(nlohmann::json& out) const {
    out["nickname"] = nickname;
    out["botLevel"] = botLevel;
    out["livesLeft"] = livesLeft;
    out["hasLifelineFifty"] = hasLifelineFifty;
    out["hasLifelineZal"] = hasLifelineZal;
    out["hasLifelineCall"] = hasLifelineCall;
    out["hasLifelineEye"] = hasLifelineEye;
    out["moneyWon"] = moneyWon;
    out["avatarId"] = avatarId;
    out["frameId"] = frameId;
    out["shouldLoose"] = shouldLoose;
}
