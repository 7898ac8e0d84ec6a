/*
 * Runs a cycle of daily rewards, money or wheel spins, from a stored day number and the UTC time
 * the next reward falls due. CheckForReward decides whether a reward is due and ShowReward opens
 * the window; a requested video may double the amount through DoubleReward, and TakeReward pays it
 * and stores the next day and time. A coroutine refreshes the countdown once a minute. Logic
 * writes to plain fields such as `dayTexts` and `timerLabel`, and Draw copies them to whatever
 * widgets are bound, so the state works before Bind as well.
 */
#include "progression/DailyRewardSingleton.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/animator.h"
#include "host/engine.h"
#include "host/host.h"
#include "host/layout.h"
#include "host/log.h"
#include "host/save_batch.h"
#include "host/screen.h"
#include "host/secure_prefs.h"
#include "localisation/Localisation.h"
#include "money/MoneyFormatter.h"
#include "online/LeaderboardsGP.h"
#include "progression/GameStats.h"
#include "progression/PushInit.h"
#include "progression/Roulette.h"

DailyRewardSingleton* DailyRewardSingleton::_instance = nullptr;

namespace {

constexpr std::string_view kTag = "DailyRewardSingleton";
constexpr std::string_view kDayKey = "dayNo";
constexpr std::string_view kTimeKey = "rewardTime";
// The label shows hours and minutes only, so a refresh each minute is enough.
constexpr float kCountdownSeconds = 60.0f;
// Used both for the wait between two rewards and, doubled, for how late the player may be before
// the cycle restarts.
constexpr auto kDay = std::chrono::hours(24);
constexpr float kTakeWithVideoY = -60.0f;
constexpr float kTakeAloneY = -140.0f;

// Reads 1 to `most` digits at `at`, moving `at` past them.
bool Number(std::string_view text, size_t& at, size_t most, int& out) {
    // The scan stops at `most` digits and leaves any further digit in place, so the separator
    // expected next fails: in "123/" a month reads 12 and then meets "3" instead of "/".
    size_t end = at;
    while (end < text.size() && end - at < most &&
           std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    if (end == at) return false;
    // Callers ask for at most four digits, all checked above, so the conversion can neither fail
    // nor overflow an int.
    std::from_chars(text.data() + at, text.data() + end, out);
    at = end;
    return true;
}

// Moves `at` only on a match, so the chained conditions in ParseGeneral stop at the first
// character that does not fit.
bool Expect(std::string_view text, size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// "MM/dd/yyyy HH:mm:ss" (the invariant culture) or "M/d/yyyy h:mm:ss AM" (the US culture).
std::optional<host::DateTime> ParseGeneral(std::string_view text) {
    host::DateTime d;
    size_t at = 0;
    if (!Number(text, at, 2, d.month) || !Expect(text, at, '/') || !Number(text, at, 2, d.day) ||
        !Expect(text, at, '/') || !Number(text, at, 4, d.year) || !Expect(text, at, ' ') ||
        !Number(text, at, 2, d.hour) || !Expect(text, at, ':') || !Number(text, at, 2, d.minute) ||
        !Expect(text, at, ':') || !Number(text, at, 2, d.second))
        return std::nullopt;
    // Text left after the seconds has to be exactly " AM" or " PM"; nothing left means the 24-hour
    // form.
    if (at < text.size()) {
        const std::string_view rest = text.substr(at);
        const bool pm = rest == " PM";
        if (!pm && rest != " AM") return std::nullopt;
        if (d.hour < 1 || d.hour > 12) return std::nullopt;
        // The remainder turns 12 into 0 first, so 12 AM becomes 0, 12 PM becomes 12 and 1 PM
        // becomes 13.
        d.hour = d.hour % 12 + (pm ? 12 : 0);
    }
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 ||
        d.minute > 59 || d.second > 59)
        return std::nullopt;
    // The range test above lets a date such as 02/30 through. Converting it to a time point and
    // back gives another day of the month, and the mismatch refuses it.
    if (host::DateTime::FromTimePoint(d.ToTimePoint()).day != d.day) return std::nullopt;
    return d;
}

}  // namespace

void DailyRewardSingleton::Awake() {
    if (_instance && _instance != this) {
        Destroy();
        return;
    }
    _instance = this;
    // Fills labels and alphas for the whole cycle, so a Draw from Bind or the countdown has
    // something to show before any reward is offered.
    for (int day = 1; day <= kDays; ++day) {
        dayTexts[day - 1] = DayLabel(day, kTable[day - 1].amount);
        dayAlphas[day - 1] = 1.0f;
    }
}

void DailyRewardSingleton::Start() {
    // An instance that Awake turned away must not run a countdown of its own.
    if (_instance != this) return;
    StartTimer();
}

void DailyRewardSingleton::OnEnable() {
    // Money texts follow the edition.
    Localisation::LangChange.Subscribe(this, [this] {
        if (rewardWindowShown)
            ShowReward();
        else
            Draw();
    });
}

// The subscription is keyed by `this`, and its callback uses the object, so it has to end when the
// component is disabled.
void DailyRewardSingleton::OnDisable() { Localisation::LangChange.Unsubscribe(this); }

void DailyRewardSingleton::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

// The table decides only whether the day pays money or spins. The amount is passed in because a
// doubled reward no longer equals the table's.
std::string DailyRewardSingleton::DayLabel(int day, int32_t amount) {
    if (day < 1 || day > kDays) return {};
    if (kTable[day - 1].money) return "+ " + MoneyFormatter::GetMoneyString(amount);
    return "+ " + std::to_string(amount);
}

std::string DailyRewardSingleton::FormatRewardTime(host::TimePoint utc) {
    return host::FormatIso8601(utc);
}

std::optional<host::TimePoint> DailyRewardSingleton::ParseRewardTime(std::string_view text,
                                                                     int offsetMinutes) {
    host::TimePoint t;
    // ISO 8601 is the form FormatRewardTime writes, so it is tried first. The copy to a string
    // supplies the terminator a string_view does not promise.
    if (host::ParseIso8601(std::string(text).c_str(), t)) return t;
    if (std::optional<host::DateTime> local = ParseGeneral(text))
        return local->ToTimePoint() - std::chrono::minutes(offsetMinutes);
    return std::nullopt;
}

std::string DailyRewardSingleton::CountdownText(std::chrono::milliseconds left) {
    // An empty text means nothing is left to wait for, and Draw hides the timer pill on it.
    if (left <= std::chrono::milliseconds::zero()) return {};
    // The wait is at most a day; just taken (or a clock set back) it reads 23:59.
    const auto shown = std::min(std::chrono::duration_cast<std::chrono::minutes>(left),
                                std::chrono::minutes(24 * 60 - 1));
    char buf[24];
    // Partial minutes are dropped: 90 minutes and 40 seconds left reads "01:30", and the last 59
    // seconds read "00:00".
    std::snprintf(buf, sizeof buf, "%02d:%02d", static_cast<int>(shown.count() / 60),
                  static_cast<int>(shown.count() % 60));
    return buf;
}

// Nothing is returned both when no time is stored and when it cannot be read; only the second case
// is logged. Callers that must tell them apart check the key first.
std::optional<host::TimePoint> DailyRewardSingleton::StoredRewardTime() const {
    const host::SecurePrefs& secure = *GetHost().securePrefs;
    if (!secure.HasKey(kTimeKey)) return std::nullopt;
    const std::string stored = secure.GetString(kTimeKey);
    std::optional<host::TimePoint> t =
        ParseRewardTime(stored, GetHost().clock->LocalOffsetMinutes());
    if (!t)
        host::Log::Error(kTag, "stored \"rewardTime\" cannot be read: \"" + stored +
                                   "\"; the reward counts as due");
    return t;
}

bool DailyRewardSingleton::CheckForReward() {
    const host::SecurePrefs& secure = *GetHost().securePrefs;
    if (secure.HasKey(kTimeKey)) {
        // An unreadable time would hold the reward back for ever: it counts as passed.
        const std::optional<host::TimePoint> due = StoredRewardTime();
        // A reward is due from the exact moment stored, since a difference of zero no longer
        // counts as waiting.
        if (due && *due - GetHost().clock->UtcNow() > std::chrono::seconds(0)) return false;
        host::Log::Info(kTag, "New Reward!");
        // The stored number is the day now on offer, not the last one taken, because TakeReward
        // has already moved it on.
        dayNo = secure.GetInt(kDayKey, 0);
    } else {
        // With no stored time no reward has been taken yet, and the cycle opens at day 1.
        dayNo = 1;
    }
    ShowReward();
    return true;
}

void DailyRewardSingleton::ShowReward() {
    // Brings the timer up to date first, so the window does not open beside a countdown that has
    // run out since the last minute's refresh.
    ShowCountdown();
    for (int day = 1; day <= kDays; ++day) {
        dayTexts[day - 1] = DayLabel(day, kTable[day - 1].amount);
        dayAlphas[day - 1] = 1.0f;
    }
    // A day outside the table would index past its ends. The window stays closed and the fields of
    // the last offer are left alone.
    if (dayNo < 1 || dayNo > kDays) {
        host::Log::Error(kTag, "day " + std::to_string(dayNo) + " of the cycle has no reward");
        Draw();
        return;
    }
    rewardAmount = kTable[dayNo - 1].amount;
    moneyReward = kTable[dayNo - 1].money;
    // Days up to today keep their label and full picture, while later ones lose their text and are
    // dimmed. With `dayNo` 3, that starts at day 4.
    for (int later = dayNo + 1; later <= kDays; ++later) {
        dayTexts[later - 1].clear();
        dayAlphas[later - 1] = 0.5f;
    }
    // The button is offered only if a video is ready now, and the two flags below are cleared so
    // that each offer can be doubled once.
    adButtonShown = video->CanShowRewardedAd();
    doubleAsked = false;
    rewardDoubled = false;
    if (window) window->SetTrigger("Show");
    rewardWindowShown = true;
    confettiShown = true;
    if (confettiObj) confettiObj->SetActive(true);
    if (auto* effect = dynamic_cast<host::ParticleEffect*>(confettiObj)) effect->Play();
    Draw();
}

void DailyRewardSingleton::ShowAdForDouble() {
    if (!rewardWindowShown || !adButtonShown) return;
    // The button goes and the request is noted before the video starts: a second press is then
    // ignored, and DoubleReward, which refuses a reward nobody asked to double, finds
    // `doubleAsked` set.
    adButtonShown = false;
    doubleAsked = true;
    Draw();
    video->ShowRewardedAdForDoubleReward();
}

void DailyRewardSingleton::DoubleReward() {
    if (!rewardWindowShown) {
        // The reward it would double has been taken; the next offer starts from the table.
        host::Log::Warning(kTag, "a doubling arrived while no reward is on offer");
        return;
    }
    if (!doubleAsked || rewardDoubled) {
        host::Log::Warning(kTag, rewardDoubled ? "the reward is already doubled"
                                               : "no doubling video was asked for");
        return;
    }
    // The largest amount that passes is 1,073,741,823, which doubles to 2,147,483,646; one more
    // would overflow the signed 32-bit field.
    if (rewardAmount > INT32_MAX / 2) {
        host::Log::Error(kTag, "the reward of " + std::to_string(rewardAmount) +
                                   " cannot be doubled within 32 bits");
        return;
    }
    rewardAmount *= 2;
    rewardDoubled = true;
    // Only today's label changes, through the amount argument of DayLabel; the table keeps the
    // single amount.
    if (dayNo >= 1 && dayNo <= kDays) dayTexts[dayNo - 1] = DayLabel(dayNo, rewardAmount);
    Draw();
}

void DailyRewardSingleton::TakeReward() {
    // Closing the window below clears this flag, so a second press of the take button pays
    // nothing.
    if (!rewardWindowShown) {
        host::Log::Warning(kTag, "no reward is on offer to take");
        return;
    }
    host::SecurePrefs& secure = *GetHost().securePrefs;
    // Read once, so the lateness test and the next due time are counted from the same moment.
    const host::TimePoint now = GetHost().clock->UtcNow();
    // The next day of the cycle, the next time and the payment reach the disk together: a
    // crash can neither pay twice nor move the cycle without paying.
    host::SaveBatch batch(GetHost());
    if (secure.HasKey(kDayKey) && secure.HasKey(kTimeKey)) {
        const std::optional<host::TimePoint> available = StoredRewardTime();
        const int stored = secure.GetInt(kDayKey, 0);
        // After the last day the cycle goes back to 1; otherwise it moves on by one.
        int next = stored >= kDays ? 1 : stored + 1;
        if (available) {
            // The time logged as "LastDay" is when this reward fell due, which is 24 hours after
            // the previous one was taken.
            host::Log::Info(kTag, "LastDay: " + FormatRewardTime(*available));
            host::Log::Info(kTag, "CurrDay: " + FormatRewardTime(now));
            // Taken 48 hours or more after falling due, the reward sends the next one back to day
            // 1. A reward due Monday at 10:00 keeps the cycle going until just before Wednesday at
            // 10:00. An unreadable time skips this test, and the cycle simply moves on.
            if (now - *available >= 2 * kDay) next = 1;
        }
        secure.SetInt(kDayKey, next);
    } else {
        // Day 1 has just been offered from an empty store, so day 2 comes next.
        secure.SetInt(kDayKey, 2);
    }
    secure.Save();
    secure.SetString(kTimeKey, FormatRewardTime(now + kDay));
    // Stays -1 when the reward is spins, which skips the bank check, the leaderboard and the high
    // score further down.
    int64_t bank = -1;
    if (moneyReward) {
        // Pays `rewardAmount`, not the table's amount, so a doubling is included.
        bank = GameStats::PayPrize(secure, rewardAmount);
    } else if (Roulette* wheel = rouletteLogic ? rouletteLogic : Roulette::_instance) {
        wheel->AddSpins(rewardAmount);
    } else {
        host::Log::Error(kTag, "spins earned but there is no bonus wheel");
    }
    secure.Save();
    if (!batch.End()) host::Log::Error(kTag, "the daily reward was not flushed");
    if (bank >= 0) {
        // These run after the batch has ended, with the new total already written to the store.
        if (GameStats::_instance) GameStats::_instance->CheckBank(bank);
        if (LeaderboardsGP::_instance) LeaderboardsGP::_instance->OnAddScoreToLeaderBorad(bank);
        if (showHighscore) showHighscore();
    }
    if (window) window->SetTrigger("Hide");
    // The flags are cleared before Draw, which uses them to hide today's mark and the video
    // button.
    rewardWindowShown = false;
    adButtonShown = false;
    confettiShown = false;
    if (auto* effect = dynamic_cast<host::ParticleEffect*>(confettiObj)) effect->Stop();
    Draw();
    if (startCheck) startCheck();
    // StartTimer overwrites the handle, so the old loop has to be stopped first or two would run
    // side by side. The new loop begins by recomputing the label from the time just stored.
    countdown_.Stop();
    StartTimer();
    // Comes after the new due time is stored, so the reminder is set once the next reward's time
    // is known.
    if (PushInit::_instance) PushInit::_instance->SetBonusReminder();
}

void DailyRewardSingleton::StartTimer() { countdown_ = StartCoroutine(Countdown()); }

host::Routine DailyRewardSingleton::Countdown() {
    for (;;) {
        // The label is computed before the first wait, so it does not stay stale for a minute
        // after a start.
        ShowCountdown();
        co_await host::WaitRealtime{kCountdownSeconds};
    }
}

void DailyRewardSingleton::ShowCountdown() {
    std::string text;
    if (GetHost().securePrefs->HasKey(kTimeKey))
        if (const std::optional<host::TimePoint> due = StoredRewardTime())
            text = CountdownText(std::chrono::duration_cast<std::chrono::milliseconds>(
                *due - GetHost().clock->UtcNow()));
    // An unchanged text skips the redraw; a reader of `timerLabel` sees the same value either way.
    if (text == timerLabel) return;
    timerLabel = std::move(text);
    Draw();
}

void DailyRewardSingleton::Bind(host::Binder& bind) {
    for (int day = 1; day <= kDays; ++day) {
        const std::string n = std::to_string(day);
        rewardAmountText[day - 1] = bind.Bind<host::Label>("rewardAmountText" + n);
        rewardImage[day - 1] = bind.Bind<host::Image>("rewardImage" + n);
        todayMark[day - 1] = bind.Bind<host::Element>("rewardToday" + n);
    }
    timerText = bind.Bind<host::Label>("timerText");
    timerPill = bind.Bind<host::Element>("rewardTimerPill");
    adButton = bind.Bind<host::Button>("rewardAdButton");
    takeButton = bind.Bind<host::Button>("rewardTakeButton");
    confettiObj = bind.Bind<host::ParticleEffect>("rewardConfetti");
    window = bind.BindAnimator("dailyRewardWindow");
    // The fresh widgets know nothing of the current state, so it is drawn into them at once.
    Draw();
}

void DailyRewardSingleton::RegisterActions(host::Engine& engine) {
    engine.UnregisterActionsWithPrefix("DailyRewardSingleton.");
    engine.RegisterAction("DailyRewardSingleton.CheckReward",
                          [this](const std::vector<std::string>&) { CheckReward(); });
    engine.RegisterAction("DailyRewardSingleton.ShowAdForDouble",
                          [this](const std::vector<std::string>&) { ShowAdForDouble(); });
    // What the doubling video pays, for the console.
    engine.RegisterAction("DailyRewardSingleton.DoubleReward",
                          [this](const std::vector<std::string>&) { DoubleReward(); });
    engine.RegisterAction("DailyRewardSingleton.TakeReward",
                          [this](const std::vector<std::string>&) { TakeReward(); });
}

void DailyRewardSingleton::Draw() {
    // Empty without a Localisation, in which case the labels keep the font they have.
    const std::optional<host::Font> font =
        Localisation::_instance ? std::optional(Localisation::_instance->GetLabelFont())
                                : std::nullopt;
    for (int i = 0; i < kDays; ++i) {
        if (host::Label* label = rewardAmountText[i]) {
            label->SetText(dayTexts[i]);
            if (font) label->font = *font;
        }
        // The picture keeps its own colours; the days still to come are drawn at half.
        if (host::Image* image = rewardImage[i]; image && image->alpha != dayAlphas[i])
            image->alpha = dayAlphas[i];
        // Compares with `dayNo` minus one because days count from 1 and the array from 0; a
        // `dayNo` outside the cycle marks no cell.
        if (host::Element* mark = todayMark[i])
            mark->SetActive(rewardWindowShown && i == dayNo - 1);
    }
    if (timerText) timerText->SetText(timerLabel);
    if (timerPill) timerPill->SetActive(!timerLabel.empty());
    const bool withVideo = rewardWindowShown && adButtonShown;
    if (adButton) adButton->SetActive(withVideo);
    // Alone, the take button moves up into the middle of the space below the cells.
    if (takeButton) {
        const float y = withVideo ? kTakeWithVideoY : kTakeAloneY;
        if (takeButton->position.y != y) takeButton->SetPosition({takeButton->position.x, y});
    }
    host::MarkDrawDirty();
}

void DailyRewardSingleton::WriteState(nlohmann::json& out) const {
    out["dayNo"] = dayNo;
    out["rewardAmount"] = rewardAmount;
    out["moneyReward"] = moneyReward;
    out["rewardWindowShown"] = rewardWindowShown;
    out["adButtonShown"] = adButtonShown;
    out["doubleAsked"] = doubleAsked;
    out["rewardDoubled"] = rewardDoubled;
    out["confettiShown"] = confettiShown;
    out["timerText"] = timerLabel;
    out["dayTexts"] = dayTexts;
    out["dayAlphas"] = dayAlphas;
    const host::SecurePrefs& secure = *GetHost().securePrefs;
    // A missing key is written as null, which keeps "nothing stored" apart from a stored 0.
    out["storedDayNo"] =
        secure.HasKey(kDayKey) ? nlohmann::json(secure.GetInt(kDayKey, 0)) : nlohmann::json();
    // The raw stored text, not a parsed time, so a value that cannot be read still shows up in the
    // state.
    out["rewardTime"] =
        secure.HasKey(kTimeKey) ? nlohmann::json(secure.GetString(kTimeKey)) : nlohmann::json();
}
