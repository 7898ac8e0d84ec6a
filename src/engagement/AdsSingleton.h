#pragma once
// The game's one contact with the ad network: the edition's ad ids, one interstitial and one
// rewarded video kept loading, the banner, the pacing of interstitials by time, and the
// rewards of watched videos. The network may call back outside the frame loop, so a reward
// meant for the game screen only sets a flag of the live GameLogic, which serves it on its
// next frame.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "audio/AdSoundSwitch.h"
#include "engagement/RewardListener.h"
#include "host/ad_network.h"
#include "host/clock.h"
#include "host/component.h"
#include "progression/DoubleRewardVideo.h"
#include "progression/SpinVideo.h"

class DailyRewardSingleton;
class Roulette;

class AdsSingleton : public host::Component,
                     public AdSoundSwitch,
                     public SpinVideo,
                     public DoubleRewardVideo {
 public:
    static AdsSingleton* _instance;

    std::string adAppId;
    std::string adBannerId;
    std::string adInterstitialId;
    std::string adRewardedVideoId;
    std::string secondaryAdNetworkId;

    std::unique_ptr<host::InterstitialAd> interstitial;
    std::unique_ptr<host::BannerView> bannerView;
    host::RewardedVideoAd* rewardedVideo = nullptr;

    // Local date and time of the last interstitial shown by the network.
    host::TimePoint lastInterstitalTime{};

    bool forReward = false;
    bool forSpin = false;
    bool forAttempt = false;
    bool forContinueGame = false;
    bool forFiftyHint = false;
    bool forZalHint = false;
    bool forCallHint = false;
    bool forChanceHint = false;
    bool forReplaceHint = false;
    bool forFreezeHint = false;

    Roulette* rouletteLogic = nullptr;
    // What the doubling video pays: the daily reward of the same scene.
    DailyRewardSingleton* dailyReward = nullptr;
    // The game and the menu, for what a video pays.
    RewardListener* rewardListener = &RewardListener::None();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // Ids of the edition in the plain "language"; all empty for a code outside the eighteen.
    void SetIds();

    bool TimeToShowInterstitial() const;
    void ShowInterstatial();
    void ShowRewardedAd();
    bool CanShowRewardedAd() const override;
    void ShowRewardedAdToContinueGame();
    void ShowRewardedAdForFiftyHint();
    void ShowRewardedAdForZalHint();
    void ShowRewardedAdForCallHint();
    void ShowRewardedAdForChanceHint();
    void ShowRewardedAdForReplaceHint();
    void ShowRewardedAdForFreezeHint();
    void ShowRewardedAdForDoubleReward() override;
    void ShowRewardedAdForFreeSpin() override;
    void ShowRewardedAdForAttempt();
    void SetAdMuted(bool muted) override;
    void HideBanner();
    void ShowBanner();
    // UTC minus 7 hours as "MM/dd/yyyy": the daily challenge's day for the attempts key.
    std::string GetDayString() const;

    void RequestBanner();
    void RequestInterstitial();
    void RequestRewardedVideo();
    void HandleOnAdClosed();
    void HandleRewardBasedVideoRewarded(const host::AdReward& reward);
    void HandleRewardBasedVideoClosed();

    // "ads." + code + "." + one of appId, bannerId, interstitialId, rewardedVideoId,
    // secondaryNetworkId.
    static std::string IdKey(std::string_view code, std::string_view id);

 private:
    host::AdRequest BuildRequest() const;
    // Every purpose flag off: a video closed early must not pay its purpose to a later one.
    void ClearPurposes();
    // Sets `flag` and shows the loaded video; nothing when none is loaded.
    void ShowFor(bool& flag);

    // An interstitial retired inside its own closed event; dropped on the next frame.
    std::unique_ptr<host::InterstitialAd> retiredInterstitial_;
};
