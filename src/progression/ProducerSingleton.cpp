/*
 * Chooses which single offer window to open when the menu is free. A check, delayed from Start or
 * fired through an action, goes to CheckReward, which asks Busy first and then tries the install
 * prize, the daily reward and the rate prompt in that order, stopping at the first that applies.
 * The "firstTime" key in the plain store marks the prize as taken; it is written when the prize
 * window closes, so an untaken prize is offered again.
 */
#include "progression/ProducerSingleton.h"

#include <nlohmann/json.hpp>

#include "host/animator.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/save_batch.h"
#include "progression/DailyRewardSingleton.h"
#include "progression/RateSingleton.h"
#include "progression/Roulette.h"

ProducerSingleton* ProducerSingleton::_instance = nullptr;

namespace {
constexpr std::string_view kTag = "ProducerSingleton";
constexpr std::string_view kFirstTimeKey = "firstTime";
}  // namespace

void ProducerSingleton::Awake() {
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
}

void ProducerSingleton::Start() {
    // A duplicate waiting for its destruction must not schedule a second check.
    if (_instance != this) return;
    Invoke("StartCheck", kStartDelaySeconds, [this] { StartCheck(); });
}

void ProducerSingleton::OnDestroy() {
    // A destroyed duplicate must leave the live instance's pointer alone.
    if (_instance == this) _instance = nullptr;
}

void ProducerSingleton::StartCheck() { CheckReward(); }

// The returned name serves both the log line and the state output; null means free. The chain's
// own install prize counts as busy too, so a repeated check cannot trigger it again.
const char* ProducerSingleton::Busy() const {
    if (gameWindowShown && gameWindowShown()) return "the game screen";
    const Roulette* wheel = rouletteLogic ? rouletteLogic : Roulette::_instance;
    if (wheel && wheel->rouletteWindowShown) return "the bonus wheel";
    if (dailyReward && dailyReward->rewardWindowShown) return "the daily reward";
    if (rate && rate->windowShown) return "the rate prompt";
    if (prizeWindowShown) return "the install prize";
    return nullptr;
}

void ProducerSingleton::CheckReward() {
    if (const char* busy = Busy()) {
        host::Log::Info(kTag, std::string("no start-up check while ") + busy + " is open");
        return;
    }
    if (FirstTime()) {
        ShowPrizeForInstall();
        return;
    }
    // Without a video ready the daily reward is not even looked at: it waits for a check
    // that can offer the doubling.
    if (dailyReward && dailyReward->video->CanShowRewardedAd() && dailyReward->CheckForReward())
        return;
    // Reached when the daily reward is not linked, has no video ready or reports nothing to give.
    CheckRate();
}

// The key's presence counts, not its value.
bool ProducerSingleton::FirstTime() const { return !GetHost().prefs->HasKey(kFirstTimeKey); }

void ProducerSingleton::ShowPrizeForInstall() {
    prizeWindowShown = true;
    if (prizeWindow) prizeWindow->SetTrigger("Show");
}

void ProducerSingleton::HidePrizeForInstall() {
    // The action can be called at any time; without this guard it would grant a spin with no prize
    // on offer.
    if (!prizeWindowShown) {
        host::Log::Warning(kTag, "the install prize is not on offer");
        return;
    }
    // A window opened after the key was stored just closes, without another spin.
    if (FirstTime()) {
        // The flag and the spin reach the disk together: a crash can neither lose the prize
        // nor give it twice.
        host::SaveBatch batch(GetHost());
        host::Prefs& prefs = *GetHost().prefs;
        prefs.SetInt(kFirstTimeKey, 1);
        prefs.Save();
        if (Roulette* wheel = rouletteLogic ? rouletteLogic : Roulette::_instance)
            wheel->AddSpins(1);
        else
            host::Log::Error(kTag, "the install prize's spin has no bonus wheel");
        if (!batch.End()) host::Log::Error(kTag, "the install prize was not flushed");
    }
    prizeWindowShown = false;
    if (prizeWindow) prizeWindow->SetTrigger("Hide");
}

void ProducerSingleton::CheckRate() {
    if (RateSingleton* r = rate ? rate : RateSingleton::_instance) r->CheckToShowRateWindow();
}

void ProducerSingleton::Bind(host::Binder& bind) {
    prizeWindow = bind.BindAnimator("installPrizeWindow");
}

void ProducerSingleton::RegisterActions(host::Engine& engine) {
    engine.UnregisterActionsWithPrefix("ProducerSingleton.");
    engine.RegisterAction("ProducerSingleton.StartCheck",
                          [this](const std::vector<std::string>&) { StartCheck(); });
    engine.RegisterAction("ProducerSingleton.HidePrizeForInstall",
                          [this](const std::vector<std::string>&) { HidePrizeForInstall(); });
}

void ProducerSingleton::WriteState(nlohmann::json& out) const {
    out["prizeWindowShown"] = prizeWindowShown;
    out["firstTime"] = FirstTime();
    // Free is written as empty text, since a JSON string cannot be built from a null pointer.
    const char* busy = Busy();
    out["busy"] = busy ? busy : "";
}
