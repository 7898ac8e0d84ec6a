#pragma once
// The game's push-notification manager: one for the whole run, created with the first scene
// and kept across scene changes. It starts the push service with the edition's push
// application, holds it back until the privacy consent is known, posts the reminders (each
// addressed to this device alone, delivered some days ahead by the service), and opens the
// link of a notification the player opens.
//
// The consent flow calls ReceivedUserConsent() (PushInit::_instance) each time consent is
// established at start or given on the consent screen; the daily reward calls
// SetBonusReminder() when the player takes it.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "host/component.h"
#include "host/push.h"

namespace host {
class Engine;
}  // namespace host

class PushInit : public host::Component {
 public:
    static PushInit* _instance;
    // The last status line (waiting for the ids, not registered, posting, posted, failed).
    static std::string extraMessage;

    static constexpr const char* kNotRegistered = "ERROR: Device is not registered.";
    static constexpr const char* kSeventhDayText = "Well, well, it's been a long time.";
    static constexpr const char* kNewUserKey = "tavrinnew";

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void WriteState(nlohmann::json& out) const override;
    // The console's and the tests' handles on the public operations; the scene builders call
    // it for every scene, as actions end with the scene that registered them.
    void RegisterActions(host::Engine& engine);

    void ReceivedUserConsent();
    void SetBonusReminder();
    void SetDailyChallengeReminder();
    void SetSeventhDayReminder();

    // The push application id of the edition code stored under "language" (the setting
    // "push.appId.<CODE>"); empty for a missing preference or a code outside the eighteen.
    std::string GetPushId() const;
    // "dd/MM/yyyy" of a local date, the day keys' prefix.
    static std::string DayText(const host::DateTime& localDate);
    // The post body: the text under "en", this device's push user id, and the delivery time.
    static std::string PostBody(const std::string& text, const std::string& userId,
                                host::TimePoint sendAfterUtc);

 private:
    void AddNotificationsForTheNewUsers();
    void DatedReminder(std::string_view suffix, int days, const std::string& text);
    void Post(const std::string& text, const std::string& userId, int days);
    static void HandleNotificationOpened(const host::OpenedNotification& result);
    void ShowDebugText(const std::string& text);
    std::string Localised(std::string_view key) const;
    host::Push* Service() const;
};
