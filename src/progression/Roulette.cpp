#include "progression/Roulette.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "host/host.h"
#include "host/log.h"
#include "host/secure_prefs.h"

Roulette* Roulette::_instance = nullptr;

namespace {
constexpr std::string_view kTag = "Roulette";
}

void Roulette::Awake() {
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
}

void Roulette::Start() { ShowSpinsTextsAndAnimation(); }

void Roulette::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

int Roulette::Spins() const { return GetHost().securePrefs->GetInt("spins", 0); }

void Roulette::AddSpins(int spinsToAdd) {
    const long long total = static_cast<long long>(Spins()) + spinsToAdd;
    if (total > std::numeric_limits<int>::max() || total < std::numeric_limits<int>::min()) {
        host::Log::Error(kTag,
                         "spins would leave the 32-bit range; kept at " + std::to_string(Spins()));
        return;
    }
    host::SecurePrefs& secure = *GetHost().securePrefs;
    secure.SetInt("spins", static_cast<int>(total));
    secure.Save();
    ShowSpinsTextsAndAnimation();
    CheckForSpins();
}

void Roulette::ShowSpinsTextsAndAnimation() {
    const int spins = Spins();
    spinsNoText = std::to_string(spins);
    menuSpinsNoText = spinsNoText;
    menuButtonTrigger = spins > 0 ? "Show" : "Stop";
}

void Roulette::CheckForSpins() {
    if (Spins() <= 0) {
        adButtonShown = spinVideo->CanShowRewardedAd();
        spinButtonShown = false;
        cancelButtonShown = true;
    } else {
        adButtonShown = false;
        spinButtonShown = true;
        cancelButtonShown = false;
    }
}

void Roulette::ShowAdForSpin() {
    adButtonShown = false;
    spinVideo->ShowRewardedAdForFreeSpin();
}

void Roulette::WriteState(nlohmann::json& out) const {
    out["spins"] = Spins();
    out["spinsNoText"] = spinsNoText;
    out["menuSpinsNoText"] = menuSpinsNoText;
    out["menuButtonTrigger"] = menuButtonTrigger;
    out["spinButtonShown"] = spinButtonShown;
    out["adButtonShown"] = adButtonShown;
    out["cancelButtonShown"] = cancelButtonShown;
    out["rouletteWindowShown"] = rouletteWindowShown;
}
