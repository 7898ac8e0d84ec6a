#pragma once
// The loading screen: fixes the edition of this build, shows the loading caption in its
// language, asks the web service whether this edition has a newer version, then settles the
// player's privacy consent (a stored answer, the ad partner's location answer, or the
// consent window) and moves on to the game scene.

#include <functional>
#include <string>
#include <string_view>

#include "host/component.h"
#include "host/http.h"
#include "host/routines.h"

namespace host {
class Animator;
class Element;
class Engine;
class Label;
struct Host;
}  // namespace host

class ConsentSystem : public host::Component {
 public:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // The loading caption for an edition code; empty for a code without one.
    static std::string_view LoadingCaption(std::string_view code);
    // The edition for a system language, as a device without a stored edition starts in.
    static std::string_view CodeForSystemLanguage(std::string_view language);
    // Fixes the edition: the build's "lang" resource, stored as the "language" preference
    // and returned; empty (logged, nothing stored) when the resource is missing. Tool scenes
    // that start in the game scene without the loading screen call it too.
    static std::string StoreEditionLanguage(host::Host& host);

    void RegisterActions(host::Engine& engine);

    void AcceptFullConsent();
    void AcceptConsent();
    void RefuseConsent();
    void Back();
    void OpenOurPolicy();
    void OpenAdPartnerPolicy();
    void OpenPushPolicy();
    void OpenCrashReportPolicy();
    void OpenNewVersionLink();

    // While a request of the loading screen is under way; after it the screen has either left
    // for the game or waits for the player.
    bool Waiting() const { return pending_ != nullptr; }

    host::Label* loadingText = nullptr;
    host::Animator* consentWindow = nullptr;
    host::Animator* consentWindow2 = nullptr;
    host::Animator* newVersionWindow = nullptr;
    // The windows' labels named after dictionary keys take the edition's texts.
    host::Element* windowsRoot = nullptr;
    std::string newVersionLink;
    std::string curLang;
    // Told once the consent is settled, before the game scene loads: the push manager's
    // consent gate.
    std::function<void()> consentGiven;

 private:
    void CheckLocale();
    void Localise(const std::string& code);
    void LocaliseWindows(const std::string& code);
    host::Routine CheckForNewVersion();
    void CheckConsent();
    host::Routine CheckCountry();
    void ConsentAndLoadGame();
    void ShowWindow(host::Animator* window, bool shown, bool& flag);
    bool HandleBack();
    std::string Setting(std::string_view key) const;

    host::RequestPtr pending_;
    bool consentWindowShown_ = false;
    bool consentWindow2Shown_ = false;
    bool newVersionWindowShown_ = false;
    bool gameLoading_ = false;
    int backHandler_ = -1;
};
