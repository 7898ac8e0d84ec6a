/*
 * Pings one address in a loop to tell the duel whether the network is up. Update starts the
 * continuous check when a match begins and stops it when the match ends; the one-time check runs
 * on request. Both use the CheckInternet routine, each with its own flags, and go to DeclareDown
 * when the network fails. A good ping sets mpLogic->hasInternet and calls back into the duel,
 * while a loss during a match starts a countdown that ends in CancelReconnect.
 */
#include "duel/InternetChecker.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "duel/DuelScreen.h"
#include "duel/MultiplayerLogic.h"
#include "game/GameLogic.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/log.h"
#include "host/settings.h"

InternetChecker* InternetChecker::_instance = nullptr;

namespace {
constexpr std::string_view kTag = "InternetChecker";
}

void InternetChecker::RegisterActions(host::Engine& engine) {
    // Each action ignores its arguments and holds this, so the checker must outlive the engine's
    // use of them.
    auto plain = [&](const char* name, void (InternetChecker::*op)()) {
        engine.RegisterAction(std::string("InternetChecker.") + name,
                              [this, op](const std::vector<std::string>&) { (this->*op)(); });
    };
    plain("CheckInternetContiniously", &InternetChecker::CheckInternetContiniously);
    plain("StopCheckingInternet", &InternetChecker::StopCheckingInternet);
    plain("CheckInternetOneTime", &InternetChecker::CheckInternetOneTime);
    plain("StopCheckInternetOneTime", &InternetChecker::StopCheckInternetOneTime);
    plain("StartCountToDisconnect", &InternetChecker::StartCountToDisconnect);
    plain("StopCountToDisconnect", &InternetChecker::StopCountToDisconnect);
}

void InternetChecker::Awake() {
    if (_instance && _instance != this) {
        // A duplicate leaves before it takes _instance, and its OnDestroy then leaves the first
        // checker registered.
        Destroy();
        return;
    }
    _instance = this;
    if (const host::Settings* settings = GetHost().settings)
        pingAddress = settings->Get(kPingTargetSetting, std::string(kDefaultPingAddress));
}

void InternetChecker::Update() {
    const bool match = mpLogic && mpLogic->MatchRunning();
    // Acts only on a change, so a running match does not restart the check at every update.
    if (match != watchingMatch_) {
        watchingMatch_ = match;
        if (match) {
            CheckInternetContiniously();
        } else {
            StopCheckingInternet();
            StopCountToDisconnect();
        }
        return;
    }
    // The duel found the connection back by its own test after this check had declared it
    // down and stopped: the countdown would lose a match that is online again, so it ends,
    // and the watch goes on.
    if (match && mpLogic->hasInternet && !constantRunning_) {
        StopCountToDisconnect();
        CheckInternetContiniously();
    }
}

void InternetChecker::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void InternetChecker::CheckInternetContiniously() {
    // The earlier routine goes first, or two would ping side by side and share one set of flags.
    constantInternetCheck.Stop();
    constantInternetCheck = StartCoroutine(CheckInternet(true));
}

void InternetChecker::StopCheckingInternet() {
    constantInternetCheck.Stop();
    // A stopped routine never reaches its own clearing of this flag, and Update reads it to decide
    // whether to start the check again.
    constantRunning_ = false;
}

void InternetChecker::CheckInternetOneTime() {
    oneTimeInternetCheck.Stop();
    oneTimeInternetCheck = StartCoroutine(CheckInternet(false));
}

void InternetChecker::StopCheckInternetOneTime() {
    oneTimeInternetCheck.Stop();
    oneTimeRunning_ = false;
}

