#pragma once
// The push-notification service: a consent gate, initialisation with the application id,
// this device's push user id, notifications posted to the service for later delivery, the
// opened-notification handler, and clearing the game's notifications.
//
// Callbacks are delivered later, on the main thread, from Poll() (called once per frame):
// never inside the call and never from another thread. While consent is required and not
// given, the service holds back: nothing is sent, id requests wait for the consent, and a
// post fails with an error.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/clock.h"

namespace host {

struct PushIds {
    std::string userId;
    // Empty while the device is not registered for push (a post would reach nobody).
    std::string pushToken;
};

struct OpenedNotification {
    std::string notificationId;
    std::string body;  // the text shown
    // The notification's additional data ("url" and the like), values as text.
    std::map<std::string, std::string> additionalData;
    std::string actionId;  // the pressed action button; empty for the notification itself
};

// A delivered notification waiting in the game's tray until the player opens it or the game
// clears the tray.
struct TrayNotification {
    std::string notificationId;
    std::string body;
    std::map<std::string, std::string> additionalData;
};

struct PushPostResult {
    bool success = false;
    std::string error;     // why it failed; empty on success
    std::string response;  // the service's answer as a JSON object text (may be "{}")
};

// How a notification that arrives while the game is in front is shown.
enum class InFocusDisplay { None, InAppAlert, Notification };

class Push {
 public:
    using IdsCallback = std::function<void(const PushIds&)>;
    using PostCallback = std::function<void(const PushPostResult&)>;
    using OpenedHandler = std::function<void(const OpenedNotification&)>;

    virtual ~Push() = default;

    // With true, nothing reaches the service until ProvideUserConsent(true).
    virtual void SetRequiresUserPrivacyConsent(bool required) = 0;
    virtual void ProvideUserConsent(bool consent) = 0;
    virtual bool UserProvidedConsent() const = 0;

    // Starts the service with the push application id (empty: the device cannot register).
    virtual void Init(const std::string& appId) = 0;
    virtual void SetNotificationOpenedHandler(OpenedHandler handler) = 0;
    virtual void SetLocationShared(bool shared) = 0;
    virtual void SetInFocusDisplay(InFocusDisplay display) = 0;

    // Answers once with this device's ids, as soon as the service may give them.
    virtual void IdsAvailable(IdsCallback done) = 0;
    // Posts a notification body, a JSON object text with "contents" (language code to text),
    // "include_player_ids" (push user ids), optionally "send_after" (a date text, see
    // FormatSendAfter) and "data" (additional data). Exactly one answer follows.
    virtual void PostNotification(const std::string& jsonBody, PostCallback done) = 0;
    // Removes the game's delivered notifications from the tray; scheduled ones stay scheduled.
    virtual void ClearNotifications() = 0;

    // The delivered notifications the game shows itself (a desktop has no system tray the game
    // relies on), oldest first. Services whose tray is the system's list none.
    virtual std::vector<TrayNotification> Tray() const { return {}; }
    // The player opens a notification of Tray(): it leaves the tray and the opened handler
    // follows on the next Poll(). False when the tray holds no notification of that id.
    virtual bool Open(const std::string& /*notificationId*/, const std::string& /*actionId*/ = {}) {
        return false;
    }

    // Delivers answers, due notifications and opened notifications. Called once per frame.
    virtual void Poll() = 0;
};

// The delivery time of a notification body as the game writes it: the UTC instant in the
// full date-and-time pattern, "Tuesday, 22 December 2026 07:00:00" (no zone: it is UTC).
std::string FormatSendAfter(TimePoint utc);
// Reads a "send_after" text: the pattern above (optionally followed by "UTC", "GMT" or a
// "GMT+hhmm" offset), ISO 8601, or "yyyy-MM-dd HH:mm:ss" in UTC. False for anything else.
bool ParseSendAfter(std::string_view text, TimePoint& out);

}  // namespace host
