/*
 * Settles a wheel's outcome before it turns: Spin draws a target angle, stores the lowered spin
 * count with the prize owed, and starts UsingAnimationCurve, which moves discAngle to the target
 * and ends in CheckForPrize and ShowPrizeAlert. TakeReward pays the shown prize and clears the
 * debt; PayOwedPrize does so at Start for a debt still in storage. isAnimationRunning and
 * prizeWindowShown lock out further spins and closing until the prize is taken. Display state is
 * kept in plain fields and copied to whichever elements are bound, so the logic also runs without
 * a screen.
 */
#include "progression/Roulette.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "host/animator.h"
#include "host/clock.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/random.h"
#include "host/save_batch.h"
#include "host/screen.h"
#include "host/secure_prefs.h"
#include "localisation/Localisation.h"
#include "money/MoneyFormatter.h"
#include "progression/GameStats.h"

Roulette* Roulette::_instance = nullptr;

namespace {
constexpr std::string_view kTag = "Roulette";
constexpr const char* kSpinsKey = "spins";
constexpr float kPi = 3.14159265358979f;

// The prizes by the angle under the pointer: 30-degree sectors centred on 0, 30, 60, ...
constexpr std::array<int32_t, Roulette::kSectors> kPrizeByAngle = {
    100000, 4000, 200000, 1000, 10000, 2000, 15000, 3000, 25000, 5000, 50000, 500};

// Where the turning parts sit on the disc, from its centre, in design units.
constexpr float kPrizeRadius = 250;
constexpr float kStudRadius = 446;
// Alone, the cancel button takes the middle; beside the video button it moves aside.
constexpr float kPairOffset = 225;
}  // namespace

// Reduces the angle to whole degrees 0..359 and rounds to the nearest multiple of 30. For 1000
// degrees, a is 280, (280 + 15) / 30 is 9, and entry 9 pays 5000.
int32_t Roulette::PrizeForAngle(float degrees) {
    // NaN and infinity have no int value, so the cast below would be undefined for them; they get
    // entry 0 instead.
    if (!std::isfinite(degrees)) return kPrizeByAngle[0];
    int a = static_cast<int>(std::fmod(std::trunc(degrees), 360.0f));
    // fmod keeps the sign of its input: -30 stays -30 and becomes 330 here, which keeps the index
    // from going negative.
    if (a < 0) a += 360;
    // The final modulo closes the circle: 350 gives 365 / 30 = 12, which wraps to entry 0, so that
    // sector covers 345..359 as well as 0..14.
    return kPrizeByAngle[static_cast<size_t>(((a + 15) / 30) % kSectors)];
}

int32_t Roulette::SectorPrize(int sector) {
    // Turned by a, the disc shows its angle -a under the pointer: sector k, centred on 30k
    // degrees of the disc, is under the pointer when a is -30k.
    const int k = ((sector % kSectors) + kSectors) % kSectors;
    // The table runs by disc angle, the opposite way round from the sectors: sector 1 reads entry
    // 11 (500) and sector 11 reads entry 1 (4000). The modulo brings sector 0 from 12 back to 0.
    return kPrizeByAngle[static_cast<size_t>((kSectors - k) % kSectors)];
}

// A cubic that starts fast and slows to a stop: at t = 0.5 the rest is 0.5, its cube 0.125, so
// 0.875 of the turn is already done.
float Roulette::EaseOut(float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const float rest = 1 - t;
    return 1 - rest * rest * rest;
}

void Roulette::Awake() {
    // The first instance keeps the static pointer and a later one destroys itself. OnDestroy
    // clears the pointer only for its owner, so a discarded duplicate does not unset the live one.
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
}

void Roulette::OnEnable() {
    Localisation::LangChange.Subscribe(this, [this] { FillPrizeTexts(); });
}

void Roulette::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

void Roulette::Start() {
    // A debt from an earlier run is settled first. PayOwedPrize passes the new bank total on
    // through reportBank and showHighscore, so these must be wired before Start to hear of it.
    PayOwedPrize();
    ShowSpinsTextsAndAnimation();
    FillPrizeTexts();
    PlaceDisc();
    DrawButtons();
}

