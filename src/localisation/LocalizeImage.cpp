/*
 * Swaps an image's sprite on each language notice, building the picture's name from the edition
 * code current at that moment; the subscription lasts from OnEnable to OnDisable.
 */
#include "localisation/LocalizeImage.h"

#include <nlohmann/json.hpp>

#include "host/host.h"
#include "host/log.h"
#include "host/resources.h"
#include "host/screen.h"
#include "localisation/Localisation.h"

void LocalizeImage::OnEnable() {
    Localisation::LangChange.Subscribe(this, [this] { LoadLangValue(); });
}

void LocalizeImage::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

void LocalizeImage::LoadLangValue() {
    if (!localizableImage || !Localisation::_instance) return;
    const std::string name = localisationKey + Localisation::_instance->curLang;
    // A missing picture clears sprite and shape together, so neither another edition's picture nor
    // a plain shape stands in its place.
    if (!GetHost().resources->LoadPicture(name)) {
        host::Log::Warning("LocalizeImage", "no picture \"" + name + "\"");
        localizableImage->SetSprite("");
        localizableImage->shape = host::Shape::None;
        host::MarkDrawDirty();
        return;
    }
    localizableImage->SetSprite(name);
}

void LocalizeImage::WriteState(nlohmann::json& out) const {
    out["localisationKey"] = localisationKey;
    out["sprite"] = localizableImage ? localizableImage->Sprite() : std::string();
}
