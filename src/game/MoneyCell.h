#pragma once
// One row of the ladder window: the rung number, its prize, the marker of the current rung
// and the marker of the safe haven already reached. Safe-haven rows wear their own text
// colour so the havens stand out on the ladder even when no marker is lit.

#include <array>
#include <cstdint>
#include <string>

namespace host {
class Binder;
class Element;
class Label;
}  // namespace host

class MoneyCell {
 public:
    host::Label* questionNoText = nullptr;
    host::Label* moneyText = nullptr;
    host::Element* tableDiv = nullptr;
    host::Element* moneyDiv = nullptr;
    // Red, green, blue and alpha, 0..1, as the scene sets it.
    std::array<float, 4> safeMoneyColor{0.486f, 0.941f, 0.659f, 1.0f};

    // Binds the row's elements, named `<row>NoText`, `<row>MoneyText`, `<row>TableDiv` and
    // `<row>MoneyDiv` inside the element `<row>`.
    void Bind(host::Binder& binder, const std::string& row);
    bool Bound() const { return questionNoText && moneyText && tableDiv && moneyDiv; }

    void SetQuestCell(int32_t moneyAmount, int questNo, bool safeMoney);
    void SetCurrentQuestCur(bool setCur);
    void SetSafeQuestCur(bool setCur);
};
