/*
 * Runs the promotion cards as plain state that Refresh draws on whatever elements are bound, so
 * every step also works with none. Update watches the hosting screens and picks or clears a small
 * card when one opens or closes. ShowInterstitial starts two countdowns side by side, one that
 * unlocks the close button and one that closes the card, and HideInterstitial ends both. The ad
 * banner is hidden and the back key captured for as long as the full-screen card is up. Texts are
 * loaded in Start and again at each language change.
 */
#include "engagement/AdvertismentLogic.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engagement/AdsSingleton.h"
#include "host/animator.h"
#include "host/app.h"
#include "host/clock.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/scene.h"
#include "host/screen.h"
#include "host/settings.h"
#include "localisation/Localisation.h"

AdvertismentLogic* AdvertismentLogic::_instance = nullptr;

namespace {

constexpr std::string_view kTag = "AdvertismentLogic";
// Used when the settings give no edition.storeLinkPrefix of their own.
constexpr std::string_view kStoreLinkPrefix = "market://details?id=";
constexpr host::Color kGold{255, 212, 106, 255};
constexpr host::Color kLilac{220, 208, 255, 255};

// Gives an empty text while no Localisation exists, so loading the cards early leaves them blank
// instead of failing.
std::string Localised(std::string_view key) {
    return Localisation::_instance ? Localisation::_instance->GetLocalisedValue(key)
                                   : std::string();
}

// Montserrat has no Greek and a thin Cyrillic: the editions that label in Lato get the Lato
// face of the weight the layout chose, and the others get the layout's face back.
void SetLabel(host::Label* label, const std::string& text) {
    if (!label) return;
    label->SetText(text);
    const Localisation* loc = Localisation::_instance;
    const host::Font face = loc ? loc->GetLabelFont() : host::Font::MontserratSemiBold;
    const bool lato = face == host::Font::LatoBold || face == host::Font::LatoRegular;
    // The weight is read from the face the label has now, which may be one set by an earlier call.
    // Medium pairs with Lato Regular and semi-bold with Lato Bold, so a MontserratMedium label
    // becomes LatoRegular in a Lato edition and MontserratMedium again after switching back. A
    // face outside these four counts as the heavier weight.
    const bool medium =
        label->font == host::Font::MontserratMedium || label->font == host::Font::LatoRegular;
    if (lato)
        label->font = medium ? host::Font::LatoRegular : host::Font::LatoBold;
    else
        label->font = medium ? host::Font::MontserratMedium : host::Font::MontserratSemiBold;
}

// Takes null for an unbound element and touches the element only on a real change, since Refresh
// runs with every tick of the countdowns.
void SetActive(host::Element* e, bool on) {
    if (e && e->Active() != on) e->SetActive(on);
}

// A screen with an animator counts as open only in its Show or Stay state, so one that is still
// active while it plays its way out is already closed. Without an animator, being active in the
// hierarchy is enough.
bool Opened(const host::Element& screen) {
    if (!screen.ActiveInHierarchy()) return false;
    const host::Animator* a = screen.GetAnimator();
    return !a || a->IsInState("Show") || a->IsInState("Stay");
}

}  // namespace

void AdvertismentLogic::Awake() {
    // The first instance stays. A duplicate destroys itself before it seeds anything or takes over
    // the pointer.
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
    // Seeded from the clock, not drawn from the game's random source, whose draws stay the
    // game's own; on the virtual clock the picks repeat from run to run.
    cardRandom.Seed(static_cast<uint64_t>(GetHost().clock->UtcNow().time_since_epoch().count()));
}

void AdvertismentLogic::OnEnable() {
    // A duplicate rejected in Awake must not subscribe, or it would reload texts beside the real
    // instance.
    if (_instance != this) return;
    Localisation::LangChange.Subscribe(this, [this] { LoadLangValue(); });
}

void AdvertismentLogic::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

void AdvertismentLogic::Start() { LoadAdvertisment(); }

void AdvertismentLogic::Update() {
    for (CardHost& h : cardHosts_) {
        // Only a change of state acts. Choosing on every frame would redraw the random card
        // continually while the screen is open.
        const bool open = Opened(*h.screen);
        if (open == h.open) continue;
        h.open = open;
        if (open)
            ChooseAdvertisment(h.showPhotoPuzzle);
        else
            HideAdvertisment();
    }
}

void AdvertismentLogic::OnDestroy() {
    Localisation::LangChange.Unsubscribe(this);
    // The handler's lambda holds this object, so it has to go if the component is destroyed while
    // the full-screen card is up. Zero means that none is registered.
    if (backHandler_) GetScene().GetEngine().RemoveBackHandler(backHandler_);
    backHandler_ = 0;
    // The check keeps a dying duplicate from clearing the pointer to the live instance.
    if (_instance == this) _instance = nullptr;
}

