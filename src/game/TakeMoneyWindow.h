#pragma once
// The take-money window: asks whether to leave with the amount GameLogic offers. GameUI
// owns it; its yes and no buttons call GameLogic and GameUI through the layout's actions.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace host {
class Animator;
class Binder;
class Label;
}  // namespace host

class TakeMoneyWindow {
 public:
    struct Elements {
        host::Animator* takeMoneyAnimator = nullptr;
        host::Label* takeMoneyText = nullptr;
    };
    Elements elements;

    bool shown = false;
    int32_t amount = 0;
    std::string text;

    void Bind(host::Binder& binder);
    // Opens with the localised question for `moneyTake`.
    void Show(int32_t moneyTake);
    void Hide();
    void Refresh();
    void WriteState(nlohmann::json& out) const;
};
