#pragma once
// A label that shows the edition's text for its key, the name of its screen object, and
// follows the language notice while it is active.

#include <string>
#include <string_view>

#include "host/component.h"

namespace host {
class Element;
class Label;
class Scene;
}  // namespace host

class Localize : public host::Component {
 public:
    host::Label* localizableText = nullptr;
    std::string localisationKey;
    // Labels that switch to Lato bold in the Russian and Greek editions.
    bool changeFont = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void WriteState(nlohmann::json& out) const override;

    void LoadLangValue();

    // Gives every label under `root` whose name is a dictionary key its own Localize;
    // returns how many were attached.
    static int AttachToKeys(host::Scene& scene, host::Element& root, bool changeFont);
};