void Roulette::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void Roulette::Bind(host::Binder& bind) {
    elements.rouletteWindow = bind.BindAnimator("rouletteWindow");
    elements.prizeWindow = bind.BindAnimator("roulettePrizeWindow");
    elements.rouletteCircle = bind.Bind<host::Element>("rouletteCircle");
    elements.spinsNoText = bind.Bind<host::Label>("spinsNoText");
    elements.prizeText = bind.Bind<host::Label>("prizeText");
    elements.spinButton = bind.Bind<host::Button>("spinButton");
    elements.adButton = bind.Bind<host::Button>("adButton");
    elements.cancelButton = bind.Bind<host::Button>("cancelButton");
    elements.closeXbutton = bind.Bind<host::Button>("closeXbutton");
    elements.confettiObj = bind.Bind<host::ParticleEffect>("confettiObj");
    // The layout counts its parts from 1 and the arrays from 0, so elements.sectors[0] is
    // "rouletteSector1".
    for (int k = 0; k < kSectors; ++k) {
        const std::string n = std::to_string(k + 1);
        elements.sectors[k] = bind.Bind<host::Image>("rouletteSector" + n);
        elements.dividers[k] = bind.Bind<host::Image>("rouletteDivider" + n);
        elements.studs[k] = bind.Bind<host::Image>("rouletteStud" + n);
        elements.prizes[k] = bind.Bind<host::Label>("roulettePrize" + n);
    }
    // Freshly bound elements know nothing of the current state, so texts, disc angle and button
    // visibility are written to them again from the fields.
    FillPrizeTexts();
    PlaceDisc();
    DrawButtons();
}

void Roulette::BindMenu(host::Binder& bind) {
    elements.menuButton = bind.BindAnimator("rouletteButton");
    elements.menuSpinsNoText = bind.Bind<host::Label>("menuSpinsNoText");
}

void Roulette::RegisterActions(host::Engine& engine) {
    // Registering again first drops the earlier "Roulette." actions, which hold a raw pointer to
    // the component that registered them.
    engine.UnregisterActionsWithPrefix("Roulette.");
    const auto on = [&engine](const char* name, std::function<void()> fn) {
        engine.RegisterAction(name,
                              [fn = std::move(fn)](const std::vector<std::string>&) { fn(); });
    };
    on("Roulette.ShowRouletteWindow", [this] { ShowRouletteWindow(); });
    on("Roulette.CloseRouletteWindow", [this] { CloseRouletteWindow(); });
    on("Roulette.Spin", [this] { Spin(); });
    on("Roulette.TakeReward", [this] { TakeReward(); });
    on("Roulette.ShowAdForSpin", [this] { ShowAdForSpin(); });
}

// The count is read from storage on each call and has no copy in a field, so writers only need to
// set the key. A missing key counts as 0.
int Roulette::Spins() const { return GetHost().securePrefs->GetInt(kSpinsKey, 0); }

void Roulette::ShowRouletteWindow() {
    // Buttons are chosen before the window appears, because closing it leaves all four flags on.
    CheckForSpins();
    rouletteWindowShown = true;
    if (elements.rouletteWindow) elements.rouletteWindow->SetTrigger("Show");
}

void Roulette::CloseRouletteWindow() {
    if (isAnimationRunning || prizeWindowShown) {
        host::Log::Warning(kTag, "the wheel stays open until its prize is taken");
        return;
    }
    rouletteWindowShown = false;
    if (elements.rouletteWindow) elements.rouletteWindow->SetTrigger("Hide");
    spinButtonShown = adButtonShown = cancelButtonShown = closeXbuttonShown = true;
    DrawButtons();
}