// Each round sends a ping, waits for its answer, judges it and pauses 3 seconds. The continuous
// check goes on after a good ping; the one-time check restarts the search and ends.
host::Routine InternetChecker::CheckInternet(bool continiously) {
    host::Ping* ping = GetHost().ping;
    bool& checking = checking_[continiously ? 1 : 0];
    checking = true;
    bool lostInternet = false;
    if (!ping || !mpLogic) {
        host::Log::Error(kTag, "no ping or no duel to watch over");
        co_return;
    }
    while (true) {
        (continiously ? constantRunning_ : oneTimeRunning_) = true;
        host::PingPtr sent = ping->Send(pingAddress);
        co_await host::WaitSeconds{1.0f};
        int minusPingCount = 0;
        while (!sent->isDone) {
            // The first look comes a second after sending, so a ping without a time at 1, 2 and 3
            // seconds is declared down on the third.
            if (sent->time == -1) ++minusPingCount;
            host::Log::Debug(kTag, "Ping not done. time: " + std::to_string(sent->time) +
                                       " count: " + std::to_string(minusPingCount));
            if (minusPingCount >= 3) {
                SetPingText("   Ping not Done. NO INTERNET!!!", true);
                DeclareDown(continiously);
                co_return;
            }
            co_await host::WaitSeconds{1.0f};
        }
        SetPingText("Ping: " + std::to_string(sent->time), false);
        // With waitingTime at 3000, a time of 120 is good, while 3500 and -1 are bad.
        if (sent->time != -1 && sent->time <= waitingTime) {
            if (continiously) {
                // A good ping wipes out an earlier bad one, so only two bad pings in a row count
                // as a loss.
                lostInternet = false;
                StopCountToDisconnect();
                if (!mpLogic->hasInternet) {
                    mpLogic->hasInternet = true;
                    mpLogic->InternetConnectionEstablished();
                }
            } else {
                // Makes the routine end after the pause below rather than send another ping.
                checking = false;
                mpLogic->hasInternet = true;
                mpLogic->SearchOpponents();
                oneTimeRunning_ = false;
            }
        } else if (lostInternet) {
            SetPingText("   NO INTERNET!!!", true);
            DeclareDown(continiously);
            co_return;
        } else {
            lostInternet = true;
        }
        co_await host::WaitSeconds{3.0f};
        if (!checking) {
            if (continiously) constantRunning_ = false;
            co_return;
        }
    }
}

void InternetChecker::DeclareDown(bool continiously) {
    DuelScreen& screen = *mpLogic->mpUIScript;
    if (continiously) {
        checking_[1] = false;
        // This routine is the one stopped: it ends at its next wait, which never comes.
        StopCheckingInternet();
        // The duel is told of a loss once; if it already counts as offline, only the alert is
        // shown again.
        if (mpLogic->hasInternet) {
            StartCountToDisconnect();
            mpLogic->hasInternet = false;
            mpLogic->ReceivedNoInternet(false);
        }
        screen.ShowNoInternet(true);
    } else {
        screen.ShowNoInternet(false);
        checking_[0] = false;
        StopCheckInternetOneTime();
    }
}

void InternetChecker::StartCountToDisconnect() {
    // A countdown already under way keeps its deadline.
    if (countToDisconnectEnum.Running()) return;
    // A fixed deadline on the clock, not a count of steps, so late or skipped steps do not
    // lengthen the countdown.
    shouldBeDisconnectedTime = GetHost().clock->UtcNow() + std::chrono::seconds(timeToDisconnect);
    countToDisconnectEnum = StartCoroutine(CountdownToLeaveMatch());
}

void InternetChecker::StopCountToDisconnect() { countToDisconnectEnum.Stop(); }

// Reads the time left once a second. A second still passes after the first reading of zero or
// less, and only then does the match end.
host::Routine InternetChecker::CountdownToLeaveMatch() {
    int32_t remaining = timeToDisconnect;
    while (remaining > 0) {
        remaining = GameLogic::SecondsLeft(GetHost().clock->UtcNow(), shouldBeDisconnectedTime);
        co_await host::WaitRealtime{1.0f};
    }
    if (mpLogic) mpLogic->CancelReconnect();
}

void InternetChecker::SetPingText(const std::string& pText, bool addToText) {
    // Appending keeps the last ping in view: "Ping: 3500" becomes "Ping: 3500   NO INTERNET!!!".
    pingText = addToText ? pingText + pText : pText;
}

void InternetChecker::WriteState(nlohmann::json& out) const {
    out["pingAddress"] = pingAddress;
    out["waitingTime"] = waitingTime;
    out["timeToDisconnect"] = timeToDisconnect;
    out["oneTimeInternetCheckRunning"] = oneTimeRunning_;
    out["constantInternetCheckRunning"] = constantRunning_;
    out["countToDisconnectEnumRunning"] = countToDisconnectEnumRunning();
    out["shouldBeDisconnectedTime"] = host::FormatIso8601(shouldBeDisconnectedTime);
    out["pingText"] = pingText;
}
