#pragma once
// The text and motion page of the settings: how large text is drawn and whether decoration
// moves. Both are plain preferences ("textSize": "normal", "large" or "largest";
// "reducedMotion": "on" or "off") that every screen honours through the host's text scale
// and reduced-motion switch.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "host/component.h"

namespace host {
class Animator;
class Binder;
class Engine;
class Label;
class Prefs;
}  // namespace host

class AccessSettings : public host::Component {
 public:
    static constexpr const char* kTextSizeKey = "textSize";
    static constexpr const char* kReducedMotionKey = "reducedMotion";

    // The factor a stored size draws text at; an unknown value is the normal size.
    static float ScaleFor(std::string_view textSize);
    // Puts the stored choices on the screen: the app does so before its first scene, so the
    // loading screen is drawn as the player asked too.
    static void ApplyStored(const host::Prefs& prefs);

    host::Label* textSizeText = nullptr;
    host::Label* reducedMotionText = nullptr;
    host::Animator* accessWindowAnimator = nullptr;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void WriteState(nlohmann::json& out) const override;

    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    // normal -> large -> largest -> normal.
    void SwitchTextSize();
    void SwitchReducedMotion();
    void ShowWindow(bool show);
    void LoadLabels();

 private:
    std::string L(const char* key) const;
    void SetSwitchLabel(host::Label* label, const std::string& text, int marked);
};
