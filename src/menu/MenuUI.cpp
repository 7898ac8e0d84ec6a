#include "menu/MenuUI.h"

#include <nlohmann/json.hpp>

void MenuUI::LoadLangValue() {
    ++loadLangValueCalls;
    ShowHighscore();
    ShowLevel();
}

void MenuUI::ShowHighscore() { ++showHighscoreCalls; }

void MenuUI::ShowLevel() { ++showLevelCalls; }

void MenuUI::SetChallengeLifesText(int lifesNumber) {
    challengeLifesText = std::to_string(lifesNumber);
}

void MenuUI::WriteState(nlohmann::json& out) const {
    out["challengeLifesText"] = challengeLifesText;
    out["loadLangValueCalls"] = loadLangValueCalls;
    out["showHighscoreCalls"] = showHighscoreCalls;
    out["showLevelCalls"] = showLevelCalls;
}
