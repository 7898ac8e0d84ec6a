#pragma once
// The bonus wheel's spin account: spins are granted by level-ups, the daily reward, the
// install prize and free-spin videos, and kept in the encrypted "spins". The counters and
// buttons below are the state the wheel window shows; the turning wheel itself and its
// prize come with the wheel window.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "host/component.h"
#include "progression/SpinVideo.h"

class Roulette : public host::Component {
 public:
    static Roulette* _instance;
    // The video that buys a free spin.
    SpinVideo* spinVideo = &SpinVideo::None();

    // What the window and the menu button show.
    std::string spinsNoText;
    std::string menuSpinsNoText;
    std::string menuButtonTrigger;  // "Show" with spins to spend, "Stop" without
    bool spinButtonShown = false;
    bool adButtonShown = false;
    bool cancelButtonShown = true;
    bool rouletteWindowShown = false;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    // "spins" += spinsToAdd, then the counters and buttons follow.
    void AddSpins(int spinsToAdd);
    void ShowSpinsTextsAndAnimation();
    void CheckForSpins();
    // The free-spin video; its reward comes back as AddSpins(1).
    void ShowAdForSpin();

    int Spins() const;
};