void Roulette::Spin() {
    // Both flags are needed: the first covers the turn, the second the time from its end until
    // TakeReward. A second spin in either phase would overwrite the one stored debt.
    if (isAnimationRunning || prizeWindowShown) {
        host::Log::Warning(kTag, "a spin is under way; another one is refused");
        return;
    }
    const int spins = Spins();
    if (spins <= 0) {
        host::Log::Warning(kTag, "no spin to spend");
        CheckForSpins();
        return;
    }
    spinButtonShown = adButtonShown = cancelButtonShown = closeXbuttonShown = false;
    DrawButtons();
    // Every turn starts from 0, so at share 1 the sum 0 + (target - 0) * 1 is exactly the target,
    // and the prize read from the disc at the end equals the one stored below.
    SetDiscAngle(0);
    // The range is 360 degrees wide, from 1000 to 1360, so every sector can come up, and the wheel
    // makes at least two full turns whatever the draw.
    const float target = GetHost().random->Range(kMinTurn, kMaxTurn);
    host::SecurePrefs& secure = *GetHost().securePrefs;
    {
        // The spin and the prize it owes reach the disk together: a run that ends during
        // the turn neither loses the spin's prize nor gives the spin back.
        host::SaveBatch batch(GetHost());
        secure.SetInt(kSpinsKey, spins - 1);
        // The prize is fixed here, before the first frame of the turn; the animation only reveals
        // it. Changing how the disc moves must not change where it stops.
        secure.SetInt(kOwedPrizeKey, PrizeForAngle(target));
        secure.Save();
        if (!batch.End()) host::Log::Error(kTag, "the spin was not flushed");
    }
    ShowSpinsTextsAndAnimation();
    turning_ = StartCoroutine(UsingAnimationCurve(discAngle, target, kSpinSeconds));
}

host::Routine Roulette::UsingAnimationCurve(float startRotation, float targetRotation, float time) {
    if (isAnimationRunning) {
        co_await host::NextFrame{};
        co_return;
    }
    isAnimationRunning = true;
    float t = 0;
    const float rate = time > 0 ? 1 / time : std::numeric_limits<float>::infinity();
    // Each frame adds its share of the duration: with 5 seconds, a frame of 0.1 s adds 0.02. The
    // last step may carry t past 1, so the curve has to return 1 there; the linear fallback is
    // clamped for the same reason.
    while (t < 1) {
        t += GetHost().clock->DeltaTime() * rate;
        const float share = rouletteCurve ? rouletteCurve(t) : std::min(t, 1.0f);
        SetDiscAngle(startRotation + (targetRotation - startRotation) * share);
        co_await host::NextFrame{};
    }
    // No co_await stands between this line and ShowPrizeAlert raising prizeWindowShown, so there
    // is no frame in which neither flag is set and another spin could slip in.
    isAnimationRunning = false;
    CheckForPrize();
    co_await host::NextFrame{};
}

void Roulette::CheckForPrize() {
    // This reduced angle is only for the log; the prize is worked out from discAngle itself. A
    // stop at 1200 logs 120 and gives (120 + 15) / 30 = 4, which is 10000.
    const int a = static_cast<int>(std::trunc(discAngle)) % 360;
    host::Log::Info(kTag, "finalAngle = " + std::to_string(a));
    rewardAmount = PrizeForAngle(discAngle);
    host::Log::Info(kTag, "prize = " + std::to_string(rewardAmount));
    ShowPrizeAlert();
}

void Roulette::ShowPrizeAlert() {
    prizeText = MoneyFormatter::GetMoneyString(rewardAmount);
    // Set whether or not a window is bound, since TakeReward goes by this flag. Nothing is paid
    // yet; the amount is still a debt in storage.
    prizeWindowShown = true;
    if (elements.prizeText) {
        elements.prizeText->SetText(prizeText);
        if (Localisation::_instance)
            elements.prizeText->font = Localisation::_instance->GetLabelFont();
    }
    if (elements.prizeWindow) elements.prizeWindow->SetTrigger("Show");
    if (elements.confettiObj) {
        elements.confettiObj->SetActive(true);
        elements.confettiObj->Play();
    }
}

void Roulette::TakeReward() {
    // The flag makes the payment happen once: a second press finds it lowered and is turned away.
    if (!prizeWindowShown) {
        host::Log::Warning(kTag, "no prize to take");
        return;
    }
    closeXbuttonShown = true;
    host::SecurePrefs& secure = *GetHost().securePrefs;
    int64_t bank = 0;
    {
        // The bank, the wallet and the settled spin reach the disk together.
        host::SaveBatch batch(GetHost());
        bank = GameStats::PayPrize(secure, rewardAmount);
        // The debt goes in the same batch as the payment. If they were saved apart, a run ending
        // in between could pay the prize again at the next start or lose it.
        secure.DeleteKey(kOwedPrizeKey);
        secure.Save();
        if (!batch.End()) host::Log::Error(kTag, "the wheel's prize was not flushed");
    }
    // Must be lowered before CheckForSpins below, which returns at once while a prize waits and
    // would leave the spin and video buttons hidden.
    prizeWindowShown = false;
    if (GameStats::_instance) GameStats::_instance->CheckBank(bank);
    if (reportBank) reportBank(bank);
    if (showHighscore) showHighscore();
    if (elements.confettiObj) {
        elements.confettiObj->Stop();
        elements.confettiObj->SetActive(false);
    }
    if (elements.prizeWindow) elements.prizeWindow->SetTrigger("Hide");
    CheckForSpins();
    // The prize chain moves on last, when the payment is stored and this window has been told to
    // hide.
    if (checkReward) checkReward();
}

