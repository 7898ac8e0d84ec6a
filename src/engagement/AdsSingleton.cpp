/*
 * Loads the banner, interstitial and rewarded video from the ad network and turns a watched video
 * into the thing it was shown for. Awake picks the unit ids by language, and Start sets up the
 * network and requests the ads with them. ShowFor marks one purpose flag and shows the video; the
 * reward event reads that flag and pays it out. The close event then clears the flags and loads
 * the next video, so the flags are the link between a button press and its reward.
 */
#include "engagement/AdsSingleton.h"

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/engine.h"
#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/scene.h"
#include "host/secure_prefs.h"
#include "host/settings.h"
#include "localisation/Localisation.h"
#include "progression/DailyRewardSingleton.h"
#include "progression/Roulette.h"

AdsSingleton* AdsSingleton::_instance = nullptr;

namespace {

constexpr std::string_view kTag = "AdsSingleton";

const char* Bool(bool value) { return value ? "True" : "False"; }

}  // namespace

// Builds the settings key for one edition's id: code "en" and id "bannerId" give
// "ads.en.bannerId".
std::string AdsSingleton::IdKey(std::string_view code, std::string_view id) {
    return "ads." + std::string(code) + "." + std::string(id);
}

void AdsSingleton::Awake() {
    // The first instance stays. A later one destroys itself before reading any ids, so it never
    // takes over _instance.
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
    SetIds();
}

void AdsSingleton::SetIds() {
    const std::string lang = GetHost().prefs->GetString("language");
    host::Log::Info("SetIds", "curlang: " + lang);
    // The ids are cleared before the language is checked, so an empty or unknown language leaves
    // them empty instead of keeping those of the previous edition.
    adAppId.clear();
    adBannerId.clear();
    adInterstitialId.clear();
    adRewardedVideoId.clear();
    secondaryAdNetworkId.clear();
    if (lang.empty() || !Localisation::FindEdition(lang)) return;
    const host::Settings& settings = *GetHost().settings;
    adAppId = settings.Get(IdKey(lang, "appId"));
    adBannerId = settings.Get(IdKey(lang, "bannerId"));
    adInterstitialId = settings.Get(IdKey(lang, "interstitialId"));
    adRewardedVideoId = settings.Get(IdKey(lang, "rewardedVideoId"));
    secondaryAdNetworkId = settings.Get(IdKey(lang, "secondaryNetworkId"));
}

void AdsSingleton::Start() {
    // A duplicate is not _instance, so this keeps it from initialising the network or requesting
    // ads of its own.
    if (_instance != this) return;
    // Counting starts at launch, so TimeToShowInterstitial stays false for the first two minutes
    // of a session.
    lastInterstitalTime = GetHost().clock->LocalNow();
    host::AdNetwork& network = *GetHost().adNetwork;
    const host::Prefs& prefs = *GetHost().prefs;
    // The network is initialised first, and consent and volume are set before the first ad is
    // requested.
    network.Initialize(adAppId);
    network.SetMediationConsent(prefs.GetInt("acceptedGDRP", 0) == 2);
    SetAdMuted(prefs.GetString("sound") == "off");
    // The rewarded video's delay is the shorter one, so it is requested before the interstitial
    // although it is scheduled second. Until then rewardedVideo is null and CanShowRewardedAd
    // answers false.
    Invoke("RequestInterstitial", 1.0f, [this] { RequestInterstitial(); });
    Invoke("RequestRewardedVideo", 0.5f, [this] { RequestRewardedVideo(); });
    RequestBanner();
}

// An interstitial retired by HandleOnAdClosed is released here, at an update after its close
// event, rather than inside that event.
void AdsSingleton::Update() { retiredInterstitial_.reset(); }

void AdsSingleton::OnDestroy() {
    if (interstitial) {
        // The handlers capture this object, so they are detached before the ad is destroyed and
        // cannot call back into it.
        interstitial->SetEvents({});
        interstitial->Destroy();
        interstitial.reset();
    }
    retiredInterstitial_.reset();
    if (rewardedVideo) {
        rewardedVideo->SetEvents({});
        // The rewarded video belongs to the network, so only the pointer is dropped; the
        // interstitial and banner above and below are held here and are destroyed.
        rewardedVideo = nullptr;
    }
    if (bannerView) {
        bannerView->Destroy();
        bannerView.reset();
    }
    // A duplicate being destroyed must not clear the pointer to the instance that stays.
    if (_instance == this) _instance = nullptr;
}

host::AdRequest AdsSingleton::BuildRequest() const {
    // The argument is the opposite of the consent passed in Start: a stored 2 gives false,
    // anything else, including no stored value, gives true. The preference is read for each
    // request, so a changed answer applies from the next load.
    return host::AdRequest::Build(GetHost().prefs->GetInt("acceptedGDRP", 0) != 2);
}

