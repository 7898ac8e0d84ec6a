#pragma once
// Who takes what a rewarded video pays for, above the ad manager's floor: the game (the
// continue offer and the lifelines, served as flags on its next frame) and the menu's
// daily-attempts label. The scene wires it; None() logs a game reward that nobody takes.

enum class GameReward {
    ContinueGame,
    FiftyHint,
    ZalHint,
    CallHint,
    ChanceHint,
    ReplaceHint,
    FreezeHint
};

class RewardListener {
 public:
    virtual ~RewardListener() = default;
    // The continue-by-video offer closes while its video plays.
    virtual void HideContinueOffer() = 0;
    virtual void GameRewardEarned(GameReward reward) = 0;
    // A video granted an extra attempt at the daily challenge; `attempts` are today's.
    virtual void AttemptsChanged(int attempts) = 0;

    static RewardListener& None();
};
