/*
 * Mirrors the ad provider's current screen onto the layout at every update, keeping no ad state
 * beyond the last snapshot drawn. Refresh takes that snapshot through Current, switches the panels
 * and hands a full-screen ad to DrawInterstitial or DrawVideo. Closing runs the other way: the
 * registered action and the back key reach CloseShowing, which asks the provider and leaves the
 * panels to the next Refresh. Bind has to run before Start, because Start passes adScreen to the
 * engine as the modal layer.
 */
#include "engagement/AdsOverlay.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/scene.h"
#include "host/screen.h"
#include "localisation/Localisation.h"
#include "money/MoneyFormatter.h"
#include "money/MoneyLadder.h"

namespace {

constexpr const char* kTag = "AdsOverlay";
constexpr double kPi = 3.14159265358979323846;

constexpr host::Color kRungLit{255, 212, 106, 255};
constexpr host::Color kRungLitLow{217, 144, 43, 255};
constexpr host::Color kRungDark{20, 10, 58, 255};
constexpr host::Color kRungTextLit{42, 15, 92, 255};
constexpr host::Color kRungText{244, 236, 255, 255};

// Refresh runs on every update, so the state is compared first and an unchanged element is left
// alone. A null element is skipped, which lets a layout omit it.
void Show(host::Element* e, bool shown) {
    if (e && e->Active() != shown) e->SetActive(shown);
}

// Same pattern as Show: the text is set only when it differs, so a countdown touches its label
// about once a second rather than on every update.
void Write(host::Label* label, const std::string& text) {
    if (label && label->Text() != text) label->SetText(text);
}

// Montserrat has no Greek: the labels the overlay writes take the edition's label face.
host::Font LabelFont() {
    return Localisation::_instance ? Localisation::_instance->GetLabelFont()
                                   : host::Font::MontserratSemiBold;
}

const char* FormatName(host::AdFormat format) {
    switch (format) {
        case host::AdFormat::Banner:
            return "banner";
        case host::AdFormat::Interstitial:
            return "interstitial";
        case host::AdFormat::RewardedVideo:
            return "rewardedVideo";
    }
    return "ad";
}

}  // namespace

void AdsOverlay::Bind(host::Binder& bind) {
    adBanner = bind.Bind<host::Element>("adBanner");
    adScreen = bind.Bind<host::Element>("adScreen");
    adInterstitial = bind.Bind<host::Element>("adInterstitial");
    adVideo = bind.Bind<host::Element>("adVideo");
    adCloseButton = bind.Bind<host::Button>("adCloseButton");
    adCloseText = bind.Bind<host::Label>("adCloseText");
    adCloseRing = bind.Bind<host::Image>("adCloseRing");
    adInterstitialPrize = bind.Bind<host::Label>("adInterstitialPrize");
    adSkipButton = bind.Bind<host::Button>("adSkipButton");
    adVideoProgress = bind.Bind<host::Image>("adVideoProgress");
    adVideoTime = bind.Bind<host::Label>("adVideoTime");
    for (int i = 0; i < kRungs; ++i) {
        // Layout names count from 1 while the arrays count from 0: index 0 binds adVideoRung1 and
        // adVideoRungText1.
        const std::string n = std::to_string(i + 1);
        adVideoRungs[static_cast<size_t>(i)] = bind.Bind<host::Image>("adVideoRung" + n);
        adVideoRungTexts[static_cast<size_t>(i)] = bind.Bind<host::Label>("adVideoRungText" + n);
    }
}

void AdsOverlay::RegisterActions(host::Engine& engine) {
    engine.RegisterAction("AdsOverlay.CloseShowing",
                          [this](const std::vector<std::string>&) { CloseShowing(); });
}

