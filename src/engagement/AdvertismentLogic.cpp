#include "engagement/AdvertismentLogic.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engagement/AdsSingleton.h"
#include "host/app.h"
#include "host/host.h"
#include "host/log.h"
#include "host/random.h"
#include "host/settings.h"
#include "localisation/Localisation.h"

AdvertismentLogic* AdvertismentLogic::_instance = nullptr;

namespace {

constexpr std::string_view kTag = "AdvertismentLogic";
constexpr int kCloseAfterSeconds = 5;
constexpr int kSelfCloseSeconds = 30;

std::string Localised(std::string_view key) {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key)
                                   : std::string();
}

}  // namespace

void AdvertismentLogic::Awake() {
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
}

void AdvertismentLogic::OnEnable() {
    if (_instance != this) return;
    Localisation::LangChange.Subscribe(this, [this] { LoadLangValue(); });
}

void AdvertismentLogic::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

void AdvertismentLogic::Start() { LoadAdvertisment(); }

void AdvertismentLogic::OnDestroy() {
    Localisation::LangChange.Unsubscribe(this);
    if (_instance == this) _instance = nullptr;
}

void AdvertismentLogic::ShowInterstitial() {
    interstitialCloseButton = false;
    StopCloseButtonTimer();
    closeButtonRoutine = StartCoroutine(CloseButtonCountdown());
    StopInterstitialTimer();
    interstitialRoutine = StartCoroutine(InterstitialCountdown());
    if (AdsSingleton::_instance) AdsSingleton::_instance->HideBanner();
    adInterstitialObjectSudoku = true;
}

void AdvertismentLogic::HideInterstitial() {
    StopCloseButtonTimer();
    StopInterstitialTimer();
    adInterstitialObjectSudoku = false;
    if (AdsSingleton::_instance) AdsSingleton::_instance->ShowBanner();
}

host::Routine AdvertismentLogic::CloseButtonCountdown() {
    for (int left = kCloseAfterSeconds; left > 0; --left) {
        timerCloseTextSudoku = std::to_string(left);
        co_await host::WaitRealtime{1.0f};
    }
    timerCloseTextSudoku = "X";
    interstitialCloseButton = true;
}

host::Routine AdvertismentLogic::InterstitialCountdown() {
    for (int left = kSelfCloseSeconds; left > 0; --left) {
        timerInterstitialTextSudoku = std::to_string(left);
        co_await host::WaitRealtime{1.0f};
    }
    HideInterstitial();
}

void AdvertismentLogic::StopCloseButtonTimer() { closeButtonRoutine.Stop(); }

void AdvertismentLogic::StopInterstitialTimer() { interstitialRoutine.Stop(); }

void AdvertismentLogic::ChooseAdvertisment(bool showPhotoPuzzle) {
    const int cards = showPhotoPuzzle ? 3 : 2;
    int pick = std::clamp(GetHost().random->Range(0, cards), 0, cards - 1);
    // Without the photo-puzzle card the draw is between sudoku (0) and tangram (1).
    if (!showPhotoPuzzle) ++pick;
    adObjectPhotoPuzzle = pick == 0;
    adObjectSudoku = pick == 1;
    adObjectTangram = pick == 2;
}

void AdvertismentLogic::HideAdvertisment() {
    adObjectPhotoPuzzle = adObjectSudoku = adObjectTangram = false;
}

void AdvertismentLogic::OpenStorePage(std::string_view packageKey) {
    const host::Settings& settings = *GetHost().settings;
    const std::string packageId = settings.Get(packageKey);
    if (packageId.empty()) {
        host::Log::Warning(kTag, "no store package id configured under " + std::string(packageKey));
        return;
    }
    const std::string prefix = settings.Get("edition.storeLinkPrefix", "market://details?id=");
    if (!GetHost().app->OpenUrl(prefix + packageId))
        host::Log::Warning(kTag, "the store page of " + packageId + " could not be opened");
}

void AdvertismentLogic::OpenUrlSudoku() { OpenStorePage(kSudokuKey); }

void AdvertismentLogic::OpenUrlTangram() { OpenStorePage(kTangramKey); }

void AdvertismentLogic::OpenUrlPhotoPuzzle() {
    const bool russian = Localisation::_instance && Localisation::_instance->curLang == "RU";
    OpenStorePage(russian ? kPhotoPuzzleRuKey : kPhotoPuzzleKey);
}

void AdvertismentLogic::LoadAdvertisment() {
    adTextPhotoPuzzle = Localised("photoPuzzleAdText");
    adTitleTextPhotoPuzzle = Localised("photoPuzzleAdTitleText");
    adTextSudoku = Localised("sudokuPuzzleAdText");
    adTitleTextSudoku = Localised("sudokuPuzzleAdTitleText");
    adTextTangram = Localised("tangramPuzzleAdText");
    adTitleTextTangram = Localised("tangramPuzzleAdTitleText");
    playTextPhotoPuzzle = playTextSudoku = playTextTangram = Localised("playNow");
    adInterstitialTextSudoku = adTextSudoku;
    adInterstitialTitleTextSudoku = adTitleTextSudoku;
}

void AdvertismentLogic::LoadLangValue() { LoadAdvertisment(); }

void AdvertismentLogic::WriteState(nlohmann::json& out) const {
    out["adObjectPhotoPuzzle"] = adObjectPhotoPuzzle;
    out["adObjectSudoku"] = adObjectSudoku;
    out["adObjectTangram"] = adObjectTangram;
    out["adInterstitialObjectSudoku"] = adInterstitialObjectSudoku;
    out["interstitialCloseButton"] = interstitialCloseButton;
    out["timerCloseTextSudoku"] = timerCloseTextSudoku;
    out["timerInterstitialTextSudoku"] = timerInterstitialTextSudoku;
    out["adTitleTextSudoku"] = adTitleTextSudoku;
}