void AdvertismentLogic::Bind(host::Binder& bind) {
    elements.interstitial = bind.Bind<host::Element>("adInterstitialObjectSudoku");
    elements.interstitialAnimator = bind.BindAnimator("adInterstitialObjectSudoku");
    elements.closeButton = bind.Bind<host::Button>("interstitialCloseButton");
    elements.closeText = bind.Bind<host::Label>("timerCloseTextSudoku");
    elements.selfCloseText = bind.Bind<host::Label>("timerInterstitialTextSudoku");
    elements.title = bind.Bind<host::Label>("adInterstitialTitleTextSudoku");
    elements.text = bind.Bind<host::Label>("adInterstitialTextSudoku");
    elements.playText = bind.Bind<host::Label>("interstitialPlayTextSudoku");
    // Freshly bound elements are taken to be hidden. If the card is already up, the Refresh below
    // then sees a difference and plays Show on them. Titles and texts are not drawn here but by
    // LoadAdvertisment.
    interstitialDrawn_ = false;
    Refresh();
}

void AdvertismentLogic::BindCards(host::Binder& bind) {
    // The four element names of a card share one suffix: "Tangram" binds adObjectTangram,
    // adTitleTextTangram, adTextTangram and playTextTangram.
    auto card = [&bind](const std::string& id) {
        return CardElements{
            bind.Bind<host::Element>("adObject" + id), bind.Bind<host::Label>("adTitleText" + id),
            bind.Bind<host::Label>("adText" + id), bind.Bind<host::Label>("playText" + id)};
    };
    elements.photoPuzzle = card("PhotoPuzzle");
    elements.sudoku = card("Sudoku");
    elements.tangram = card("Tangram");
    Refresh();
}

void AdvertismentLogic::RegisterActions(host::Engine& engine) {
    // The actions capture this object, so those registered earlier under the prefix are cleared
    // before the new ones go in.
    engine.UnregisterActionsWithPrefix("AdvertismentLogic.");
    auto plain = [&](const char* name, void (AdvertismentLogic::*op)()) {
        engine.RegisterAction(std::string("AdvertismentLogic.") + name,
                              [this, op](const std::vector<std::string>&) { (this->*op)(); });
    };
    plain("ShowInterstitial", &AdvertismentLogic::ShowInterstitial);
    plain("HideInterstitial", &AdvertismentLogic::HideInterstitial);
    plain("HideAdvertisment", &AdvertismentLogic::HideAdvertisment);
    plain("OpenUrlSudoku", &AdvertismentLogic::OpenUrlSudoku);
    plain("OpenUrlTangram", &AdvertismentLogic::OpenUrlTangram);
    plain("OpenUrlPhotoPuzzle", &AdvertismentLogic::OpenUrlPhotoPuzzle);
    plain("LoadAdvertisment", &AdvertismentLogic::LoadAdvertisment);
    plain("LoadLangValue", &AdvertismentLogic::LoadLangValue);
    plain("StopCloseButtonTimer", &AdvertismentLogic::StopCloseButtonTimer);
    plain("StopInterstitialTimer", &AdvertismentLogic::StopInterstitialTimer);
    engine.RegisterAction("AdvertismentLogic.ChooseAdvertisment",
                          [this](const std::vector<std::string>& a) {
                              // No argument or exactly "true" includes the photo-puzzle card;
                              // another value, such as "false" or "1", leaves it out.
                              ChooseAdvertisment(a.empty() || a[0] == "true");
                          });
}

void AdvertismentLogic::HostCardsOn(host::Element& screen, bool showPhotoPuzzle) {
    // The host starts as closed, so a screen that is already open gets its card on the next
    // Update. The pointer is kept and read every frame, so the screen must live as long as it is
    // listed here.
    cardHosts_.push_back(CardHost{&screen, showPhotoPuzzle, false});
}

void AdvertismentLogic::ShowInterstitial() {
    // The button is locked before its countdown starts. Both timers are stopped before they are
    // started, so a second call while the card is up begins again from the full counts instead of
    // running two countdowns on one label.
    interstitialCloseButton = false;
    StopCloseButtonTimer();
    closeButtonRoutine = StartCoroutine(CloseButtonCountdown());
    StopInterstitialTimer();
    interstitialRoutine = StartCoroutine(InterstitialCountdown());
    if (AdsSingleton::_instance) AdsSingleton::_instance->HideBanner();
    adInterstitialObjectSudoku = true;
    // Added now, so it comes before the handlers of the screens below the card.
    if (!backHandler_)
        backHandler_ = GetScene().GetEngine().AddBackHandler([this] { return Back(); });
    Refresh();
}