void AdsOverlay::Start() {
    host::Engine& engine = GetScene().GetEngine();
    // The engine gets a predicate rather than a fixed state. Covering asks the provider at the
    // moment of the call, so the answer does not wait for the next Refresh.
    engine.SetModalLayer(adScreen, [this] { return Covering(); });
    backHandler_ = engine.AddBackHandler([this] { return Back(); });
    Refresh();
}

void AdsOverlay::OnDestroy() {
    // A zero handle means Start has not registered anything, or that this cleanup has already run.
    // Both the back handler and the modal predicate capture this object, so they must be withdrawn
    // before it goes away.
    if (!backHandler_) return;
    host::Engine& engine = GetScene().GetEngine();
    engine.RemoveBackHandler(backHandler_);
    engine.SetModalLayer(nullptr, {});
    backHandler_ = 0;
}

void AdsOverlay::Update() { Refresh(); }

host::AdScreen AdsOverlay::Current() const {
    // Without a network the default AdScreen has no ad showing, so callers need no null check of
    // their own.
    const host::AdNetwork* network = GetHost().adNetwork;
    return network ? network->Screen() : host::AdScreen{};
}

bool AdsOverlay::Covering() const { return Current().showing.has_value(); }

bool AdsOverlay::Back() {
    const host::AdScreen screen = Current();
    // Returning false passes the key on to whatever handles it next; true consumes it.
    if (!screen.showing) return false;
    // An interstitial takes the key as its close button would. A video is not skipped by a
    // key pressed by mistake, which would cost the reward: only its own button skips it.
    // Either way the key is spent on the ad rather than reaching the game beneath.
    if (screen.showing->format == host::AdFormat::Interstitial && screen.showing->closable)
        CloseShowing();
    return true;
}

void AdsOverlay::CloseShowing() {
    host::AdNetwork* network = GetHost().adNetwork;
    if (!network || !network->CloseShowing()) {
        host::Log::Warning(kTag, "no ad on screen that may be closed now");
        return;
    }
    // The provider has already closed the ad here, so the format comes from the snapshot of the
    // last Refresh instead of from Current.
    const bool video = drawn_.showing && drawn_.showing->format == host::AdFormat::RewardedVideo;
    host::Log::Info(kTag, video ? "video skipped: no reward" : "interstitial closed");
}

int AdsOverlay::LitRungs(double elapsed, double duration) {
    // A zero or negative duration counts as finished, which also keeps the division below from
    // dividing by zero.
    if (duration <= 0 || elapsed >= duration) return kRungs;
    const double share = std::max(elapsed, 0.0) / duration;
    // The cast rounds down, so a rung lights once its whole fifth has passed: 13 s of 30 gives
    // 0.43 * 5 = 2.17, hence 2 rungs, and the third lights at 18 s.
    return std::clamp(static_cast<int>(share * kRungs), 0, kRungs);
}

int AdsOverlay::SecondsLeft(double elapsed, double duration) {
    const double left = duration - elapsed;
    if (left <= 1e-6) return 0;
    // The small tolerance absorbs floating-point residue before rounding up: 3.0000001 s left
    // reads as 3, not 4.
    return static_cast<int>(std::ceil(left - 1e-6));
}

void AdsOverlay::Refresh() {
    // This one snapshot feeds the whole pass, so the panels and their contents agree even if the
    // provider moves on meanwhile.
    drawn_ = Current();
    Show(adBanner, drawn_.bannerShown);
    const bool full = drawn_.showing.has_value();
    Show(adScreen, full);
    // With adScreen hidden the panels inside it can keep their last state; they are set again when
    // the next ad appears.
    if (!full) return;
    const host::AdShowing& showing = *drawn_.showing;
    const bool video = showing.format == host::AdFormat::RewardedVideo;
    Show(adInterstitial, !video);
    Show(adVideo, video);
    if (video)
        DrawVideo(showing);
    else
        DrawInterstitial(showing);
}

