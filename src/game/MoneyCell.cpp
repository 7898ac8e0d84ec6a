/*
 * Paints one ladder row: its number, its prize and the two markers, for the current rung and the
 * haven reached. Colours carry over between calls, so each draw starts with SetQuestCell and marks
 * the current rung afterwards.
 */
#include "game/MoneyCell.h"

#include <algorithm>
#include <cmath>

#include "host/layout.h"
#include "host/screen.h"
#include "money/MoneyFormatter.h"

namespace {

// Clamps before scaling so the cast cannot wrap: 1.2 gives 255, and 0.5 gives 127.5, rounded to
// 128.
uint8_t Channel(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// The row name is both the path and the prefix, as in "moneyCell1/moneyCell1NoText".
void MoneyCell::Bind(host::Binder& binder, const std::string& row) {
    questionNoText = binder.Bind<host::Label>(row + "/" + row + "NoText");
    moneyText = binder.Bind<host::Label>(row + "/" + row + "MoneyText");
    tableDiv = binder.Bind<host::Element>(row + "/" + row + "TableDiv");
    moneyDiv = binder.Bind<host::Element>(row + "/" + row + "MoneyDiv");
}

void MoneyCell::SetQuestCell(int32_t moneyAmount, int questNo, bool safeMoney) {
    const host::Color white{255, 255, 255, 255};
    const host::Color safe{Channel(safeMoneyColor[0]), Channel(safeMoneyColor[1]),
                           Channel(safeMoneyColor[2]), Channel(safeMoneyColor[3])};
    const host::Color color = safeMoney ? safe : white;
    if (moneyText) {
        moneyText->SetText(MoneyFormatter::GetMoneyString(moneyAmount));
        moneyText->color = color;
    }
    if (questionNoText) {
        questionNoText->SetText(std::to_string(questNo));
        questionNoText->color = color;
    }
    // The colours are written straight to the labels' fields, so a redraw is requested here.
    host::MarkDrawDirty();
}

void MoneyCell::SetCurrentQuestCur(bool setCur) {
    if (tableDiv) tableDiv->SetActive(setCur);
    // Clearing only hides the marker; dark texts stay until SetQuestCell runs again.
    if (!setCur) return;
    // The current rung's marker is gold: white or the havens' mint on it cannot be read, so
    // its texts turn the screen's dark violet (SetQuestCell restores them on the next draw).
    const host::Color onGold{42, 15, 92, 255};
    for (host::Label* label : {moneyText, questionNoText})
        if (label) label->color = onGold;
    host::MarkDrawDirty();
}

void MoneyCell::SetSafeQuestCur(bool setCur) {
    if (moneyDiv) moneyDiv->SetActive(setCur);
}