void AdsSingleton::RequestBanner() {
    host::Log::Info(kTag, "REQUESTING BANNER!");
    host::Log::Info(kTag, "BANNER ID: " + adBannerId);
    // The old banner is destroyed before its replacement is created, so a repeated call does not
    // leave two of them.
    if (bannerView) bannerView->Destroy();
    bannerView = GetHost().adNetwork->CreateBanner(adBannerId, host::BannerSize::AdaptiveFullWidth,
                                                   host::AdPosition::Bottom);
    if (bannerView) bannerView->Load(BuildRequest());
}

void AdsSingleton::RequestInterstitial() {
    if (interstitial) {
        interstitial->SetEvents({});
        interstitial->Destroy();
    }
    interstitial = GetHost().adNetwork->CreateInterstitial(adInterstitialId);
    // If no interstitial could be created, the pointer stays null and ShowInterstatial simply does
    // nothing.
    if (!interstitial) return;
    host::AdEvents events;
    events.onAdClosed = [this] { HandleOnAdClosed(); };
    // The handler is attached before loading starts, so it is in place for whatever the ad
    // reports.
    interstitial->SetEvents(std::move(events));
    interstitial->Load(BuildRequest());
}

void AdsSingleton::HandleOnAdClosed() {
    if (interstitial) {
        interstitial->SetEvents({});
        interstitial->Destroy();
        // This runs inside the interstitial's own event: keep the object alive until the
        // event has returned.
        retiredInterstitial_ = std::move(interstitial);
    }
    // The move above left interstitial empty, so this call skips its own teardown and goes
    // straight to creating the next ad.
    RequestInterstitial();
}

void AdsSingleton::RequestRewardedVideo() {
    // Unlike the interstitial, the network's one rewarded video object is reused: it is never
    // recreated here, only loaded again after each close.
    rewardedVideo = &GetHost().adNetwork->RewardedVideo();
    host::AdEvents events;
    events.onUserEarnedReward = [this](const host::AdReward& reward) {
        HandleRewardBasedVideoRewarded(reward);
    };
    events.onAdClosed = [this] { HandleRewardBasedVideoClosed(); };
    rewardedVideo->SetEvents(std::move(events));
    rewardedVideo->Load(BuildRequest(), adRewardedVideoId);
}

void AdsSingleton::HandleRewardBasedVideoClosed() {
    // A reward comes before its video closes: what is still set here was skipped.
    ClearPurposes();
    if (rewardedVideo) rewardedVideo->Load(BuildRequest(), adRewardedVideoId);
}

bool AdsSingleton::TimeToShowInterstitial() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::minutes>(
        GetHost().clock->LocalNow() - lastInterstitalTime);
    // The duration is cut to whole minutes, so more than 1 means at least two full minutes: 1 min
    // 59 s counts as 1 and is too early, 2 min 0 s is enough. ShowInterstatial does not check this
    // itself; the caller has to ask.
    return elapsed.count() > 1;
}

void AdsSingleton::ShowInterstatial() {
    if (!interstitial || !interstitial->IsLoaded()) return;
    // The interval restarts only when an ad is really shown; a call that finds nothing loaded
    // leaves the time as it was.
    lastInterstitalTime = GetHost().clock->LocalNow();
    interstitial->Show();
}

bool AdsSingleton::CanShowRewardedAd() const { return rewardedVideo && rewardedVideo->IsLoaded(); }

void AdsSingleton::ShowRewardedAd() {
    if (!CanShowRewardedAd()) {
        // Falls back to an interstitial, which carries no reward and restarts the interstitial
        // interval.
        ShowInterstatial();
        return;
    }
    // No flag is set for this showing, so the reward handler matches no purpose and pays nothing.
    ClearPurposes();
    rewardedVideo->Show();
}

void AdsSingleton::ClearPurposes() {
    forReward = forSpin = forAttempt = forContinueGame = false;
    forFiftyHint = forZalHint = forCallHint = forChanceHint = forReplaceHint = forFreezeHint =
        false;
}

// The flag is one of this object's own purpose members, passed by reference. Clearing all of them
// first and setting this one after leaves exactly one purpose. It is set before Show, so it is in
// place whenever the reward arrives. Without a loaded video nothing changes, and the caller is not
// told.
void AdsSingleton::ShowFor(bool& flag) {
    if (!CanShowRewardedAd()) return;
    ClearPurposes();
    flag = true;
    rewardedVideo->Show();
}

void AdsSingleton::ShowRewardedAdToContinueGame() {
    // ShowFor makes the same check, but it is needed here first: otherwise the continue offer
    // would be hidden with no video to follow it.
    if (!CanShowRewardedAd()) return;
    rewardListener->HideContinueOffer();
    ShowFor(forContinueGame);
}

