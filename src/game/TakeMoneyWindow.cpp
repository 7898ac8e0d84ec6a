/*
 * Keeps the offered amount and its question ready for the window. Show builds the text and
 * triggers the animation, but the label changes only when Refresh runs, so Refresh has to follow
 * Show.
 */
#include "game/TakeMoneyWindow.h"

#include <nlohmann/json.hpp>

#include "game/ViewWrites.h"
#include "host/layout.h"

using view_writes::SetText;
using view_writes::Trigger;

void TakeMoneyWindow::Bind(host::Binder& b) {
    elements.takeMoneyAnimator = b.BindAnimator("takeMoneyWindow");
    elements.takeMoneyText = b.Bind<host::Label>("takeMoneyText");
}

void TakeMoneyWindow::Show(int32_t moneyTake) {
    amount = moneyTake;
    // The amount is put into the localised sentence here, once per Show; a later change of
    // language does not alter the stored text.
    text = view_writes::ReplaceAmount(view_writes::Localised("takeMoneyQuestion"), moneyTake);
    shown = true;
    Trigger(elements.takeMoneyAnimator, "Show");
}

void TakeMoneyWindow::Hide() {
    shown = false;
    Trigger(elements.takeMoneyAnimator, "Hide");
}

void TakeMoneyWindow::Refresh() { SetText(elements.takeMoneyText, text); }

void TakeMoneyWindow::WriteState(nlohmann::json& out) const {
    out["takeMoneyShown"] = shown;
    out["takeMoneyAmount"] = amount;
}
