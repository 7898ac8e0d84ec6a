#pragma once
// The desktop push service, reached over HTTP at the base address's "/push/" endpoints
// (docs/push-protocol.md). Nothing is sent before the privacy consent (when it is required)
// and Init(). Then the device registers for its push application: the first time it gets its
// push user id and push token from the service and keeps them in the data folder, readable by
// its user alone; later starts register again as the same device. The session token of the
// registration stays in memory and is never logged.
//
// Posted notifications are kept by the service until their "send_after" time; while the game
// runs and the device is registered, the inbox is asked every few seconds, and what has come
// is written to the log ("[Push] notification: <text>"), kept in the game's tray (a file of the
// data folder, so it survives a restart) and acknowledged. A desktop has no tray the game
// relies on: the game shows Tray() itself and the player opens a notification through Open().
//
// With no service reachable each request fails once and is logged; the device then counts as
// not registered (the ids answer with no push token), the inbox is not asked, and the next
// IdsAvailable() tries to register again. Nothing waits on the network: answers come on Poll().

#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/http.h"
#include "host/push.h"
#include "platform/desktop/JsonStateFile.h"

namespace desktop {

class HttpPush : public host::Push {
 public:
    static constexpr const char* kDeviceFileName = "push-device.json";
    static constexpr const char* kTrayFileName = "push-tray.json";

    struct Config {
        std::string baseAddress;  // "http://host:port"; empty: no service
        std::string dataFolder;
        double pollSeconds = 5;
        // Seconds of real time, for the inbox's pace (a virtual clock in scripted runs).
        std::function<double()> now;
    };

    HttpPush(host::Http& http, Config config);

    void SetRequiresUserPrivacyConsent(bool required) override;
    void ProvideUserConsent(bool consent) override;
    bool UserProvidedConsent() const override { return consent_; }
    void Init(const std::string& appId) override;
    void SetNotificationOpenedHandler(OpenedHandler handler) override;
    void SetLocationShared(bool shared) override { locationShared_ = shared; }
    void SetInFocusDisplay(host::InFocusDisplay display) override { inFocusDisplay_ = display; }
    void IdsAvailable(IdsCallback done) override;
    void PostNotification(const std::string& jsonBody, PostCallback done) override;
    void ClearNotifications() override;
    std::vector<host::TrayNotification> Tray() const override { return tray_; }
    bool Open(const std::string& notificationId, const std::string& actionId = {}) override;
    void Poll() override;

    // False while consent is required and not given, or before Init().
    bool Active() const;
    bool Registered() const { return state_ == State::Registered; }
    const std::string& UserId() const { return userId_; }
    const std::string& AppId() const { return appId_; }
    bool LocationShared() const { return locationShared_; }
    host::InFocusDisplay InFocus() const { return inFocusDisplay_; }
    // Requests still waiting for their answer.
    size_t Pending() const { return inFlight_.size(); }

 private:
    enum class State { Unregistered, Registering, Registered };
    struct Answer {
        bool success = false;
        long status = 0;  // 0: no answer
        std::string error;
        std::string text;  // the answer's body
        nlohmann::json body;
    };
    using Then = std::function<void(const Answer&)>;
    struct InFlight {
        host::RequestPtr request;
        std::string path;
        Then then;
    };

    void Send(const std::string& path, std::string body, bool withSession, Then then);
    static Answer Read(const host::WebRequest& request);
    void Activate();
    void Register();
    void OnRegistered(const Answer& answer, bool withStoredIds);
    void AnswerIds();
    void AskInbox();
    void Received(const nlohmann::json& notifications);
    void LoadDevice();
    bool SaveDevice();
    void LoadTray();
    bool SaveTray();

    host::Http& http_;
    std::string base_;
    double pollSeconds_;
    std::function<double()> now_;
    JsonStateFile deviceFile_;
    JsonStateFile trayFile_;
    nlohmann::json devices_ = nlohmann::json::object();  // app id to {userId, pushToken}

    bool requiresConsent_ = false;
    bool consent_ = false;
    bool initialized_ = false;
    bool locationShared_ = true;
    host::InFocusDisplay inFocusDisplay_ = host::InFocusDisplay::InAppAlert;
    std::string appId_;
    State state_ = State::Unregistered;
    std::string userId_;
    std::string pushToken_;
    std::string session_;
    bool inboxAsked_ = false;
    double lastInbox_ = -1e300;

    OpenedHandler openedHandler_;
    std::vector<IdsCallback> waitingForIds_;
    std::vector<InFlight> inFlight_;
    std::deque<std::function<void()>> ready_;
    std::vector<host::TrayNotification> tray_;
    std::deque<host::OpenedNotification> opened_;
};

}  // namespace desktop
