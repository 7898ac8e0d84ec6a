/*
 * Schedules reminders through the push service and handles taps on them. Start configures the
 * service, and consent then releases it and queues the new-user reminders. Each reminder asks the
 * service for this device's ids, and the answer arrives in a callback that calls Post, which
 * builds the JSON body and sends it with a delivery time. Keys in the plain store keep a reminder
 * from being scheduled twice, and ShowDebugText records the progress of each step.
 */
#include "progression/PushInit.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/app.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/scene.h"
#include "host/screen.h"
#include "host/settings.h"
#include "localisation/Localisation.h"

PushInit* PushInit::_instance = nullptr;
std::string PushInit::extraMessage;

namespace {

constexpr std::string_view kTag = "PushInit";
// GetPushId compares codes exactly, so "en" does not match "EN" and gives an empty id.
constexpr std::array<std::string_view, 18> kEditions = {"EN", "BR", "CO", "DE",  "ES",  "FR",
                                                        "GB", "GR", "HU", "IT",  "NL",  "PL",
                                                        "PR", "RO", "RU", "TRI", "VIE", "CZ"};

}  // namespace

void PushInit::Awake() {
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
    // Reached by the surviving instance alone, so a duplicate from a later scene is not kept.
    GetScene().DontDestroyOnLoad(*this);
}

void PushInit::Start() {
    if (_instance != this) return;
    host::Push* push = Service();
    if (!push) {
        host::Log::Warning(kTag, "there is no push service");
        return;
    }
    // The consent requirement comes before Init, so the service already knows to wait when it
    // starts.
    push->SetRequiresUserPrivacyConsent(true);
    push->Init(GetPushId());
    push->SetNotificationOpenedHandler(&PushInit::HandleNotificationOpened);
    push->SetLocationShared(false);
    push->SetInFocusDisplay(host::InFocusDisplay::Notification);
}

void PushInit::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

// May be null on a host without push; callers test it before use.
host::Push* PushInit::Service() const { return GetHost().push; }

std::string PushInit::GetPushId() const {
    const host::Prefs* prefs = GetHost().prefs;
    const host::Settings* settings = GetHost().settings;
    if (!prefs || !settings || !prefs->HasKey("language")) return {};
    const std::string code = prefs->GetString("language");
    for (std::string_view edition : kEditions)
        if (code == edition) return settings->Get("push.appId." + code);
    return {};
}

// Zero padding gives each date one fixed spelling: 5 March 2024 becomes "05/03/2024", ten
// characters, which fits the buffer with its terminator.
std::string PushInit::DayText(const host::DateTime& d) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.day, d.month, d.year);
    return text;
}

std::string PushInit::PostBody(const std::string& text, const std::string& userId,
                               host::TimePoint sendAfterUtc) {
    nlohmann::json body = {{"contents", {{"en", text}}},
                           {"include_player_ids", nlohmann::json::array({userId})},
                           {"send_after", host::FormatSendAfter(sendAfterUtc)}};
    // With the replace handler, invalid UTF-8 in the text becomes a replacement character; the
    // default handler would throw.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string PushInit::Localised(std::string_view key) const {
    if (!Localisation::_instance) {
        host::Log::Warning(kTag, "no dictionary for the reminder text " + std::string(key));
        return {};
    }
    return Localisation::_instance->GetLocalisedValue(key);
}

// Consent is passed on before the delayed call that asks for ids. Calling this again is harmless
// for the reminders, because the new-user key stops a second set.
void PushInit::ReceivedUserConsent() {
    if (host::Push* push = Service()) push->ProvideUserConsent(true);
    Invoke("AddNotificationsForTheNewUsers", 3.0f, [this] { AddNotificationsForTheNewUsers(); });
}

void PushInit::AddNotificationsForTheNewUsers() {
    host::Prefs& prefs = *GetHost().prefs;
    if (prefs.HasKey(kNewUserKey)) return;
    host::Push* push = Service();
    // Returning before the key is stored lets a later consent call try again.
    if (!push) return;
    for (int days : {1, 7}) {
        // The answer may come after the loop has moved on, so `days` is captured by value: one
        // request posts for 1 day ahead, the other for 7.
        push->IdsAvailable([this, days](const host::PushIds& ids) {
            if (ids.pushToken.empty()) {
                ShowDebugText(kNotRegistered);
                return;
            }
            Post(Localised("dailyChallengePush"), ids.userId, days);
        });
    }
    prefs.SetInt(kNewUserKey, 1);
    prefs.Save();
}