void Roulette::PayOwedPrize() {
    host::SecurePrefs& secure = *GetHost().securePrefs;
    if (!secure.HasKey(kOwedPrizeKey)) return;
    const int owed = secure.GetInt(kOwedPrizeKey, 0);
    int64_t bank = 0;
    {
        host::SaveBatch batch(GetHost());
        // A stored value of zero or less pays 0, yet the call still supplies the bank total for
        // the callbacks and the key is removed, so the entry is not met again at the next start.
        bank = GameStats::PayPrize(secure, owed > 0 ? owed : 0);
        secure.DeleteKey(kOwedPrizeKey);
        secure.Save();
        if (!batch.End()) host::Log::Error(kTag, "the owed prize was not flushed");
    }
    host::Log::Warning(kTag, "the last spin's prize of " + std::to_string(owed) +
                                 " was not taken before the game ended; it is paid now");
    if (GameStats::_instance) GameStats::_instance->CheckBank(bank);
    if (reportBank) reportBank(bank);
    if (showHighscore) showHighscore();
}

void Roulette::AddSpins(int spinsToAdd) {
    // Added in 64 bits so the limit can be tested before narrowing: 2147483647 spins plus 1 is
    // refused and the old count stays. A negative amount takes spins away.
    const long long total = static_cast<long long>(Spins()) + spinsToAdd;
    if (total > std::numeric_limits<int>::max() || total < std::numeric_limits<int>::min()) {
        host::Log::Error(kTag,
                         "spins would leave the 32-bit range; kept at " + std::to_string(Spins()));
        return;
    }
    host::SecurePrefs& secure = *GetHost().securePrefs;
    secure.SetInt(kSpinsKey, static_cast<int>(total));
    secure.Save();
    ShowSpinsTextsAndAnimation();
    // During a turn or with a prize waiting this does nothing; the buttons catch up when
    // TakeReward calls it again.
    CheckForSpins();
}

void Roulette::ShowSpinsTextsAndAnimation() {
    const int spins = Spins();
    spinsNoText = std::to_string(spins);
    menuSpinsNoText = spinsNoText;
    menuButtonTrigger = spins > 0 ? "Show" : "Stop";
    if (elements.spinsNoText) elements.spinsNoText->SetText(spinsNoText);
    if (elements.menuSpinsNoText) elements.menuSpinsNoText->SetText(menuSpinsNoText);
    if (elements.menuButton) elements.menuButton->SetTrigger(menuButtonTrigger);
}

void Roulette::CheckForSpins() {
    // While the wheel turns or its prize waits, no button shows: none of them would work.
    if (isAnimationRunning || prizeWindowShown) return;
    if (Spins() <= 0) {
        // With no spins, the video button is offered only if a video is ready, and cancel stays as
        // the way out. spinVideo is used without a null test, so whoever replaces the default must
        // supply a real object.
        adButtonShown = spinVideo->CanShowRewardedAd();
        spinButtonShown = false;
        cancelButtonShown = true;
    } else {
        adButtonShown = false;
        spinButtonShown = true;
        cancelButtonShown = false;
    }
    closeXbuttonShown = true;
    DrawButtons();
}

void Roulette::ShowAdForSpin() {
    // Readiness is asked again because it may have changed since the button was drawn;
    // CheckForSpins then redraws the choice.
    if (!spinVideo->CanShowRewardedAd()) {
        host::Log::Warning(kTag, "no free-spin video is ready");
        CheckForSpins();
        return;
    }
    adButtonShown = false;
    DrawButtons();
    spinVideo->ShowRewardedAdForFreeSpin();
}

void Roulette::SetDiscAngle(float degrees) {
    discAngle = degrees;
    PlaceDisc();
}

