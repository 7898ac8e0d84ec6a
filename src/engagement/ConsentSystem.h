#pragma once
// The loading screen: fixes the edition of this build, shows the loading caption in its
// language, and moves on to the game scene. (The new-version check and the privacy
// consent join this flow later.)

#include <string>
#include <string_view>

#include "host/component.h"

namespace host {
class Label;
struct Host;
}  // namespace host

class ConsentSystem : public host::Component {
 public:
    void Awake() override;
    void Start() override;
    void WriteState(nlohmann::json& out) const override;

    // The loading caption for an edition code; empty for a code without one.
    static std::string_view LoadingCaption(std::string_view code);
    // The edition for a system language, as a device without a stored edition starts in.
    static std::string_view CodeForSystemLanguage(std::string_view language);
    // Fixes the edition: the build's "lang" resource, stored as the "language" preference
    // and returned; empty (logged, nothing stored) when the resource is missing. Tool scenes
    // that start in the game scene without the loading screen call it too.
    static std::string StoreEditionLanguage(host::Host& host);

    host::Label* loadingText = nullptr;
    std::string curLang;

 private:
    void CheckLocale();
    void Localise(const std::string& code);
};
