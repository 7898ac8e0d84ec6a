#pragma once
// The main menu presenter. So far it keeps what the game and the ads asked it to show (the
// daily attempts, and that the bank, level and texts were refreshed); the menu screen
// draws from these when it is built.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/component.h"

class MainMenu;

class MenuUI : public host::Component {
 public:
    MainMenu* menuScript = nullptr;

    std::string challengeLifesText;
    int loadLangValueCalls = 0;
    int showHighscoreCalls = 0;
    int showLevelCalls = 0;

    void WriteState(nlohmann::json& out) const override;

    // Refreshes every text and value of the menu (language notice, return from a game).
    void LoadLangValue();
    void ShowHighscore();
    void ShowLevel();
    void SetChallengeLifesText(int lifesNumber);
};
