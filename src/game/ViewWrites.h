#pragma once
// The small writes every game-screen presenter makes to its bound elements. Each tolerates
// an unbound element (a scene built without the layouts records and draws nothing) and
// leaves an element alone when it already shows what is asked, so an unchanged frame
// marks nothing to redraw.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/animator.h"
#include "host/screen.h"
#include "localisation/Localisation.h"
#include "money/MoneyFormatter.h"

namespace view_writes {

inline void Trigger(host::Animator* animator, std::string_view trigger) {
    if (animator) animator->SetTrigger(trigger);
}

inline void Window(host::Animator* animator, bool show) {
    Trigger(animator, show ? "Show" : "Hide");
}

inline void SetShown(host::Element* e, bool shown) {
    if (e && e->Active() != shown) e->SetActive(shown);
}

inline void SetText(host::Label* label, std::string_view text) {
    if (label) label->SetText(text);
}

inline void SetUsable(host::Button* button, bool usable) {
    if (button && button->IsInteractable() != usable) button->SetInteractable(usable);
}

inline void SetEffect(host::ParticleEffect* effect, bool on) {
    if (!effect) return;
    if (on) {
        SetShown(effect, true);
        if (!effect->IsEmitting()) effect->Play();
    } else {
        effect->Stop();
        effect->Clear();
        SetShown(effect, false);
    }
}

inline std::string Localised(std::string_view key) {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key)
                                   : std::string();
}

// The dictionary's texts carry the amount as "%d"; one without it gets the amount after it.
inline std::string ReplaceAmount(std::string text, int32_t amount) {
    const std::string money = MoneyFormatter::GetMoneyString(amount);
    if (auto at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, money);
    else
        text += (text.empty() ? "" : " ") + money;
    return text;
}

}  // namespace view_writes
