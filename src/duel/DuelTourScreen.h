#pragma once
// What the store-screenshot tour asks of the duel screen: its in-game panel with the
// player's avatar and an opponent. The duel screen implements it; a scene without one
// gives the tour nothing to call, and the tour's duel-style shot shows the game screen.

#include <string>

class DuelTourScreen {
 public:
    virtual ~DuelTourScreen() = default;
    // The duel's in-game panels over the game screen.
    virtual void LoadInGameUI() = 0;
    // The player's avatar image on the duel screen, from the avatar holder's picture.
    virtual void SetPlayerAvatar(int avatarId) = 0;
    virtual void ShowOpponentUI(const std::string& nickname, int avatarId, int level) = 0;
};
