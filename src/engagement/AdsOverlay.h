#pragma once
// Shows what the ad provider has on screen when the provider leaves the drawing to the game
// (the desktop's local provider): the banner strip in the free band at the bottom, the
// interstitial card with its close countdown, and the rewarded video, the money ladder
// climbing to the top prize while its bar fills, with a skip that goes without the reward.
//
// While a full-screen ad is up nothing below it takes input: its layer is the engine's modal
// layer from the moment the provider shows the ad, and the back key stays with the ad (it
// closes an interstitial whose countdown is over; a video is skipped only by its own button)
// instead of reaching the screens below. The game
// underneath keeps its clock: the answer timer runs on, as it would behind a phone's ad.

#include <array>
#include <nlohmann/json_fwd.hpp>

#include "host/ad_network.h"
#include "host/component.h"

namespace host {
class Binder;
class Button;
class Element;
class Engine;
class Image;
class Label;
}  // namespace host

class AdsOverlay : public host::Component {
 public:
    static constexpr int kRungs = 5;
    // The rungs of the 15-rung ladder the video climbs, lowest first.
    static constexpr std::array<int, kRungs> kRungQuestions = {1, 5, 10, 14, 15};

    host::Element* adBanner = nullptr;
    host::Element* adScreen = nullptr;
    host::Element* adInterstitial = nullptr;
    host::Element* adVideo = nullptr;
    host::Button* adCloseButton = nullptr;
    host::Label* adCloseText = nullptr;
    host::Image* adCloseRing = nullptr;
    host::Label* adInterstitialPrize = nullptr;  // the top prize
    host::Button* adSkipButton = nullptr;
    host::Image* adVideoProgress = nullptr;
    host::Label* adVideoTime = nullptr;
    std::array<host::Image*, kRungs> adVideoRungs{};
    std::array<host::Label*, kRungs> adVideoRungTexts{};

    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // The close button of the interstitial and the skip of the video: the provider closes
    // the ad (a skipped video pays nothing). Nothing while the interstitial counts down.
    void CloseShowing();
    // What the provider has on screen now (nothing without a provider).
    host::AdScreen Current() const;
    // Whether a full-screen ad covers the screens.
    bool Covering() const;
    // Draws the provider's creatives as they are now.
    void Refresh();

    // How many of the video's rungs are lit after `elapsed` of `duration` seconds: one more
    // every fifth of the video, all of them at its end.
    static int LitRungs(double elapsed, double duration);
    // The whole seconds left of a countdown, rounded up (3 at 2.2 s of 5).
    static int SecondsLeft(double elapsed, double duration);

 private:
    bool Back();
    void DrawInterstitial(const host::AdShowing& showing);
    void DrawVideo(const host::AdShowing& showing);

    host::AdScreen drawn_;
    int backHandler_ = 0;
};
