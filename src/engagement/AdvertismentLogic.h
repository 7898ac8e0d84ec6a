#pragma once
// The game's own cross-promotion: the full-screen sudoku card that takes a turn in the
// end-of-game advertisement rotation, and three small cards of which a screen hosting them
// shows one, chosen at random each time it opens. The close button of the full-screen card
// becomes pressable after 5 seconds and the card closes itself after 30.
//
// The fields below are what the cards show, so a windowless host plays the same; with
// screens, Bind and BindCards give the elements that draw them.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/component.h"
#include "host/random.h"
#include "host/routines.h"

namespace host {
class Animator;
class Binder;
class Button;
class Element;
class Engine;
class Label;
}  // namespace host

class AdvertismentLogic : public host::Component {
 public:
    static AdvertismentLogic* _instance;

    // Settings keys of the promoted apps' store package ids.
    static constexpr std::string_view kSudokuKey = "promotion.sudokuPackageId";
    static constexpr std::string_view kTangramKey = "promotion.tangramPackageId";
    static constexpr std::string_view kPhotoPuzzleKey = "promotion.photoPuzzlePackageId";
    static constexpr std::string_view kPhotoPuzzleRuKey = "promotion.photoPuzzlePackageIdRU";

    static constexpr int kCloseAfterSeconds = 5;
    static constexpr int kSelfCloseSeconds = 30;

    bool adObjectPhotoPuzzle = false;
    bool adObjectSudoku = false;
    bool adObjectTangram = false;
    bool adInterstitialObjectSudoku = false;
    bool interstitialCloseButton = false;  // pressable

    std::string adTextPhotoPuzzle, adTitleTextPhotoPuzzle, playTextPhotoPuzzle;
    std::string adTextSudoku, adTitleTextSudoku, playTextSudoku;
    std::string adTextTangram, adTitleTextTangram, playTextTangram;
    std::string adInterstitialTextSudoku, adInterstitialTitleTextSudoku;
    std::string timerCloseTextSudoku;
    std::string timerInterstitialTextSudoku;

    host::RoutineHandle closeButtonRoutine;
    host::RoutineHandle interstitialRoutine;

    // The small card's pick has a stream of its own: a seeded game deals the same questions
    // whether or not a screen with a card opened in between.
    host::PcgRandom cardRandom;

    // The elements of one small card.
    struct CardElements {
        host::Element* card = nullptr;
        host::Label* title = nullptr;
        host::Label* text = nullptr;
        host::Label* play = nullptr;
    };
    struct Elements {
        host::Element* interstitial = nullptr;
        host::Animator* interstitialAnimator = nullptr;
        host::Button* closeButton = nullptr;
        host::Label* closeText = nullptr;
        host::Label* selfCloseText = nullptr;
        host::Label* title = nullptr;
        host::Label* text = nullptr;
        host::Label* playText = nullptr;
        CardElements photoPuzzle, sudoku, tangram;
    };
    Elements elements;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // The full-screen card's layout ("promo").
    void Bind(host::Binder& bind);
    // The small cards' layout ("promo_cards"), placed on the screen that hosts them.
    void BindCards(host::Binder& bind);
    void RegisterActions(host::Engine& engine);
    // The small cards sit on `screen`: each time it opens one of them is chosen, and all are
    // hidden when it closes.
    void HostCardsOn(host::Element& screen, bool showPhotoPuzzle);

    void ShowInterstitial();
    void HideInterstitial();
    void ChooseAdvertisment(bool showPhotoPuzzle);
    void HideAdvertisment();
    void OpenUrlSudoku();
    void OpenUrlTangram();
    void OpenUrlPhotoPuzzle();
    void LoadAdvertisment();
    void LoadLangValue();
    void StopCloseButtonTimer();
    void StopInterstitialTimer();

    // The store link of the package id configured under `packageKey`: "market://details?id="
    // and the id; empty when none is configured.
    std::string StoreLink(std::string_view packageKey) const;
    // The photo-puzzle app has a package of its own for the Russian edition.
    static std::string_view PhotoPuzzleKey();

 private:
    struct CardHost {
        host::Element* screen = nullptr;
        bool showPhotoPuzzle = false;
        bool open = false;
    };

    host::Routine CloseButtonCountdown();
    host::Routine InterstitialCountdown();
    void OpenStorePage(std::string_view packageKey);
    // Draws the fields on the bound elements.
    void Refresh();
    // A back event while the full-screen card is up: it closes the card as its close button
    // would, and does nothing else while the button cannot be pressed yet.
    bool Back();

    std::vector<CardHost> cardHosts_;
    bool interstitialDrawn_ = false;
    int backHandler_ = 0;
};
