#pragma once
// One row of the weekly duel leaderboard window: place and name, the week's wins, the
// player's avatar, and for the local player a badge with the places gained or lost since the
// window last showed the player.

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/screen.h"

class LeaderboardCell {
 public:
    // Elements, bound with the scene; any may be absent (a windowless host).
    host::Image* backgroundImage = nullptr;
    host::Image* avatarImg = nullptr;
    host::Label* playerNameText = nullptr;
    host::Label* playerScoreText = nullptr;
    host::Element* counterObj = nullptr;
    host::Label* plusCountText = nullptr;
    host::Color localColor{255, 212, 106, 90};
    host::Color defaultColor{255, 255, 255, 18};

    // The picture of an avatar number (empty for none); set with the scene.
    std::function<std::string(int)> avatarPicture;

    // What the row shows, also without a screen.
    bool local = false;
    std::string nameText;
    std::string scoreText;
    std::string badgeText;  // empty: no badge
    std::string avatarSprite;

    void SetPlayerCell(bool localPlayer, int playerPlace, const std::string& playerName,
                       int playerScore, int scoreChanges, const std::string& avatarStr);
    void WriteState(nlohmann::json& out) const;

    // "+3" for places gained, "-3" for places lost, empty for none.
    static std::string BadgeText(int scoreChanges);
};
