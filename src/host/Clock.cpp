/*
 * Converts between instants in UTC milliseconds and calendar fields, steps a clock that moves only
 * by frames, and reads and writes ISO 8601 texts. ParseIso8601 eats its text from the front
 * through small readers, builds a DateTime and turns it into an instant; FormatIso8601 goes the
 * other way. The parsers write their result only on success.
 */
#include "host/clock.h"

#include <cstdio>
#include <string>

namespace host {

DateTime DateTime::FromTimePoint(TimePoint t) {
    using namespace std::chrono;
    // floor rounds towards the past, so `rest` is never negative, even before 1970: one
    // millisecond before the epoch becomes the day before at 23:59:59.999.
    auto dp = floor<days>(t);
    year_month_day ymd{dp};
    auto rest = t - dp;
    DateTime d;
    d.year = int(ymd.year());
    d.month = int(unsigned(ymd.month()));
    d.day = int(unsigned(ymd.day()));
    auto ms = rest.count();
    d.hour = int(ms / 3600000);
    d.minute = int(ms / 60000 % 60);
    d.second = int(ms / 1000 % 60);
    d.millisecond = int(ms % 1000);
    d.dayOfWeek = int(weekday{dp}.c_encoding());
    // Counts from 1: 1 February is 31 days after 1 January and gives 32.
    d.dayOfYear = int((dp - sys_days{ymd.year() / January / 1}).count()) + 1;
    return d;
}

// Fields are simply added up, so second 60 rolls over into the next minute. The date itself has to
// exist; dayOfWeek and dayOfYear are not read.
TimePoint DateTime::ToTimePoint() const {
    using namespace std::chrono;
    sys_days dp = year_month_day{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                 std::chrono::day(unsigned(day))};
    return TimePoint(dp) + hours(hour) + minutes(minute) + seconds(second) +
           milliseconds(millisecond);
}

VirtualClock::VirtualClock(TimePoint start, int offsetMinutes)
    : now_(start), offset_(offsetMinutes) {}

void VirtualClock::BeginFrame() {
    ++frames_;
    time_ += step_;
    delta_ = static_cast<float>(step_);
    // Keep the wall clock exact in whole milliseconds over many short frames.
    carry_ += step_ * 1000.0;
    // With a step of 1/60 s the first frame adds 16 ms and carries about 0.67, and the second adds
    // 17.
    auto whole = static_cast<long long>(carry_);
    carry_ -= static_cast<double>(whole);
    now_ += std::chrono::milliseconds(whole);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of minDigits..maxDigits digits; a longer run is refused, so the value always fits.
bool ReadNumber(std::string_view& s, size_t minDigits, size_t maxDigits, int& out) {
    size_t n = 0;
    while (n < s.size() && IsDigit(s[n])) ++n;
    if (n < minDigits || n > maxDigits) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
    s.remove_prefix(n);
    out = v;
    return true;
}

// Leaves the text alone when the character is not there, so optional parts can be probed with it.
bool Take(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
}

int DaysInMonth(int year, int month) {
    using namespace std::chrono;
    return int(unsigned(year_month_day_last(std::chrono::year(year),
                                            month_day_last(std::chrono::month(unsigned(month))))
                            .day()));
}

// Only the hour is compared with this, so offsets up to 14:59 pass in either direction.
constexpr int kMaxOffsetHours = 14;
constexpr size_t kMaxFractionDigits = 9;

}  // namespace

// Accepts "+2", "+02", "+02:00" and "+0200". The digits are counted first because four in a row
// have no colon to split them; "-0330" gives -(3 * 60 + 30) = -210. Three digits are refused.
bool ParseUtcOffset(std::string_view s, int& minutes) {
    if (s.empty() || (s.front() != '+' && s.front() != '-')) return false;
    const int sign = s.front() == '+' ? 1 : -1;
    s.remove_prefix(1);
    int h = 0, m = 0;
    size_t digits = 0;
    while (digits < s.size() && IsDigit(s[digits])) ++digits;
    if (digits == 4) {
        std::string_view hh = s.substr(0, 2), mm = s.substr(2, 2);
        if (!ReadNumber(hh, 2, 2, h) || !ReadNumber(mm, 2, 2, m)) return false;
        s.remove_prefix(4);
    } else {
        if (!ReadNumber(s, 1, 2, h)) return false;
        if (Take(s, ':') && !ReadNumber(s, 2, 2, m)) return false;
    }
    if (!s.empty() || h > kMaxOffsetHours || m > 59) return false;
    minutes = sign * (h * 60 + m);
    return true;
}

bool ParseIso8601(const char* text, TimePoint& out) {
    if (!text) return false;
    std::string_view s(text);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    if (!ReadNumber(s, 4, 4, y) || !Take(s, '-') || !ReadNumber(s, 1, 2, mo) || !Take(s, '-') ||
        !ReadNumber(s, 1, 2, d))
        return false;
    // The month is tested before DaysInMonth is called, which needs one from 1 to 12.
    if (mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo)) return false;
    int offset = 0;
    // A date alone means midnight UTC, and a time without a zone is read as UTC too. A zone is
    // accepted only after a time.
    if (Take(s, 'T')) {
        if (!ReadNumber(s, 1, 2, h) || !Take(s, ':') || !ReadNumber(s, 1, 2, mi)) return false;
        if (Take(s, ':')) {
            if (!ReadNumber(s, 1, 2, sec)) return false;
            // The fraction is allowed but finer than the clock needs.
            if (Take(s, '.')) {
                size_t digits = 0;
                while (digits < s.size() && IsDigit(s[digits])) ++digits;
                if (digits < 1 || digits > kMaxFractionDigits) return false;
                // The digits are checked and dropped, so the result is in whole seconds.
                s.remove_prefix(digits);
            }
        }
        if (h > 23 || mi > 59 || sec > 60) return false;
        if (s == "Z") {
            s = {};
        } else if (!s.empty()) {
            if (!ParseUtcOffset(s, offset)) return false;
            s = {};
        }
    }
    if (!s.empty()) return false;
    DateTime dt;
    dt.year = y, dt.month = mo, dt.day = d, dt.hour = h, dt.minute = mi, dt.second = sec;
    // The text gives local time, so the offset is subtracted: 10:00+02:00 is 08:00 UTC.
    const TimePoint t = dt.ToTimePoint() - std::chrono::minutes(offset);
    // The zone or a leap second can carry the instant past the four-digit years, where
    // FormatIso8601 would write a text this refuses.
    const int utcYear = DateTime::FromTimePoint(t).year;
    // 9999-12-31T23:59:60Z would land in year 10000, and 0000-01-01T00:00+01:00 in year -1.
    if (utcYear < 0 || utcYear > 9999) return false;
    out = t;
    return true;
}

std::string FormatIso8601(TimePoint t) {
    DateTime d = DateTime::FromTimePoint(t);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year, d.month, d.day,
                  d.hour, d.minute, d.second, d.millisecond);
    return buf;
}

}  // namespace host