void AdsOverlay::DrawInterstitial(const host::AdShowing& showing) {
    if (adCloseButton && adCloseButton->IsInteractable() != showing.closable)
        adCloseButton->SetInteractable(showing.closable);
    if (adCloseText) adCloseText->font = LabelFont();
    if (adInterstitialPrize) adInterstitialPrize->font = LabelFont();
    Write(adInterstitialPrize, MoneyFormatter::GetMoneyString(MoneyLadder::GetMoneyForQuestion(
                                   MoneyLadder::kLongRungs, false)));
    // The provider's closable flag decides when the number gives way to the cross, not the count
    // reaching zero.
    Write(adCloseText, showing.closable
                           ? std::string("\u00D7")
                           : std::to_string(SecondsLeft(showing.elapsed, showing.duration)));
    if (adCloseRing) {
        // The ring drains with the countdown: 2 s of 5 leaves (5 - 2) / 5 = 0.6. It jumps back to
        // full once the ad may be closed.
        const double left =
            showing.duration > 0 ? (showing.duration - showing.elapsed) / showing.duration : 0;
        adCloseRing->SetFillAmount(
            showing.closable ? 1.0f : static_cast<float>(std::clamp(left, 0.0, 1.0)));
    }
}

void AdsOverlay::DrawVideo(const host::AdShowing& showing) {
    const double elapsed = showing.elapsed;
    const int lit = LitRungs(elapsed, showing.duration);
    for (int i = 0; i < kRungs; ++i) {
        host::Image* rung = adVideoRungs[static_cast<size_t>(i)];
        host::Label* text = adVideoRungTexts[static_cast<size_t>(i)];
        const bool on = i < lit;
        if (rung) {
            rung->gradientFill = on;
            rung->color2 = kRungLitLow;
            rung->SetColor(on ? kRungLit : kRungDark);
            // The rung being climbed breathes until it lights; with motion reduced it waits
            // still, and lights all the same.
            rung->alpha = i == lit && !host::ReducedMotion()
                              ? static_cast<float>(0.7 + 0.3 * std::sin(elapsed * 2 * kPi * 1.5))
                              : 1.0f;
        }
        if (text) {
            text->font = LabelFont();
            text->color = on ? kRungTextLit : kRungText;
            Write(text, MoneyFormatter::GetMoneyString(MoneyLadder::GetMoneyForQuestion(
                            kRungQuestions[static_cast<size_t>(i)], false)));
        }
    }
    if (adVideoProgress) {
        // A video without a duration shows a full bar, matching LitRungs, which lights every rung
        // in that case.
        const double share = showing.duration > 0 ? elapsed / showing.duration : 1.0;
        adVideoProgress->SetFillAmount(static_cast<float>(std::clamp(share, 0.0, 1.0)));
    }
    if (adVideoTime) adVideoTime->font = LabelFont();
    // The number is held at 1 or more, so the label never shows 0 while the video is still up.
    Write(adVideoTime, std::to_string(std::max(SecondsLeft(elapsed, showing.duration), 1)));
    if (adSkipButton && !adSkipButton->IsInteractable())
        adSkipButton->SetInteractable(showing.closable);
    host::MarkDrawDirty();
}

void AdsOverlay::WriteState(nlohmann::json& out) const {
    // Reads the provider directly instead of drawn_, so the state is current even between two
    // refreshes.
    const host::AdScreen screen = Current();
    out["bannerShown"] = screen.bannerShown;
    out["bannerUnitId"] = screen.bannerUnitId;
    out["covering"] = screen.showing.has_value();
    if (!screen.showing) {
        // Without a full-screen ad, showing is null and unitId, elapsed, duration and closable are
        // left out, so a reader must test showing first.
        out["showing"] = nullptr;
        return;
    }
    out["showing"] = FormatName(screen.showing->format);
    out["unitId"] = screen.showing->unitId;
    out["elapsed"] = screen.showing->elapsed;
    out["duration"] = screen.showing->duration;
    out["closable"] = screen.showing->closable;
}