// The common end for the close button, the back key and the self-closing timer. Both countdowns
// stop here, otherwise the longer one would later close a card that had been shown anew.
void AdvertismentLogic::HideInterstitial() {
    StopCloseButtonTimer();
    StopInterstitialTimer();
    adInterstitialObjectSudoku = false;
    if (AdsSingleton::_instance) AdsSingleton::_instance->ShowBanner();
    if (backHandler_) GetScene().GetEngine().RemoveBackHandler(backHandler_);
    backHandler_ = 0;
    Refresh();
}

bool AdvertismentLogic::Back() {
    if (!adInterstitialObjectSudoku) return false;
    // While the count still runs the event is swallowed: back pressed after 3 seconds does
    // nothing, after 6 seconds it closes the card. Returning true keeps the screens below from
    // acting on it.
    if (interstitialCloseButton) HideInterstitial();
    return true;
}

host::Routine AdvertismentLogic::CloseButtonCountdown() {
    // With 5 seconds the label reads 5, 4, 3, 2, 1 for a second each, and the X appears as the
    // fifth second ends. The wait is in real time, so it does not depend on the speed of game
    // time.
    for (int left = kCloseAfterSeconds; left > 0; --left) {
        timerCloseTextSudoku = std::to_string(left);
        Refresh();
        co_await host::WaitRealtime{1.0f};
    }
    timerCloseTextSudoku = "X";
    interstitialCloseButton = true;
    Refresh();
}

host::Routine AdvertismentLogic::InterstitialCountdown() {
    for (int left = kSelfCloseSeconds; left > 0; --left) {
        timerInterstitialTextSudoku = std::to_string(left);
        Refresh();
        co_await host::WaitRealtime{1.0f};
    }
    // HideInterstitial stops this very routine, so the call must stay the last statement here.
    HideInterstitial();
}

// Stops the count only. The label and the locked or unlocked state of the button stay as they
// were.
void AdvertismentLogic::StopCloseButtonTimer() { closeButtonRoutine.Stop(); }

void AdvertismentLogic::StopInterstitialTimer() { interstitialRoutine.Stop(); }

void AdvertismentLogic::ChooseAdvertisment(bool showPhotoPuzzle) {
    const int cards = showPhotoPuzzle ? 3 : 2;
    // The draw covers 0 to cards - 1, and the clamp holds it there even if the upper bound came
    // back. With three cards 0 is the photo puzzle, 1 sudoku and 2 tangram; with two, a draw of 0
    // is shifted to 1 and a draw of 1 to 2, so the photo puzzle cannot come up.
    int pick = std::clamp(cardRandom.Range(0, cards), 0, cards - 1);
    // Without the photo-puzzle card the draw is between sudoku (0) and tangram (1).
    if (!showPhotoPuzzle) ++pick;
    adObjectPhotoPuzzle = pick == 0;
    adObjectSudoku = pick == 1;
    adObjectTangram = pick == 2;
    Refresh();
}

void AdvertismentLogic::HideAdvertisment() {
    adObjectPhotoPuzzle = adObjectSudoku = adObjectTangram = false;
    Refresh();
}

std::string AdvertismentLogic::StoreLink(std::string_view packageKey) const {
    const host::Settings& settings = *GetHost().settings;
    const std::string packageId = settings.Get(packageKey);
    // Returning before the prefix is added lets OpenStorePage tell a missing id by an empty link;
    // the prefix alone would look like a link.
    if (packageId.empty()) return {};
    return settings.Get("edition.storeLinkPrefix", kStoreLinkPrefix) + packageId;
}

std::string_view AdvertismentLogic::PhotoPuzzleKey() {
    // Without a Localisation the general package is used.
    const bool russian = Localisation::_instance && Localisation::_instance->curLang == "RU";
    return russian ? kPhotoPuzzleRuKey : kPhotoPuzzleKey;
}

// Both failures, no configured id and a link the platform will not open, end in a warning and
// leave the card as it is.
void AdvertismentLogic::OpenStorePage(std::string_view packageKey) {
    const std::string link = StoreLink(packageKey);
    if (link.empty()) {
        host::Log::Warning(kTag, "no store package id configured under " + std::string(packageKey));
        return;
    }
    if (!GetHost().app->OpenUrl(link))
        host::Log::Warning(kTag, "the store page " + link + " could not be opened");
}

void AdvertismentLogic::OpenUrlSudoku() { OpenStorePage(kSudokuKey); }

void AdvertismentLogic::OpenUrlTangram() { OpenStorePage(kTangramKey); }