void Roulette::PlaceDisc() {
    if (elements.rouletteCircle) elements.rouletteCircle->rotation = discAngle;
    for (int k = 0; k < kSectors; ++k) {
        // Each part's place comes afresh from the disc angle, so no error builds up over the
        // frames. At disc angle 0, sector 3 is centred on 90 with its edge at 75, and its text
        // sits at (250, 0) with rotation 0.
        const float centre = 30.0f * static_cast<float>(k) + discAngle;
        const float edge = centre - 15.0f;
        if (host::Image* sector = elements.sectors[k]) sector->rotation = edge;
        if (host::Image* divider = elements.dividers[k]) divider->rotation = edge;
        if (host::Image* stud = elements.studs[k]) {
            const float r = edge * kPi / 180;
            stud->SetPosition({kStudRadius * std::sin(r), -kStudRadius * std::cos(r)});
        }
        if (host::Label* prize = elements.prizes[k]) {
            const float r = centre * kPi / 180;
            prize->SetPosition({kPrizeRadius * std::sin(r), -kPrizeRadius * std::cos(r)});
            // Each text runs along its sector's radius, from the hub to the rim.
            prize->rotation = centre - 90.0f;
        }
    }
    host::MarkDrawDirty();
}

void Roulette::FillPrizeTexts() {
    for (int k = 0; k < kSectors; ++k) {
        host::Label* prize = elements.prizes[k];
        if (!prize) continue;
        prize->SetText(MoneyFormatter::GetMoneyString(SectorPrize(k)));
        if (Localisation::_instance) prize->font = Localisation::_instance->GetLabelFont();
    }
    // An open prize window is rewritten from rewardAmount, so a language change in the middle of
    // the alert reaches it too.
    if (prizeWindowShown) {
        prizeText = MoneyFormatter::GetMoneyString(rewardAmount);
        if (elements.prizeText) elements.prizeText->SetText(prizeText);
    }
    if (elements.prizeText && Localisation::_instance)
        elements.prizeText->font = Localisation::_instance->GetLabelFont();
    for (host::Label* label : {elements.spinsNoText, elements.menuSpinsNoText})
        if (label && Localisation::_instance) label->font = Localisation::_instance->GetLabelFont();
}

void Roulette::DrawButtons() {
    if (elements.spinButton) elements.spinButton->SetActive(spinButtonShown);
    if (elements.adButton) elements.adButton->SetActive(adButtonShown);
    if (elements.cancelButton) elements.cancelButton->SetActive(cancelButtonShown);
    if (elements.closeXbutton) elements.closeXbutton->SetActive(closeXbuttonShown);
    // Only when both buttons show do they part, the video button to -225 and cancel to 225; either
    // one alone goes to 0. Positions are written only when they differ.
    const bool pair = adButtonShown && cancelButtonShown;
    if (host::Button* cancel = elements.cancelButton) {
        const float x = pair ? kPairOffset : 0.0f;
        if (cancel->position.x != x) cancel->SetPosition({x, cancel->position.y});
    }
    if (host::Button* ad = elements.adButton) {
        const float x = pair ? -kPairOffset : 0.0f;
        if (ad->position.x != x) ad->SetPosition({x, ad->position.y});
    }
}

void Roulette::WriteState(nlohmann::json& out) const {
    out["spins"] = Spins();
    // Read from storage, unlike rewardAmount: during a turn this already holds the coming prize
    // while rewardAmount still has the previous one, and after TakeReward it is 0 while
    // rewardAmount keeps its value.
    out["owedPrize"] = GetHost().securePrefs->GetInt(kOwedPrizeKey, 0);
    out["spinsNoText"] = spinsNoText;
    out["menuSpinsNoText"] = menuSpinsNoText;
    out["menuButtonTrigger"] = menuButtonTrigger;
    out["spinButtonShown"] = spinButtonShown;
    out["adButtonShown"] = adButtonShown;
    out["cancelButtonShown"] = cancelButtonShown;
    out["closeXbuttonShown"] = closeXbuttonShown;
    out["rouletteWindowShown"] = rouletteWindowShown;
    out["prizeWindowShown"] = prizeWindowShown;
    out["isAnimationRunning"] = isAnimationRunning;
    out["rewardAmount"] = rewardAmount;
    out["prizeText"] = prizeText;
    out["discAngle"] = discAngle;
}