void AdsSingleton::ShowRewardedAdForFiftyHint() { ShowFor(forFiftyHint); }
void AdsSingleton::ShowRewardedAdForZalHint() { ShowFor(forZalHint); }
void AdsSingleton::ShowRewardedAdForCallHint() { ShowFor(forCallHint); }
void AdsSingleton::ShowRewardedAdForChanceHint() { ShowFor(forChanceHint); }
void AdsSingleton::ShowRewardedAdForReplaceHint() { ShowFor(forReplaceHint); }
void AdsSingleton::ShowRewardedAdForFreezeHint() { ShowFor(forFreezeHint); }
void AdsSingleton::ShowRewardedAdForDoubleReward() { ShowFor(forReward); }
void AdsSingleton::ShowRewardedAdForFreeSpin() { ShowFor(forSpin); }
void AdsSingleton::ShowRewardedAdForAttempt() { ShowFor(forAttempt); }

// Pays the one purpose that ShowFor set; the reward's own amount is ignored. Each branch clears
// its flag before paying, so a repeated event does not pay twice, and returns so that a single
// reward covers a single purpose.
void AdsSingleton::HandleRewardBasedVideoRewarded(const host::AdReward& /*reward*/) {
    if (forReward) {
        forReward = false;
        // The linked object is preferred; the global instance stands in when no link was set. The
        // bonus wheel below is found the same way.
        DailyRewardSingleton* daily = dailyReward ? dailyReward : DailyRewardSingleton::_instance;
        if (daily)
            daily->DoubleReward();
        else
            host::Log::Warning(kTag, "double reward earned but there is no daily reward");
        return;
    }
    if (forSpin) {
        forSpin = false;
        Roulette* wheel = rouletteLogic ? rouletteLogic : Roulette::_instance;
        if (wheel)
            wheel->AddSpins(1);
        else
            host::Log::Error(kTag, "free spin earned but there is no bonus wheel");
        return;
    }
    if (forAttempt) {
        forAttempt = false;
        host::SecurePrefs& secure = *GetHost().securePrefs;
        // The day is part of the key, so each new day starts from 0 without any reset. The count
        // is saved before the listener hears of it.
        const std::string key = GetDayString() + "attempts";
        const int attempts = secure.GetInt(key, 0) + 1;
        secure.SetInt(key, attempts);
        secure.Save();
        rewardListener->AttemptsChanged(attempts);
        return;
    }
    // Pairs each flag with the reward reported to the listener. A new in-game reward needs a row
    // here and a reset in ClearPurposes, or its flag would outlive a skipped video.
    struct Purpose {
        bool AdsSingleton::*flag;
        GameReward reward;
    };
    static constexpr Purpose kGameRewards[] = {
        {&AdsSingleton::forContinueGame, GameReward::ContinueGame},
        {&AdsSingleton::forFiftyHint, GameReward::FiftyHint},
        {&AdsSingleton::forZalHint, GameReward::ZalHint},
        {&AdsSingleton::forCallHint, GameReward::CallHint},
        {&AdsSingleton::forChanceHint, GameReward::ChanceHint},
        {&AdsSingleton::forReplaceHint, GameReward::ReplaceHint},
        {&AdsSingleton::forFreezeHint, GameReward::FreezeHint},
    };
    for (const Purpose& purpose : kGameRewards) {
        if (!(this->*purpose.flag)) continue;
        this->*purpose.flag = false;
        rewardListener->GameRewardEarned(purpose.reward);
        return;
    }
}

void AdsSingleton::SetAdMuted(bool muted) {
    GetHost().adNetwork->SetApplicationVolume(muted ? 0.0f : 1.0f);
    host::Log::Info(kTag, std::string("CONTROLING APP VOLUME. Muted set to: ") + Bool(muted));
}

void AdsSingleton::HideBanner() {
    if (bannerView) bannerView->Hide();
}

void AdsSingleton::ShowBanner() {
    if (bannerView) bannerView->Show();
}

std::string AdsSingleton::GetDayString() const {
    // The day turns over at 07:00 UTC: 06:59 UTC minus seven hours still falls on the previous
    // date. The text is part of the stored attempts key, so changing its format would lose the
    // current day's count.
    const host::DateTime d =
        host::DateTime::FromTimePoint(GetHost().clock->UtcNow() - std::chrono::hours(7));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month, d.day, d.year);
    return buf;
}

void AdsSingleton::WriteState(nlohmann::json& out) const {
    out["adAppId"] = adAppId;
    out["adBannerId"] = adBannerId;
    out["adInterstitialId"] = adInterstitialId;
    out["adRewardedVideoId"] = adRewardedVideoId;
    out["secondaryAdNetworkId"] = secondaryAdNetworkId;
    out["lastInterstitalTime"] = host::FormatIso8601(lastInterstitalTime);
    out["interstitialLoaded"] = interstitial && interstitial->IsLoaded();
    out["canShowRewardedAd"] = CanShowRewardedAd();
    out["forReward"] = forReward;
    out["forSpin"] = forSpin;
    out["forAttempt"] = forAttempt;
    out["forContinueGame"] = forContinueGame;
    out["forFiftyHint"] = forFiftyHint;
    out["forZalHint"] = forZalHint;
    out["forCallHint"] = forCallHint;
    out["forChanceHint"] = forChanceHint;
    out["forReplaceHint"] = forReplaceHint;
    out["forFreezeHint"] = forFreezeHint;
}
