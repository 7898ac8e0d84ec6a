#pragma once
// A recording push service for tests. It honours the consent gate as the real ones do (id
// requests wait for consent and Init, posts before consent are refused), records every call
// and every posted body, and lets the test script the device's ids (an empty push token: not
// registered), fail posts, and open a notification. Callbacks are delivered on Poll().

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/push.h"

namespace testing {

class FakePush : public host::Push {
 public:
    struct PostCall {
        std::string body;
        bool accepted = false;  // it reached the service and was answered with success
    };

    // --- scripting ---
    // The ids the next answers carry; an empty push token means "not registered".
    void SetIds(std::string userId, std::string pushToken);
    // The next `count` posts are refused with `response` (a JSON object text).
    void FailNextPosts(int count, std::string response = R"({"errors":["post refused"]})");
    // The player opens a notification: the opened handler gets it on the next Poll().
    void OpenNotification(host::OpenedNotification notification);

    // The game's tray as a desktop service keeps it; Open() takes one out and hands it to the
    // opened handler on the next Poll().
    std::vector<host::TrayNotification> tray;

    // --- what was called ---
    std::vector<bool> requiresConsentCalls;
    std::vector<bool> consentCalls;
    std::vector<std::string> initCalls;
    std::vector<bool> locationSharedCalls;
    std::vector<host::InFocusDisplay> inFocusDisplayCalls;
    int idsRequests = 0;
    std::vector<PostCall> posts;
    int clearCalls = 0;
    bool HasOpenedHandler() const { return static_cast<bool>(openedHandler_); }
    // False while consent is required and not given, or before Init().
    bool Active() const;

    // --- host::Push ---
    void SetRequiresUserPrivacyConsent(bool required) override;
    void ProvideUserConsent(bool consent) override;
    bool UserProvidedConsent() const override { return consent_; }
    void Init(const std::string& appId) override { initCalls.push_back(appId); }
    void SetNotificationOpenedHandler(OpenedHandler handler) override {
        openedHandler_ = std::move(handler);
    }
    void SetLocationShared(bool shared) override { locationSharedCalls.push_back(shared); }
    void SetInFocusDisplay(host::InFocusDisplay display) override {
        inFocusDisplayCalls.push_back(display);
    }
    void IdsAvailable(IdsCallback done) override;
    void PostNotification(const std::string& jsonBody, PostCallback done) override;
    void ClearNotifications() override {
        ++clearCalls;
        tray.clear();
    }
    std::vector<host::TrayNotification> Tray() const override { return tray; }
    bool Open(const std::string& notificationId, const std::string& actionId = {}) override;
    void Poll() override;

    size_t WaitingForIds() const { return waitingForIds_.size(); }

 private:
    host::PushIds ids_{"fake-push-user", "fake-push-token"};
    bool requiresConsent_ = false;
    bool consent_ = false;
    int failPosts_ = 0;
    std::string failResponse_;
    int nextId_ = 1;
    OpenedHandler openedHandler_;
    std::vector<IdsCallback> waitingForIds_;
    std::deque<std::function<void()>> pending_;
};

}  // namespace testing
