#pragma once
// The desktop push service. It keeps the notifications posted to it in a JSON file of the data
// folder and delivers each one once its "send_after" time has come, while the game runs: a
// desktop has no tray the game relies on, so a delivered notification is written to the log as
// "[Push] notification: <text>" and stays "in the tray" until it is opened (Open, from the
// console or a test) or cleared. Nothing happens before the privacy consent when consent is
// required. This device's push user id is generated once and kept in the data folder.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/push.h"
#include "platform/desktop/JsonStateFile.h"

namespace desktop {

class LocalPush : public host::Push {
 public:
    static constexpr const char* kFileName = "push-notifications.json";
    static constexpr const char* kDeviceFileName = "push-device.json";

    struct Notification {
        std::string id;
        std::map<std::string, std::string> contents;  // language code to text
        host::TimePoint sendAfter;
        std::map<std::string, std::string> data;
        bool delivered = false;  // shown, waiting in the tray
    };

    // The clock gives the wall time that "send_after" is compared with.
    LocalPush(const std::string& dataFolder, const host::Clock& clock);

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
    void Poll() override;

    // The player opens a delivered notification: it leaves the tray and the opened handler
    // follows on the next Poll(). False (logged) when no delivered notification has this id.
    bool Open(const std::string& notificationId, const std::string& actionId = {});

    // Scheduled and delivered notifications, in the order they were posted.
    const std::vector<Notification>& Notifications() const { return notifications_; }
    // False while consent is required and not given, or before Init().
    bool Active() const;
    const std::string& AppId() const { return appId_; }
    bool LocationShared() const { return locationShared_; }
    host::InFocusDisplay InFocus() const { return inFocusDisplay_; }
    // The text a notification shows: its "en" contents, else its first language.
    static std::string TextOf(const Notification& n);

 private:
    void Load();
    bool Save();
    const std::string& UserId();
    host::PushPostResult Accept(const std::string& jsonBody);

    const host::Clock& clock_;
    JsonStateFile file_;
    JsonStateFile deviceFile_;
    bool requiresConsent_ = false;
    bool consent_ = false;
    bool initialized_ = false;
    std::string appId_;
    std::string userId_;
    bool locationShared_ = true;
    host::InFocusDisplay inFocusDisplay_ = host::InFocusDisplay::InAppAlert;
    OpenedHandler openedHandler_;
    std::vector<Notification> notifications_;
    uint64_t nextId_ = 1;
    std::vector<IdsCallback> waitingForIds_;
    std::deque<std::function<void()>> answers_;
    std::deque<host::OpenedNotification> opened_;
};

}  // namespace desktop
