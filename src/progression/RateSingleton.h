#pragma once
// The rate-the-app prompt: when it may appear (after five resumes, two days, or one outright
// win since the waiting period began, or a day after "later"), and what its three buttons
// store. The checks run only when the start-up chain asks (CheckToShowRateWindow).

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "host/clock.h"
#include "host/component.h"

namespace host {
class Animator;
class Binder;
class Engine;
}  // namespace host

class RateSingleton : public host::Component {
 public:
    static RateSingleton* _instance;

    int32_t daysTillShow = 2;
    int32_t usesTillShow = 5;
    int32_t remindInDays = 1;
    int32_t significantEventsTillShow = 1;
    bool windowShown = false;
    host::Animator* window = nullptr;

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void WriteState(nlohmann::json& out) const override;

    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    void CheckToShowRateWindow();
    void SignificantEventsHappened(int eventsAmount);
    void PopulatePrefs();
    void ShowRateUs();
    void HideRateUs();
    void RateUs();
    void ShowLaterRateUs();
    void NeverShowRateUs();
    // The settings' package-id prefix followed by the edition code in lower case.
    std::string GetAndroidAppId() const;

    // The round-trip form "O" of a UTC time: "2026-12-22T07:00:00.0000000Z".
    static std::string FormatRoundTrip(host::TimePoint utc);
    // Exactly that form; nothing for any other text.
    static std::optional<host::TimePoint> ParseRoundTrip(std::string_view text);
};
