#pragma once
// The desktop ad network: a local provider that serves the game's own creatives. A load
// completes after a short delay and fills with a configurable rate (drawn from the random
// source it is given, so a seed gives the same fills). A rewarded video plays for its length
// and, watched to the end, earns its reward just before it closes; the player may skip it at
// any time and goes without. An interstitial may be closed once its countdown is over and
// closes by itself after a while. The game draws what is on screen from Screen(). Every
// event is delivered from Poll().

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/ad_network.h"
#include "host/random.h"

namespace desktop {

class LocalAdNetwork : public host::AdNetwork {
 public:
    struct Options {
        double fillRate = 1.0;  // 0 .. 1: the share of loads that get an ad
        double loadDelaySeconds = 0.2;
        double interstitialCloseSeconds = 3.0;  // before the player may close it
        double interstitialSeconds = 30.0;      // then it closes by itself
        double rewardedSeconds = 5.0;
        host::AdReward reward{"reward", 1.0};
    };

    struct Creative {
        host::AdFormat format = host::AdFormat::Interstitial;
        std::string unitId;
        double elapsed = 0;  // seconds since it opened
        double duration = 0;
    };

    // `now` gives the real time in seconds (the engine's clock).
    LocalAdNetwork(host::Random& random, std::function<double()> now, Options options);
    LocalAdNetwork(host::Random& random, std::function<double()> now);
    ~LocalAdNetwork() override;
    LocalAdNetwork(const LocalAdNetwork&) = delete;
    LocalAdNetwork& operator=(const LocalAdNetwork&) = delete;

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

    // The creative on screen, if any.
    std::optional<Creative> CurrentCreative() const;
    // Ends the creative on screen as if it had been watched to the end (the console's skip);
    // false when none is showing.
    bool SkipToEnd();
    // The player closes the creative before its end: it closes without a reward.
    bool CloseEarly();

    const std::string& AppId() const;
    bool MediationConsent() const;
    float ApplicationVolume() const;

    struct Core;

 private:
    std::shared_ptr<Core> core_;
    std::unique_ptr<host::RewardedVideoAd> rewarded_;
};

}  // namespace desktop
