#pragma once
// A picture that follows the edition: on each language notice it shows the built-in
// picture named by its key followed by the edition code ("logo" in DE shows "logoDE").

#include <string>

#include "host/component.h"

namespace host {
class Image;
}

class LocalizeImage : public host::Component {
 public:
    host::Image* localizableImage = nullptr;
    std::string localisationKey;

    void OnEnable() override;
    void OnDisable() override;
    void WriteState(nlohmann::json& out) const override;

    void LoadLangValue();
};
