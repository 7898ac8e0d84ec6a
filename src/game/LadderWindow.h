#pragma once
// The ladder window: fifteen MoneyCell rows with the current rung's marker and the safe
// haven reached, the duel's two amounts in their place during a duel, and the continue and
// take-money buttons. GameUI owns it and tells it what to draw; it decides nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "game/MoneyCell.h"

namespace host {
class Animator;
class Binder;
class Button;
class Element;
class Label;
}  // namespace host

class LadderWindow {
 public:
    // What the window shows besides the rung: the ladder (the 12-rung one of mode
    // "original", or the duel's amounts) and each rung's prize.
    struct Facts {
        bool multiplayer = false;
        bool original = false;
        int32_t curMoney = 0;
        int32_t savedMoney = 0;
        std::function<int32_t(int rung)> prize;
    };

    // One row per rung, row i for rung i + 1.
    std::array<MoneyCell, 15> progressTableCells;
    host::Animator* progressAnimator = nullptr;
    host::Animator* mpProgressAnimator = nullptr;
    host::Element* progressRect = nullptr;
    host::Element* moneyRect = nullptr;
    host::Label* questMoneyText = nullptr;
    host::Label* safeMoneyText = nullptr;
    std::array<host::Button*, 2> continueButtons{};
    std::array<host::Button*, 2> takeMoneyButtons{};

    bool progressShown = false;
    int progressQuestNo = 0;  // the rung marked current

    void Bind(host::Binder& binder);
    // Marks `curQuestNo` as the current rung and the haven below its stretch as reached.
    void Draw(int curQuestNo, const Facts& facts);
    // Opens the duel's or the single-player window, with or without its buttons.
    void Open(bool multiplayer, bool continueShown, bool takeMoneyShown);
    // Plays "Hide" on whichever window is shown.
    void HideIfOpen();
    // Closes both windows at once.
    void Hidden();
    void WriteState(nlohmann::json& out) const;

 private:
    std::optional<float> progressRectTop_;  // the rows' place in the layout
};
