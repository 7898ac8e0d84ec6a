/*
 * Consent and Init() together open a gate that is applied at two different moments.
 * PostNotification() checks it during the call and queues a refusal or a success, while id
 * requests wait until a Poll() finds the gate open. Opened notifications share the queue with post
 * answers, so both arrive in the order they were made.
 */
#include "platform/testing/FakePush.h"

namespace testing {

void FakePush::SetIds(std::string userId, std::string pushToken) {
    ids_ = host::PushIds{std::move(userId), std::move(pushToken)};
}

void FakePush::FailNextPosts(int count, std::string response) {
    failPosts_ = count;
    failResponse_ = std::move(response);
}

void FakePush::OpenNotification(host::OpenedNotification notification) {
    pending_.emplace_back([this, n = std::move(notification)] {
        // The handler is looked up on delivery, so one set after the notification was opened still
        // receives it.
        if (openedHandler_) openedHandler_(n);
    });
}

bool FakePush::Open(const std::string& notificationId, const std::string& actionId) {
    for (auto it = tray.begin(); it != tray.end(); ++it) {
        if (it->notificationId != notificationId) continue;
        // The fields are copied out before the erase below destroys the tray entry.
        OpenNotification({it->notificationId, it->body, it->additionalData, actionId});
        tray.erase(it);
        return true;
    }
    return false;
}

bool FakePush::Active() const { return !initCalls.empty() && (!requiresConsent_ || consent_); }

void FakePush::SetRequiresUserPrivacyConsent(bool required) {
    requiresConsentCalls.push_back(required);
    requiresConsent_ = required;
}

void FakePush::ProvideUserConsent(bool consent) {
    consentCalls.push_back(consent);
    consent_ = consent;
}

void FakePush::IdsAvailable(IdsCallback done) {
    ++idsRequests;
    waitingForIds_.push_back(std::move(done));
}

void FakePush::PostNotification(const std::string& jsonBody, PostCallback done) {
    host::PushPostResult r;
    // Refusals for consent or a missing Init() come first and do not use up a scripted failure.
    if (requiresConsent_ && !consent_) {
        r.error = "waiting for the user's privacy consent";
        r.response = R"({"errors":["waiting for the user's privacy consent"]})";
    } else if (initCalls.empty()) {
        r.error = "the push service is not initialised";
        r.response = R"({"errors":["the push service is not initialised"]})";
    } else if (failPosts_ > 0) {
        --failPosts_;
        r.error = "post refused";
        r.response = failResponse_;
    } else {
        r.success = true;
        r.response = R"({"id":")" + std::to_string(nextId_++) + R"(","recipients":1})";
    }
    posts.push_back({jsonBody, r.success});
    pending_.emplace_back([r = std::move(r), done = std::move(done)] {
        if (done) done(r);
    });
}

void FakePush::Poll() {
    if (Active() && !waitingForIds_.empty()) {
        // Emptied before the callbacks run, so a request made inside one waits for the next
        // Poll().
        auto waiting = std::move(waitingForIds_);
        waitingForIds_.clear();
        for (auto& done : waiting)
            if (done) done(ids_);
    }
    // Taken after the id callbacks, so a post made in one of them is answered in this same Poll().
    std::deque<std::function<void()>> due;
    due.swap(pending_);
    for (auto& fn : due) fn();
}

}  // namespace testing
