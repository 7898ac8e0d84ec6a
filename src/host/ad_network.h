#pragma once
// The ad network: one application, banners, interstitials and the network's single
// rewarded-video object.
//
// Events are delivered from AdNetwork::Poll() on the main thread. On a phone the rewarded and
// closed events may arrive outside the frame loop, so the game only sets flags in them (or
// touches stored values); an implementation that delivers everything from Poll() honours
// that contract too. An ad object may be destroyed inside its own event handler.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace host {

struct AdRequest {
    // Key-value extras of the request; "npa" = "1" asks for non-personalised ads.
    std::map<std::string, std::string> extras;

    static AdRequest Build(bool nonPersonalized) {
        AdRequest r;
        if (nonPersonalized) r.extras["npa"] = "1";
        return r;
    }
    bool NonPersonalized() const {
        auto it = extras.find("npa");
        return it != extras.end() && it->second == "1";
    }
};

struct AdReward {
    std::string type;
    double amount = 0;
};

// Handlers of one ad object. An empty handler is not called; assigning empty ones unsubscribes.
struct AdEvents {
    std::function<void()> onAdLoaded;
    std::function<void(const std::string& error)> onAdFailedToLoad;
    std::function<void()> onAdOpening;
    std::function<void()> onAdClosed;
    std::function<void(const AdReward& reward)> onUserEarnedReward;  // rewarded video only
};

enum class AdFormat { Banner, Interstitial, RewardedVideo };
// Adaptive: the full width of the screen in the current orientation, the network's height.
enum class BannerSize { Standard, AdaptiveFullWidth };
enum class AdPosition { Top, Bottom };

// A full-screen ad on screen, as a provider that leaves the drawing to the game reports it.
struct AdShowing {
    AdFormat format = AdFormat::Interstitial;
    std::string unitId;
    double elapsed = 0;  // seconds since it opened
    // Rewarded video: its length, after which it pays and closes. Interstitial: the seconds
    // before the player may close it.
    double duration = 0;
    // Whether the player may close it now: an interstitial once its countdown is over, a
    // rewarded video at any time (which forfeits its reward).
    bool closable = false;
};

// What a provider whose creatives the game draws itself has on screen. A network that
// draws its own ads (a phone's ad library) reports nothing here.
struct AdScreen {
    bool bannerShown = false;
    std::string bannerUnitId;
    AdPosition bannerPosition = AdPosition::Bottom;
    std::optional<AdShowing> showing;
};

class BannerView {
 public:
    virtual ~BannerView() = default;
    virtual void SetEvents(AdEvents events) = 0;
    // A loaded banner shows at once unless hidden.
    virtual void Load(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Takes the banner off the screen for good; the object may then be dropped.
    virtual void Destroy() = 0;
    virtual bool IsLoaded() const = 0;
    virtual bool IsVisible() const = 0;
};

class InterstitialAd {
 public:
    virtual ~InterstitialAd() = default;
    virtual void SetEvents(AdEvents events) = 0;
    virtual void Load(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows the loaded ad: opening, then closed when the player leaves it. Without a loaded
    // ad nothing is shown, the failure is logged and false is returned.
    virtual bool Show() = 0;
    virtual void Destroy() = 0;
};

class RewardedVideoAd {
 public:
    virtual ~RewardedVideoAd() = default;
    virtual void SetEvents(AdEvents events) = 0;
    virtual void Load(const AdRequest& request, const std::string& unitId) = 0;
    virtual bool IsLoaded() const = 0;
    // As InterstitialAd::Show; a video watched to the end earns its reward before it closes.
    virtual bool Show() = 0;
};

class AdNetwork {
 public:
    virtual ~AdNetwork() = default;

    // Before any load; an empty application id serves nothing.
    virtual void Initialize(const std::string& appId) = 0;
    // The consent flag handed to the mediated second network.
    virtual void SetMediationConsent(bool consent) = 0;
    // 0 mutes the ads' sound, 1 is full volume.
    virtual void SetApplicationVolume(float volume) = 0;

    virtual std::unique_ptr<BannerView> CreateBanner(const std::string& unitId, BannerSize size,
                                                     AdPosition position) = 0;
    virtual std::unique_ptr<InterstitialAd> CreateInterstitial(const std::string& unitId) = 0;
    // The network's single rewarded-video object; it lives as long as the network.
    virtual RewardedVideoAd& RewardedVideo() = 0;

    // Delivers ad events. Called once per frame.
    virtual void Poll() = 0;

    // The creatives to draw this frame (see AdScreen).
    virtual AdScreen Screen() const = 0;
    // The player closes the full-screen ad: an interstitial once it is closable, a rewarded
    // video at any time, without its reward. Its closed event follows from Poll(). False
    // (and logged) when nothing closable is on screen.
    virtual bool CloseShowing() = 0;
};

}  // namespace host
