#pragma once
// What the duel's rules tell the duel screen: the status alert, both players' panels, the
// opponent's lifeline badge and the result. The rules never ask the screen anything.
// MultiplayerUI implements it; a duel with no screen wired talks to None(), which shows nothing.

#include <cstdint>
#include <string>

class DuelScreen {
 public:
    virtual ~DuelScreen() = default;

    // The status alert: searching, no internet (with or without the reconnect button),
    // reconnecting. Hiding it lets the main menu take taps again.
    virtual void ShowMpAlert(bool show) = 0;
    virtual void ShowSearchingOpponents() = 0;
    virtual void ShowNoInternet(bool showReconnect) = 0;
    virtual void ShowReconnecting() = 0;

    // Both panels back to the start of a match: money "0", two lives, the player's name,
    // avatar and level.
    virtual void LoadInGameUI() = 0;
    virtual void ShowOpponentUI(const std::string& nickname, int avatarId, int opponentLvl) = 0;
    virtual void GivePlayerMoney(int32_t moneyToShow) = 0;
    virtual void GiveOpponentMoney(int32_t moneyToShow) = 0;
    virtual void AnimateLocalPlayerLostLife(int32_t livesLeft) = 0;
    virtual void AnimateOpponentLostLife(int32_t livesLeft) = 0;
    // 0 fifty-fifty, 1 audience, 2 call, 3 eye.
    virtual void ShowOpponentUsedLifeline(int lifelineNo) = 0;
    virtual void ShowOpponentLeftMatch() = 0;

    // whowWon: 0 the player won, 1 the opponent won, 2 a draw.
    virtual void ShowResultScreen(int32_t winnerNo, const std::string& winCause, int32_t wonMoney,
                                  bool answeredLastQuestionRight) = 0;
    virtual void CloseResultScreen() = 0;

    static DuelScreen& None();
};
