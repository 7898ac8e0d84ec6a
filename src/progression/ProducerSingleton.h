#pragma once
// Which offer greets the player when the menu comes up: the one-time install prize (a spin
// of the bonus wheel), else the daily reward when one is due and a video could double it,
// else the rate prompt. At most one window a check, and none while the game screen, the
// bonus wheel or a window of the chain is open. Runs 2 seconds after start, when the game
// screen closes to the menu, and after the daily reward or a wheel prize is taken.

#include <functional>
#include <nlohmann/json_fwd.hpp>

#include "host/component.h"

namespace host {
class Animator;
class Binder;
class Engine;
}  // namespace host
class DailyRewardSingleton;
class RateSingleton;
class Roulette;

class ProducerSingleton : public host::Component {
 public:
    static ProducerSingleton* _instance;
    static constexpr float kStartDelaySeconds = 2.0f;

    bool prizeWindowShown = false;
    host::Animator* prizeWindow = nullptr;

    // Links, set with the scene.
    DailyRewardSingleton* dailyReward = nullptr;
    RateSingleton* rate = nullptr;
    Roulette* rouletteLogic = nullptr;
    // Whether the game screen is up (it sits above this floor).
    std::function<bool()> gameWindowShown;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    void StartCheck();
    void CheckReward();
    bool FirstTime() const;
    void ShowPrizeForInstall();
    void HidePrizeForInstall();
    void CheckRate();

 private:
    // Why the chain may not run now, or nothing.
    const char* Busy() const;
};