void AdvertismentLogic::OpenUrlPhotoPuzzle() { OpenStorePage(PhotoPuzzleKey()); }

void AdvertismentLogic::LoadAdvertisment() {
    adTextPhotoPuzzle = Localised("photoPuzzleAdText");
    adTitleTextPhotoPuzzle = Localised("photoPuzzleAdTitleText");
    adTextSudoku = Localised("sudokuPuzzleAdText");
    adTitleTextSudoku = Localised("sudokuPuzzleAdTitleText");
    adTextTangram = Localised("tangramPuzzleAdText");
    adTitleTextTangram = Localised("tangramPuzzleAdTitleText");
    playTextPhotoPuzzle = playTextSudoku = playTextTangram = Localised("playNow");
    // The full-screen card reuses the sudoku texts, so these copies must come after the lines that
    // load them.
    adInterstitialTextSudoku = adTextSudoku;
    adInterstitialTitleTextSudoku = adTitleTextSudoku;
    const Elements& e = elements;
    SetLabel(e.title, adInterstitialTitleTextSudoku);
    SetLabel(e.text, adInterstitialTextSudoku);
    SetLabel(e.playText, playTextSudoku);
    auto card = [](const CardElements& c, const std::string& title, const std::string& text,
                   const std::string& play) {
        SetLabel(c.title, title);
        SetLabel(c.text, text);
        SetLabel(c.play, play);
    };
    card(e.photoPuzzle, adTitleTextPhotoPuzzle, adTextPhotoPuzzle, playTextPhotoPuzzle);
    card(e.sudoku, adTitleTextSudoku, adTextSudoku, playTextSudoku);
    card(e.tangram, adTitleTextTangram, adTextTangram, playTextTangram);
    Refresh();
}

void AdvertismentLogic::LoadLangValue() { LoadAdvertisment(); }

// Brings the bound elements in line with the fields and can be called at any time, since unbound
// ones are skipped. Code that changes a visibility or countdown field must call it for the change
// to be seen.
void AdvertismentLogic::Refresh() {
    const Elements& e = elements;
    SetActive(e.photoPuzzle.card, adObjectPhotoPuzzle);
    SetActive(e.sudoku.card, adObjectSudoku);
    SetActive(e.tangram.card, adObjectTangram);
    if (e.closeButton) {
        // Counting down, its disc stands back in its disabled colour while the count on it
        // stays at full strength to be read; once it closes the card it lights up.
        e.closeButton->SetInteractable(interstitialCloseButton);
    }
    if (e.closeText) {
        e.closeText->SetText(timerCloseTextSudoku);
        e.closeText->color = interstitialCloseButton ? kGold : kLilac;
    }
    if (e.selfCloseText) e.selfCloseText->SetText(timerInterstitialTextSudoku);
    // The triggers fire only when the card's state differs from the last one drawn. Refresh runs
    // with each tick of the countdowns, and without this check every tick would start the Show
    // animation again.
    if (!e.interstitial || interstitialDrawn_ == adInterstitialObjectSudoku) return;
    interstitialDrawn_ = adInterstitialObjectSudoku;
    if (e.interstitialAnimator)
        e.interstitialAnimator->SetTrigger(adInterstitialObjectSudoku ? "Show" : "Hide");
    else
        SetActive(e.interstitial, adInterstitialObjectSudoku);
}

void AdvertismentLogic::WriteState(nlohmann::json& out) const {
    out["adObjectPhotoPuzzle"] = adObjectPhotoPuzzle;
    out["adObjectSudoku"] = adObjectSudoku;
    out["adObjectTangram"] = adObjectTangram;
    out["adInterstitialObjectSudoku"] = adInterstitialObjectSudoku;
    out["interstitialCloseButton"] = interstitialCloseButton;
    out["timerCloseTextSudoku"] = timerCloseTextSudoku;
    out["timerInterstitialTextSudoku"] = timerInterstitialTextSudoku;
    out["adTitleTextSudoku"] = adTitleTextSudoku;
    out["adInterstitialTitleTextSudoku"] = adInterstitialTitleTextSudoku;
    out["adTitleTextPhotoPuzzle"] = adTitleTextPhotoPuzzle;
    out["adTitleTextTangram"] = adTitleTextTangram;
    out["playTextSudoku"] = playTextSudoku;
    // The links are built afresh from the settings, so the state shows what a press would open
    // now, and an empty text where no package id is configured.
    out["sudokuLink"] = StoreLink(kSudokuKey);
    out["tangramLink"] = StoreLink(kTangramKey);
    out["photoPuzzleLink"] = StoreLink(PhotoPuzzleKey());
    out["cardHosts"] = cardHosts_.size();
}
