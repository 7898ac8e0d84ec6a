#pragma once
// A recording ad network for tests. It records initialisation, volume, consent, every ad
// created, loaded (with its request) and shown; the test scripts whether loads fill and ends
// the ad on screen, watched to the end (reward, then closed) or closed early (no reward).
// A load completes on the next Poll(); every event is delivered from Poll().

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ad_network.h"

namespace testing {

class FakeAdNetwork : public host::AdNetwork {
 public:
    struct Created {
        host::AdFormat format = host::AdFormat::Interstitial;
        std::string unitId;
    };
    struct LoadCall {
        host::AdFormat format = host::AdFormat::Interstitial;
        std::string unitId;
        host::AdRequest request;
    };
    struct ShowCall {
        host::AdFormat format = host::AdFormat::Interstitial;
        std::string unitId;
        bool shown = false;  // false: nothing was loaded (or another ad was on screen)
    };

    FakeAdNetwork();
    ~FakeAdNetwork() override;
    FakeAdNetwork(const FakeAdNetwork&) = delete;
    FakeAdNetwork& operator=(const FakeAdNetwork&) = delete;

    // --- scripting ---
    // Whether loads fill from now on (and the error of those that do not).
    void SetLoadsFill(bool fill, std::string error = "no fill");
    // Outcomes of the next loads, in order, before the default applies again.
    void ScriptLoads(std::vector<bool> fills);
    void SetReward(host::AdReward reward);
    // The ad on screen was watched to the end: the reward (rewarded video), then closed.
    bool FinishShow();
    // The player closed the ad on screen early: closed without a reward.
    bool CloseShow();
    // Whether an interstitial on screen has finished its close countdown (CloseShowing()
    // refuses it until then); true from the start unless set otherwise.
    void SetInterstitialClosable(bool closable);
    // Seconds reported as played of the ad on screen, and a rewarded video's length.
    void SetShowingTime(double elapsed, double duration);

    // --- what was called ---
    const std::vector<std::string>& InitializeCalls() const;
    std::optional<bool> MediationConsent() const;
    const std::vector<float>& VolumeCalls() const;
    const std::vector<Created>& CreatedAds() const;
    const std::vector<LoadCall>& Loads() const;
    const std::vector<ShowCall>& Shows() const;
    // The format of the ad on screen, if any.
    std::optional<host::AdFormat> Showing() const;
    // Banners created and not destroyed that are loaded and not hidden.
    int VisibleBanners() const;
    int DestroyCalls() const;

    // --- host::AdNetwork ---
    void Initialize(const std::string& appId) override;
    void SetMediationConsent(bool consent) override;
    void SetApplicationVolume(float volume) override;
    std::unique_ptr<host::BannerView> CreateBanner(const std::string& unitId, host::BannerSize size,
                                                   host::AdPosition position) override;
    std::unique_ptr<host::InterstitialAd> CreateInterstitial(const std::string& unitId) override;
    host::RewardedVideoAd& RewardedVideo() override;
    void Poll() override;
    host::AdScreen Screen() const override;
    bool CloseShowing() override;

    struct Core;

 private:
    std::shared_ptr<Core> core_;
    std::unique_ptr<host::RewardedVideoAd> rewarded_;
};

}  // namespace testing
