/*
 * Draws the prize ladder and drives the two animators that show it, one for single play and one
 * for a duel. Bind comes first, because elements left null are skipped. Draw fills the rows or the
 * duel's amounts without opening anything, while Open, HideIfOpen and Hidden fire the triggers and
 * keep progressShown in step. Draw does not store its rung in progressQuestNo, which WriteState
 * reports, so the caller has to set that field.
 */
#include "game/LadderWindow.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "host/animator.h"
#include "host/layout.h"
#include "host/screen.h"
#include "money/MoneyFormatter.h"

namespace {

void SetShown(host::Element* e, bool shown) {
    if (e && e->Active() != shown) e->SetActive(shown);
}

// "Stay" counts as open too, so a window that has finished its "Show" state still gets its "Hide".
bool WindowOpen(const host::Animator* animator) {
    return animator && (animator->IsInState("Show") || animator->IsInState("Stay"));
}

}  // namespace

void LadderWindow::Bind(host::Binder& b) {
    progressAnimator = b.BindAnimator("progressWindow");
    mpProgressAnimator = b.BindAnimator("mpProgressWindow");
    progressRect = b.Bind<host::Element>("progressRect");
    moneyRect = b.Bind<host::Element>("moneyRect");
    questMoneyText = b.Bind<host::Label>("questMoneyText");
    safeMoneyText = b.Bind<host::Label>("safeMoneyText");
    continueButtons = {b.Bind<host::Button>("continueButton"),
                       b.Bind<host::Button>("continueButton2")};
    takeMoneyButtons = {b.Bind<host::Button>("takeMoneyButton"),
                        b.Bind<host::Button>("takeMoneyButton2")};
    // Row names count from 1: cell 0 binds "moneyCell1".
    for (size_t i = 0; i < progressTableCells.size(); ++i)
        progressTableCells[i].Bind(b, "moneyCell" + std::to_string(i + 1));
}

void LadderWindow::Draw(int curQuestNo, const Facts& facts) {
    if (facts.multiplayer) {
        SetShown(progressRect, false);
        if (questMoneyText) questMoneyText->SetText(MoneyFormatter::GetMoneyString(facts.curMoney));
        if (safeMoneyText) safeMoneyText->SetText(MoneyFormatter::GetMoneyString(facts.savedMoney));
        return;
    }
    SetShown(progressRect, true);
    // The shorter ladder is centred in the window rather than leaving the top three rows empty.
    if (progressRect) {
        // The layout's y is kept once, so the shift never accumulates: from 400, the original
        // ladder sits at 265 on every draw, and the full one returns to 400.
        if (!progressRectTop_) progressRectTop_ = progressRect->position.y;
        const float top = *progressRectTop_ - (facts.original ? 135.0f : 0.0f);
        if (progressRect->position.y != top)
            progressRect->SetPosition({progressRect->position.x, top});
    }
    const std::array<int, 3> havens =
        facts.original ? std::array<int, 3>{2, 7, 12} : std::array<int, 3>{5, 10, 15};
    for (int rung = 1; rung <= 15; ++rung) {
        MoneyCell& cell = progressTableCells[static_cast<size_t>(rung - 1)];
        // The number label's parent stands for the row; rungs 13 to 15 are hidden on the original
        // ladder but still filled.
        if (cell.questionNoText && cell.questionNoText->Parent())
            SetShown(cell.questionNoText->Parent(), !(facts.original && rung > 12));
        const bool haven = std::find(havens.begin(), havens.end(), rung) != havens.end();
        // SetQuestCell goes first because it resets the text colours, which SetCurrentQuestCur
        // then darkens on the current rung.
        cell.SetQuestCell(facts.prize ? facts.prize(rung) : 0, rung, haven);
        cell.SetCurrentQuestCur(rung == curQuestNo);
        cell.SetSafeQuestCur(false);
    }
    // The haven already passed: the one below the current rung's stretch of the ladder.
    int reached = 0;
    // The comparison is strict, so standing on a haven does not count as passing it: on the
    // 15-rung ladder, rung 10 marks 5 and rung 11 marks 10.
    if (curQuestNo > havens[2])
        reached = havens[2];
    else if (curQuestNo > havens[1])
        reached = havens[1];
    else if (curQuestNo > havens[0])
        reached = havens[0];
    if (reached > 0) progressTableCells[static_cast<size_t>(reached - 1)].SetSafeQuestCur(true);
}

void LadderWindow::Open(bool multiplayer, bool continueShown, bool takeMoneyShown) {
    for (host::Button* b : continueButtons) SetShown(b, continueShown);
    for (host::Button* b : takeMoneyButtons) SetShown(b, takeMoneyShown);
    progressShown = true;
    host::Animator* window = multiplayer ? mpProgressAnimator : progressAnimator;
    if (window) window->SetTrigger("Show");
}

void LadderWindow::HideIfOpen() {
    progressShown = false;
    for (host::Animator* a : {progressAnimator, mpProgressAnimator})
        if (WindowOpen(a)) a->SetTrigger("Hide");
}

// Unlike HideIfOpen, this triggers both animators whatever state they are in.
void LadderWindow::Hidden() {
    progressShown = false;
    for (host::Animator* a : {progressAnimator, mpProgressAnimator})
        if (a) a->SetTrigger("Hidden");
}

void LadderWindow::WriteState(nlohmann::json& out) const {
    out["progressShown"] = progressShown;
    out["progressQuestNo"] = progressQuestNo;
}
