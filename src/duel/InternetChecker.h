#pragma once
// The duel's connection watchdog: it pings a fixed internet address. A one-time check, for a
// search the connection stopped, restarts the search once the network answers; a continuous
// check during a match tells the duel when the connection is lost or back, shows the
// no-internet alert and runs its own 12-second countdown that loses the match. One slow or
// failed ping is tolerated; two in a row, or three checks of a ping still unanswered, mean
// the network is down. Which controls start and stop it is the scene's choice.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "host/component.h"
#include "host/ping.h"
#include "host/routines.h"

namespace host {
class Engine;
}  // namespace host
class MultiplayerLogic;

class InternetChecker : public host::Component {
 public:
    static InternetChecker* _instance;

    // The address pinged, from the setting "ping.target".
    static constexpr std::string_view kPingTargetSetting = "ping.target";
    static constexpr std::string_view kDefaultPingAddress = "9.9.9.9";
    static constexpr int waitingTime = 3000;

    MultiplayerLogic* mpLogic = nullptr;
    std::string pingAddress{kDefaultPingAddress};
    int timeToDisconnect = 12;
    host::RoutineHandle oneTimeInternetCheck, constantInternetCheck, countToDisconnectEnum;
    host::TimePoint shouldBeDisconnectedTime{};
    // The diagnostic line: the last ping and what it meant.
    std::string pingText;

    void RegisterActions(host::Engine& engine);
    void Awake() override;
    // Watches each match from its start: the continuous check starts with it, starts again
    // (ending the countdown) once the duel finds the connection back, and stops with the
    // countdown once the match's result is paid.
    void Update() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;

    bool oneTimeInternetCheckRunning() const { return oneTimeRunning_; }
    bool constantInternetCheckRunning() const { return constantRunning_; }
    bool countToDisconnectEnumRunning() const { return countToDisconnectEnum.Running(); }

    void CheckInternetContiniously();
    void StopCheckingInternet();
    void CheckInternetOneTime();
    void StopCheckInternetOneTime();
    host::Routine CheckInternet(bool continiously);
    void StartCountToDisconnect();
    void StopCountToDisconnect();
    host::Routine CountdownToLeaveMatch();
    void SetPingText(const std::string& pText, bool addToText);

 private:
    // The network is down: each mode's verdict, after which the routine ends itself.
    void DeclareDown(bool continiously);

    bool oneTimeRunning_ = false;
    bool constantRunning_ = false;
    bool watchingMatch_ = false;
    // Per mode: go on checking.
    bool checking_[2] = {false, false};
};
