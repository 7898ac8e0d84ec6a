#pragma once
// The bonus wheel: a spin from the encrypted "spins" turns the twelve-sector wheel for five
// seconds on its easing curve, and the sector under the pointer is paid into the bank and
// the wallet. Spins are granted by level-ups, the daily reward, the install prize and
// free-spin videos. A spin is spent together with the prize it owes: a run that ends before
// the prize is taken pays it at the next start.

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/component.h"
#include "progression/SpinVideo.h"

namespace host {
class Animator;
class Binder;
class Button;
class Element;
class Engine;
class Image;
class Label;
class ParticleEffect;
}  // namespace host

class Roulette : public host::Component {
 public:
    static constexpr int kSectors = 12;
    static constexpr float kSpinSeconds = 5.0f;
    static constexpr float kMinTurn = 1000.0f;
    static constexpr float kMaxTurn = 1360.0f;
    // A prize owed by a spin whose prize has not been taken yet.
    static constexpr const char* kOwedPrizeKey = "roulettePrize";

    static Roulette* _instance;
    // The video that buys a free spin.
    SpinVideo* spinVideo = &SpinVideo::None();
    // Calls to the floors above, wired with the scene: the new bank total to the
    // leaderboard, the menu's bank label, and the start-up prize chain's next step.
    std::function<void(int64_t)> reportBank;
    std::function<void()> showHighscore;
    std::function<void()> checkReward;

    // Normalised time 0..1 to the share 0..1 of the turn; 1 from t = 1 on, so the wheel
    // stops on its random target.
    std::function<float(float)> rouletteCurve = EaseOut;

    // What the window and the menu button show, also without a screen.
    std::string spinsNoText;
    std::string menuSpinsNoText;
    std::string menuButtonTrigger;  // "Show" with spins to spend, "Stop" without
    std::string prizeText;
    bool spinButtonShown = false;
    bool adButtonShown = false;
    bool cancelButtonShown = true;
    bool closeXbuttonShown = true;
    bool rouletteWindowShown = false;
    bool prizeWindowShown = false;
    bool isAnimationRunning = false;
    int32_t rewardAmount = 0;
    // The disc's angle about the screen normal, in degrees, clockwise.
    float discAngle = 0;

    struct Elements {
        host::Animator* rouletteWindow = nullptr;
        host::Animator* prizeWindow = nullptr;
        host::Animator* menuButton = nullptr;
        host::Element* rouletteCircle = nullptr;
        host::Label* spinsNoText = nullptr;
        host::Label* menuSpinsNoText = nullptr;
        host::Label* prizeText = nullptr;
        host::Button* spinButton = nullptr;
        host::Button* adButton = nullptr;
        host::Button* cancelButton = nullptr;
        host::Button* closeXbutton = nullptr;
        host::ParticleEffect* confettiObj = nullptr;
        // The parts of the disc that turn with it; the painter turns each about its pivot.
        std::array<host::Image*, kSectors> sectors{};
        std::array<host::Image*, kSectors> dividers{};
        std::array<host::Image*, kSectors> studs{};
        std::array<host::Label*, kSectors> prizes{};
    };
    Elements elements;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // The wheel window (layout "roulette") and the menu's wheel button.
    void Bind(host::Binder& bind);
    void BindMenu(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    void ShowRouletteWindow();
    void CloseRouletteWindow();
    // Spends a spin and starts the turning; refused (logged) without a spin, while the
    // wheel turns or while a prize waits to be taken.
    void Spin();
    host::Routine UsingAnimationCurve(float startRotation, float targetRotation, float time);
    void CheckForPrize();
    void ShowPrizeAlert();
    // Pays the prize of the last spin, once.
    void TakeReward();
    // "spins" += spinsToAdd, then the counters and buttons follow.
    void AddSpins(int spinsToAdd);
    void ShowSpinsTextsAndAnimation();
    void CheckForSpins();
    // The free-spin video; its reward comes back as AddSpins(1).
    void ShowAdForSpin();

    int Spins() const;
    // The prize of the sector under the pointer at a disc angle, read as whole degrees.
    static int32_t PrizeForAngle(float degrees);
    // The prize of sector k, k = 0..11 clockwise from the one centred on angle 0 of the disc.
    static int32_t SectorPrize(int sector);
    static float EaseOut(float t);

 private:
    void SetDiscAngle(float degrees);
    void PlaceDisc();
    void FillPrizeTexts();
    void DrawButtons();
    void PayOwedPrize();
    host::RoutineHandle turning_;
};
