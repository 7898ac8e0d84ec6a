/*
 * Decides when to ask the player for a rating and remembers the answer. The first check stores the
 * starting counters and the launch date; later checks compare the elapsed days and the counters,
 * which resumes and significant events run down. Each of the three answers saves its flag before
 * hiding the window, and the next check reads those flags. The date is stored as text, so
 * FormatRoundTrip and ParseRoundTrip must keep to the same layout.
 */
#include "progression/RateSingleton.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/animator.h"
#include "host/app.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/settings.h"

RateSingleton* RateSingleton::_instance = nullptr;

namespace {

constexpr std::string_view kTag = "RateSingleton";

// Reads exactly `count` digits starting at `at`. The digit test comes first because from_chars
// would accept a minus sign, letting "-5" pass as a two-character field.
bool Digits(std::string_view text, size_t at, size_t count, int& out) {
    if (at + count > text.size()) return false;
    for (size_t i = at; i < at + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + at + count, out);
    return ec == std::errc() && ptr == text.data() + at + count;
}

}  // namespace

void RateSingleton::Awake() {
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
}

void RateSingleton::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void RateSingleton::OnApplicationPause(bool paused) {
    // A resume counts as one use; going into the background does not.
    if (paused || _instance != this) return;
    host::Prefs& prefs = *GetHost().prefs;
    // The count may pass below zero, which the check treats like zero. A resume before the first
    // check stores -1, and PopulatePrefs then overwrites it.
    prefs.SetInt("usesTillShow", prefs.GetInt("usesTillShow", 0) - 1);
}

std::string RateSingleton::FormatRoundTrip(host::TimePoint utc) {
    const host::DateTime d = host::DateTime::FromTimePoint(utc);
    char buf[40];
    // Three millisecond digits plus four fixed zeros make the seven-digit fraction the parser
    // expects: 45 ms is written ".0450000Z". With a four-digit year the text is 28 characters
    // long.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d0000Z", d.year, d.month,
                  d.day, d.hour, d.minute, d.second, d.millisecond);
    return buf;
}

// The length is tested first, which makes the fixed positions valid to index. Anything off the
// layout or out of range gives nullopt.
std::optional<host::TimePoint> RateSingleton::ParseRoundTrip(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ss.fffffffZ
    if (text.size() != 28 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' || text[27] != 'Z')
        return std::nullopt;
    host::DateTime d;
    int fraction = 0;
    if (!Digits(text, 0, 4, d.year) || !Digits(text, 5, 2, d.month) || !Digits(text, 8, 2, d.day) ||
        !Digits(text, 11, 2, d.hour) || !Digits(text, 14, 2, d.minute) ||
        !Digits(text, 17, 2, d.second) || !Digits(text, 20, 7, fraction))
        return std::nullopt;
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 ||
        d.second > 59)
        return std::nullopt;
    // Seven digits count units of 100 nanoseconds, so 1239999 becomes 123 ms and the rest is
    // dropped.
    d.millisecond = fraction / 10000;
    host::TimePoint t = d.ToTimePoint();
    // A day that does not exist in its month (31 April) rolls over; refuse it.
    if (host::DateTime::FromTimePoint(t).day != d.day) return std::nullopt;
    return t;
}

// Resets the counters and the date together, so a waiting period never starts with counts left
// from an earlier one. The date is the moment of this call, not of the installation.
void RateSingleton::PopulatePrefs() {
    host::Prefs& prefs = *GetHost().prefs;
    prefs.SetInt("daysTillShow", daysTillShow);
    prefs.SetInt("usesTillShow", usesTillShow);
    prefs.SetInt("significantEventsTillShow", significantEventsTillShow);
    prefs.SetInt("remindInDays", remindInDays);
    prefs.SetString("launchDay", FormatRoundTrip(GetHost().clock->UtcNow()));
    prefs.Save();
}

