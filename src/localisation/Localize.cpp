/*
 * Each label holds its own subscription to the language notice from OnEnable to OnDisable, and
 * every notice makes it fetch its text again from the Localisation instance. AttachToKeys creates
 * these components from a screen tree by matching element names against the dictionary's keys, so
 * such labels need no wiring of their own.
 */
#include "localisation/Localize.h"

#include <nlohmann/json.hpp>

#include "host/scene.h"
#include "host/screen.h"
#include "localisation/Localisation.h"

void Localize::Awake() {
    // A key set beforehand wins over the label's name.
    if (localizableText && localisationKey.empty()) localisationKey = localizableText->Name();
}

void Localize::OnEnable() {
    Localisation::LangChange.Subscribe(this, [this] { LoadLangValue(); });
}

void Localize::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

void Localize::LoadLangValue() {
    // Labels of closed windows are written too: the component, not the window, follows the
    // notice, so a window opened later already speaks the edition's language.
    if (!localizableText || !Localisation::_instance) return;
    localizableText->SetText(Localisation::_instance->GetLocalisedValue(localisationKey));
    if (changeFont) {
        localizableText->font = Localisation::_instance->GetLabelFont();
        host::MarkDrawDirty();
    }
}

int Localize::AttachToKeys(host::Scene& scene, host::Element& root, bool changeFont) {
    int attached = 0;
    // The lambda receives itself as a parameter because it has no name to recurse by.
    auto visit = [&](auto& self, host::Element& e) -> void {
        // The cast gives null for anything but a label; such elements get no component, yet their
        // children are still walked.
        if (auto* label = dynamic_cast<host::Label*>(&e); label && Localisation::IsKey(e.Name())) {
            auto& localize = scene.Add<Localize>("Localize:" + e.Name());
            localize.localizableText = label;
            localize.localisationKey = e.Name();
            localize.changeFont = changeFont;
            ++attached;
        }
        for (const auto& child : e.Children()) self(self, *child);
    };
    visit(visit, root);
    return attached;
}

void Localize::WriteState(nlohmann::json& out) const {
    out["localisationKey"] = localisationKey;
    out["changeFont"] = changeFont;
    out["text"] = localizableText ? localizableText->Text() : std::string();
}
