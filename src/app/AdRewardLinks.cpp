/*
 * Turns each reward call into one write or call on the game or the menu. A game reward only raises
 * a flag in GameLogic, while the continue offer and the attempts label are updated at once through
 * a direct call.
 */
#include "app/AdRewardLinks.h"

#include "game/GameLogic.h"
#include "game/GameUI.h"
#include "menu/MenuUI.h"

void AdRewardLinks::HideContinueOffer() { logic_.uiScript->HideContinueOffer(); }

// Setting a flag that is already true changes nothing, so two rewards of one kind do not add up.
void AdRewardLinks::GameRewardEarned(GameReward reward) {
    switch (reward) {
        case GameReward::ContinueGame:
            logic_.shouldContinueGame = true;
            break;
        case GameReward::FiftyHint:
            logic_.forFiftyHint = true;
            break;
        case GameReward::ZalHint:
            logic_.forZalHint = true;
            break;
        case GameReward::CallHint:
            logic_.forCallHint = true;
            break;
        case GameReward::ChanceHint:
            logic_.forChanceHint = true;
            break;
        case GameReward::ReplaceHint:
            logic_.forReplaceHint = true;
            break;
        case GameReward::FreezeHint:
            logic_.forFreezeHint = true;
            break;
    }
}

void AdRewardLinks::AttemptsChanged(int attempts) { menu_.SetChallengeLifesText(attempts); }