void RateSingleton::CheckToShowRateWindow() {
    const host::Prefs& prefs = *GetHost().prefs;
    // Tested before anything else, so a final answer also stops the counters from being set up
    // again.
    if (prefs.GetInt("dontShowRate", 0) == 1) return;
    if (!prefs.HasKey("launchDay")) {
        PopulatePrefs();
        return;
    }
    const std::string stored = prefs.GetString("launchDay");
    std::optional<host::TimePoint> launch = ParseRoundTrip(stored);
    if (!launch) {
        // A damaged date would hold the prompt back for ever; start the waiting period again.
        host::Log::Error(kTag, "stored \"launchDay\" is not a round-trip date: \"" + stored +
                                   "\"; the waiting period starts again");
        PopulatePrefs();
        return;
    }
    // Fractions are kept: 36 hours count as 1.5 days.
    const double days =
        std::chrono::duration<double, std::ratio<86400>>(GetHost().clock->UtcNow() - *launch)
            .count();
    // After "later" the time since that answer alone decides; uses and events no longer matter.
    if (prefs.GetInt("remindToShowRate", 0) == 1) {
        if (days > remindInDays) ShowRateUs();
        return;
    }
    // Holding back needs all three conditions, so the first one to fail opens the prompt. If
    // daysTillShow were 3, a player one day in with 2 uses left and 0 events left would be asked.
    // A missing counter reads as 0 and counts as run out.
    const bool holdBack = prefs.GetInt("usesTillShow", 0) > 0 && days <= daysTillShow &&
                          prefs.GetInt("significantEventsTillShow", 0) > 0;
    if (!holdBack) ShowRateUs();
}

void RateSingleton::SignificantEventsHappened(int eventsAmount) {
    host::Prefs& prefs = *GetHost().prefs;
    prefs.SetInt("significantEventsTillShow",
                 prefs.GetInt("significantEventsTillShow", 0) - eventsAmount);
}

void RateSingleton::ShowRateUs() {
    // The flag changes even without a bound window; ProducerSingleton reads it to keep other
    // offers from opening on top.
    windowShown = true;
    if (window) window->SetTrigger("Show");
}

void RateSingleton::HideRateUs() {
    windowShown = false;
    if (window) window->SetTrigger("Hide");
}

void RateSingleton::Bind(host::Binder& bind) { window = bind.BindAnimator("rateWindow"); }

void RateSingleton::RegisterActions(host::Engine& engine) {
    engine.UnregisterActionsWithPrefix("RateSingleton.");
    engine.RegisterAction("RateSingleton.RateUs",
                          [this](const std::vector<std::string>&) { RateUs(); });
    engine.RegisterAction("RateSingleton.ShowLaterRateUs",
                          [this](const std::vector<std::string>&) { ShowLaterRateUs(); });
    engine.RegisterAction("RateSingleton.NeverShowRateUs",
                          [this](const std::vector<std::string>&) { NeverShowRateUs(); });
}

// The answer is saved before the store page opens, so it holds even if the app is closed while the
// player is away.
void RateSingleton::RateUs() {
    host::Prefs& prefs = *GetHost().prefs;
    prefs.SetInt("dontShowRate", 1);
    prefs.Save();
    HideRateUs();
    const std::string prefix =
        GetHost().settings->Get("edition.storeLinkPrefix", "market://details?id=");
    if (!GetHost().app->OpenUrl(prefix + GetAndroidAppId()))
        host::Log::Warning(kTag, "the store page could not be opened");
}

void RateSingleton::ShowLaterRateUs() {
    host::Prefs& prefs = *GetHost().prefs;
    prefs.SetInt("remindToShowRate", 1);
    // Restarting the date makes remindInDays count from this answer.
    prefs.SetString("launchDay", FormatRoundTrip(GetHost().clock->UtcNow()));
    prefs.Save();
    HideRateUs();
}

void RateSingleton::NeverShowRateUs() {
    host::Prefs& prefs = *GetHost().prefs;
    // The same flag as RateUs sets: a player who refused and one who went to rate are both left
    // alone afterwards.
    prefs.SetInt("dontShowRate", 1);
    prefs.Save();
    HideRateUs();
}

// Appends the stored language in lower case, so "BR" adds "br" to the prefix. The cast to unsigned
// char is needed because tolower is undefined for negative values.
std::string RateSingleton::GetAndroidAppId() const {
    std::string id = GetHost().settings->Get("edition.packageIdPrefix");
    for (char c : GetHost().prefs->GetString("language"))
        id += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

// The three limits and the event count come from the members, the starting values; what is left of
// the counters is in the plain store.
void RateSingleton::WriteState(nlohmann::json& out) const {
    out["daysTillShow"] = daysTillShow;
    out["usesTillShow"] = usesTillShow;
    out["remindInDays"] = remindInDays;
    out["significantEventsTillShow"] = significantEventsTillShow;
    out["windowShown"] = windowShown;
}
