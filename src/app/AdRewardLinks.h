#pragma once
// Hands what a rewarded video pays to the game and the menu of the same scene: a game
// reward becomes the game's flag, served on its next frame; an extra attempt refreshes the
// menu's attempts label. A component of the scene, so it lives exactly as long as both.

#include "engagement/RewardListener.h"
#include "host/component.h"

class GameLogic;
class MenuUI;

class AdRewardLinks final : public host::Component, public RewardListener {
 public:
    AdRewardLinks(GameLogic& logic, MenuUI& menu) : logic_(logic), menu_(menu) {}

    void HideContinueOffer() override;
    void GameRewardEarned(GameReward reward) override;
    void AttemptsChanged(int attempts) override;

 private:
    GameLogic& logic_;
    MenuUI& menu_;
};
