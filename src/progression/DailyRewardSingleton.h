#pragma once
// The daily reward: a seven-day cycle of money and bonus-wheel spins, offered once a day in a
// window of seven cells. The reward on offer can be doubled by a rewarded video; taking it
// pays, starts a 24-hour wait shown as a countdown and moves the cycle on. A player who comes
// back two or more days late keeps the reward that was waiting, but the next offer is day 1
// again. The window opens only when the start-up chain asks (CheckForReward).
//
// "rewardTime" is kept as ISO 8601 UTC, so a change of the device's language or zone cannot
// make it unreadable or open it early; the older form, the general date and time of the
// invariant or the US culture in local time, is still read.

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "host/component.h"
#include "host/routines.h"
#include "progression/DoubleRewardVideo.h"

namespace host {
class Animator;
class Binder;
class Button;
class Element;
class Engine;
class Image;
class Label;
}  // namespace host
class Roulette;

class DailyRewardSingleton : public host::Component {
 public:
    static DailyRewardSingleton* _instance;
    static constexpr int kDays = 7;

    struct DayReward {
        int32_t amount;
        bool money;
    };
    // The fixed cycle: money on days 1, 3, 5 and 7, spins on the others.
    static constexpr std::array<DayReward, kDays> kTable{{{500, true},
                                                          {1, false},
                                                          {2'000, true},
                                                          {1, false},
                                                          {100'000, true},
                                                          {2, false},
                                                          {1'500'000, true}}};

    int32_t dayNo = 1;
    int32_t rewardAmount = 0;
    bool moneyReward = false;
    bool rewardWindowShown = false;
    bool adButtonShown = false;
    // The doubling video was asked for in this window; its reward doubles once.
    bool doubleAsked = false;
    bool rewardDoubled = false;
    bool confettiShown = false;
    // What the cells and the countdown show, also without a screen.
    std::array<std::string, kDays> dayTexts;
    std::array<float, kDays> dayAlphas{};
    std::string timerLabel;

    // Screen references, bound from the layout.
    std::array<host::Label*, kDays> rewardAmountText{};
    std::array<host::Image*, kDays> rewardImage{};
    std::array<host::Element*, kDays> todayMark{};
    host::Label* timerText = nullptr;
    host::Element* timerPill = nullptr;
    host::Button* adButton = nullptr;
    host::Button* takeButton = nullptr;
    host::Element* confettiObj = nullptr;
    host::Animator* window = nullptr;

    // Links, set with the scene.
    DoubleRewardVideo* video = &DoubleRewardVideo::None();
    Roulette* rouletteLogic = nullptr;
    // The menu's bank line.
    std::function<void()> showHighscore;
    // The start-up chain goes on once the reward is taken.
    std::function<void()> startCheck;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    // Opens the window when a reward is due; true when it tried to.
    bool CheckForReward();
    bool CheckReward() { return CheckForReward(); }
    void ShowReward();
    void ShowAdForDouble();
    void DoubleReward();
    void TakeReward();
    void StartTimer();

    // The default label of a day's cell (1 to 7): "+ " and the money text or the spins.
    static std::string DayLabel(int day, int32_t amount);
    // "rewardTime" as stored now: ISO 8601 UTC.
    static std::string FormatRewardTime(host::TimePoint utc);
    // ISO 8601, or the older general local form ("12/26/2026 07:05:00", "12/26/2026 7:05:00
    // AM"), read as local time `offsetMinutes` east of UTC. Nothing for any other text.
    static std::optional<host::TimePoint> ParseRewardTime(std::string_view text, int offsetMinutes);
    // "HH:MM" of the wait left, or empty when nothing is left.
    static std::string CountdownText(std::chrono::milliseconds left);

 private:
    host::Routine Countdown();
    void ShowCountdown();
    // The stored "rewardTime", or nothing when absent or unreadable (logged).
    std::optional<host::TimePoint> StoredRewardTime() const;
    void Draw();

    host::RoutineHandle countdown_;
};