// The first argument is a suffix for the stored day key, the last a dictionary key. "dailyPush" is
// the dictionary key here but the suffix in SetDailyChallengeReminder, so the two uses must not be
// merged.
void PushInit::SetBonusReminder() { DatedReminder("bonusPush", 1, Localised("dailyPush")); }

void PushInit::SetDailyChallengeReminder() {
    DatedReminder("dailyPush", 1, Localised("dailyChallengePush"));
}

void PushInit::SetSeventhDayReminder() { DatedReminder("7dayPush", 7, kSeventhDayText); }

// Allows one reminder per suffix and local day. On 5 March 2024 the bonus reminder's key is
// "05/03/2024bonusPush"; once it is stored, further calls that day return early, while the other
// suffixes stay free.
void PushInit::DatedReminder(std::string_view suffix, int days, const std::string& text) {
    const host::DateTime today = GetHost().clock->LocalDateTime();
    const std::string key = DayText(today) + std::string(suffix);
    if (GetHost().prefs->HasKey(key)) return;
    host::Push* push = Service();
    if (!push) return;
    ShowDebugText("Waiting for the push user id (" + key + ")");
    // Key and text are copied into the callback, because the caller's strings may be gone when the
    // ids arrive.
    push->IdsAvailable([this, key, days, text](const host::PushIds& ids) {
        // Without a token the day key stays unset, so another call on the same day can try again.
        if (ids.pushToken.empty()) {
            ShowDebugText(kNotRegistered);
            return;
        }
        // The remembered day, even when the answer came after midnight.
        host::Prefs& prefs = *GetHost().prefs;
        prefs.SetInt(key, 1);
        prefs.Save();
        Post(text, ids.userId, days);
    });
}

void PushInit::Post(const std::string& text, const std::string& userId, int days) {
    host::Push* push = Service();
    if (!push) return;
    // Days are whole 24-hour steps in UTC: a call at 18:30 UTC with `days` 7 is due 168 hours
    // later, again at 18:30 UTC. Local time can shift by an hour across a clock change.
    const host::TimePoint at = GetHost().clock->UtcNow() + std::chrono::hours(24 * days);
    ShowDebugText("Posting a notification for " + host::FormatSendAfter(at));
    push->PostNotification(PostBody(text, userId, at), [this](const host::PushPostResult& r) {
        if (r.success)
            ShowDebugText("Notification posted: " + r.response);
        else
            ShowDebugText("Notification failed to post:\n" + r.response);
    });
}

// The service takes a plain function, so the handler is static and reaches the host through
// _instance; a tap with no live instance is ignored.
void PushInit::HandleNotificationOpened(const host::OpenedNotification& result) {
    if (!_instance) return;
    host::Host& host = _instance->GetHost();
    if (auto url = result.additionalData.find("url");
        url != result.additionalData.end() && host.app) {
        host::Log::Info(kTag, "opening " + url->second);
        host.app->OpenUrl(url->second);
    }
    // Runs whether or not the notification carried a link.
    if (host.push) host.push->ClearNotifications();
}

// The status is kept and logged first, so it survives when there is no engine, scene or "debug"
// label. The label collects every line, while extraMessage holds just the latest.
void PushInit::ShowDebugText(const std::string& text) {
    extraMessage = text;
    host::Log::Info(kTag, text);
    host::Engine* engine = GetHost().engine;
    host::Scene* scene = engine ? engine->CurrentScene() : nullptr;
    if (!scene) return;
    if (auto* panel = dynamic_cast<host::Label*>(scene->Root().Find("debug")))
        panel->SetText(panel->Text() + "\n" + text);
}

void PushInit::WriteState(nlohmann::json& out) const {
    out["extraMessage"] = extraMessage;
    // Worked out afresh from the stored language, so after a language change it can differ from
    // the id given to Init at start.
    out["appId"] = GetPushId();
    out["tavrinnew"] = GetHost().prefs->HasKey(kNewUserKey);
}

void PushInit::RegisterActions(host::Engine& engine) {
    engine.RegisterAction("PushInit.ReceivedUserConsent",
                          [this](const std::vector<std::string>&) { ReceivedUserConsent(); });
    engine.RegisterAction("PushInit.SetBonusReminder",
                          [this](const std::vector<std::string>&) { SetBonusReminder(); });
    engine.RegisterAction("PushInit.SetDailyChallengeReminder",
                          [this](const std::vector<std::string>&) { SetDailyChallengeReminder(); });
    engine.RegisterAction("PushInit.SetSeventhDayReminder",
                          [this](const std::vector<std::string>&) { SetSeventhDayReminder(); });
}
