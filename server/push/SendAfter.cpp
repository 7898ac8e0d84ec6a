/*
 * Turns a written date and time into milliseconds since the Unix epoch, and such a count back into
 * text. Parse trims the text and picks one of two readers: ParseIso when a "T" stands right after
 * a ten-character date, otherwise a loop that hands each word to the first field that fits it and
 * is still empty. Both readers check the calendar ranges themselves and finish in Instant, which
 * applies the offset. The caller's output is written only there, on success, so a refused text
 * leaves it untouched. Nothing is shared between calls.
 */
#include "push/SendAfter.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace server {

namespace {

using Ms = std::chrono::milliseconds;

constexpr std::array<const char*, 7> kWeekdays = {"sunday",   "monday", "tuesday", "wednesday",
                                                  "thursday", "friday", "saturday"};
constexpr std::array<const char*, 12> kMonths = {"january",   "february", "march",    "april",
                                                 "may",       "june",     "july",     "august",
                                                 "september", "october",  "november", "december"};
constexpr int kMaxOffsetHours = 14;
constexpr size_t kMaxFractionDigits = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!IsDigit(c)) return false;
    return true;
}

// Checks nothing: callers pass digits only and at most four of them, which keeps the sum far from
// overflow.
int ToInt(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// Matches a full name or its first three letters, after dropping one trailing dot: "Dec." becomes
// "dec" and gives 11, while "Sept" is neither form and gives -1.
int NameIndex(std::string_view token, const char* const* names, size_t count) {
    std::string t = Lower(token);
    if (!t.empty() && t.back() == '.') t.pop_back();
    for (size_t i = 0; i < count; ++i) {
        std::string_view full = names[i];
        if (t == full || (t.size() == 3 && full.compare(0, 3, t) == 0)) return static_cast<int>(i);
    }
    return -1;
}

int MonthIndex(std::string_view token) { return NameIndex(token, kMonths.data(), kMonths.size()); }
bool IsWeekday(std::string_view token) {
    return NameIndex(token, kWeekdays.data(), kWeekdays.size()) >= 0;
}

// The month must already be known to be 1 to 12; both callers test that first. The year decides
// February: 29 days for 2028, 28 for 2026.
int DaysIn(int year, int month) {
    using namespace std::chrono;
    return int(unsigned(
        year_month_day_last(std::chrono::year(year), month_day_last(std::chrono::month(month)))
            .day()));
}

// Measures the whole run of digits before judging it, so "12345" with a maximum of 4 is refused,
// not cut to "1234". The view moves forward only on success.
bool ReadNumber(std::string_view& s, size_t minDigits, size_t maxDigits, int& out) {
    size_t n = 0;
    while (n < s.size() && IsDigit(s[n])) ++n;
    if (n < minDigits || n > maxDigits) return false;
    out = ToInt(s.substr(0, n));
    s.remove_prefix(n);
    return true;
}

bool Take(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) return false;
    s.remove_prefix(1);
    return true;
}

// The instant of a UTC calendar time shifted by `offsetMinutes` east, within the four-digit
// years (a text that reaches past them could not be written back).
bool Instant(int y, int mo, int d, int h, int mi, int s, int offsetMinutes, int64_t& unixMs) {
    using namespace std::chrono;
    // The conversion to sys_days gives a meaningful day only for a real date, so callers must have
    // checked the day against DaysIn.
    sys_days day = year_month_day{std::chrono::year(y), std::chrono::month(unsigned(mo)),
                                  std::chrono::day(unsigned(d))};
    // East of UTC is ahead of it, so the offset is subtracted: 07:00 at +120 minutes is 05:00 UTC.
    // A second of 60 simply rolls over, 23:59:60 becoming 00:00:00 of the next day.
    auto t =
        time_point_cast<Ms>(day) + hours(h) + minutes(mi) + seconds(s) - minutes(offsetMinutes);
    // The year is judged after the shift: 9999-12-31 23:00 at -02:00 falls in year 10000 and is
    // refused. floor, unlike a truncating cast, also finds the right day before 1970.
    const int utcYear = int(year_month_day{floor<days>(t)}.year());
    if (utcYear < 0 || utcYear > 9999) return false;
    unixMs = t.time_since_epoch().count();
    return true;
}

// "+02:00", "-0700", "+2": minutes east of UTC.
bool ParseIsoOffset(std::string_view s, int& minutes) {
    if (s.empty() || (s.front() != '+' && s.front() != '-')) return false;
    const int sign = s.front() == '+' ? 1 : -1;
    s.remove_prefix(1);
    int h = 0, m = 0;
    size_t digits = 0;
    while (digits < s.size() && IsDigit(s[digits])) ++digits;
    // Four digits in a row are hours and minutes, so "-0700" gives 7 and 0, then -420. Any other
    // run must be one or two digits of hours with an optional ":mm"; "+230" is refused.
    if (digits == 4) {
        h = ToInt(s.substr(0, 2));
        m = ToInt(s.substr(2, 2));
        s.remove_prefix(4);
    } else {
        if (!ReadNumber(s, 1, 2, h)) return false;
        if (Take(s, ':') && !ReadNumber(s, 2, 2, m)) return false;
    }
    if (!s.empty() || h > kMaxOffsetHours || m > 59) return false;
    minutes = sign * (h * 60 + m);
    return true;
}

bool ParseIso(std::string_view s, int64_t& unixMs) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
    if (!ReadNumber(s, 4, 4, y) || !Take(s, '-') || !ReadNumber(s, 1, 2, mo) || !Take(s, '-') ||
        !ReadNumber(s, 1, 2, d))
        return false;
    // The month is tested first because DaysIn relies on it.
    if (mo < 1 || mo > 12 || d < 1 || d > DaysIn(y, mo)) return false;
    int offset = 0;
    if (Take(s, 'T')) {
        if (!ReadNumber(s, 1, 2, h) || !Take(s, ':') || !ReadNumber(s, 1, 2, mi)) return false;
        if (Take(s, ':')) {
            if (!ReadNumber(s, 1, 2, sec)) return false;
            if (Take(s, '.')) {
                // The fraction is checked for length and then dropped, so "07:00:00.750Z" yields
                // the instant of 07:00:00 exactly.
                size_t digits = 0;
                while (digits < s.size() && IsDigit(s[digits])) ++digits;
                if (digits < 1 || digits > kMaxFractionDigits) return false;
                s.remove_prefix(digits);
            }
        }
        if (h > 23 || mi > 59 || sec > 60) return false;
        // "Z" and no suffix at all both leave the offset at 0, which is UTC.
        if (s == "Z") {
            s = {};
        } else if (!s.empty()) {
            if (!ParseIsoOffset(s, offset)) return false;
            s = {};
        }
    }
    if (!s.empty()) return false;
    return Instant(y, mo, d, h, mi, sec, offset, unixMs);
}

// The offsets that may follow the pattern: "+02:00", "-0700", "+2".
std::optional<int> ParseOffset(std::string_view s) {
    if (s.size() < 2 || (s[0] != '+' && s[0] != '-')) return std::nullopt;
    int sign = s[0] == '+' ? 1 : -1;
    std::string digits;
    for (char c : s.substr(1)) {
        if (c == ':') continue;
        if (!IsDigit(c)) return std::nullopt;
        digits += c;
    }
    int h = 0, m = 0;
    // Colons are gone by now, so "+02:00" and "+0200" both arrive as "0200" and give 120. Three
    // digits are refused, since they could be split in two ways.
    if (digits.size() <= 2) {
        h = ToInt(digits);
    } else if (digits.size() == 4) {
        h = ToInt(std::string_view(digits).substr(0, 2));
        m = ToInt(std::string_view(digits).substr(2));
    } else {
        return std::nullopt;
    }
    if (h > kMaxOffsetHours || m > 59) return std::nullopt;
    return sign * (h * 60 + m);
}

// Strips a leading "utc" or "gmt" and reads the rest as an offset: "GMT+0200" gives 120. Other
// zone names, such as "CET", have no sign in front and end as nullopt.
std::optional<int> ParseZone(std::string_view token) {
    std::string t = Lower(token);
    if (t == "utc" || t == "gmt" || t == "z") return 0;
    if (t.size() > 3 && (t.compare(0, 3, "utc") == 0 || t.compare(0, 3, "gmt") == 0))
        return ParseOffset(std::string_view(t).substr(3));
    return ParseOffset(t);
}

bool HasOrdinalSuffix(const std::string& lower) {
    return lower.ends_with("st") || lower.ends_with("nd") || lower.ends_with("rd") ||
           lower.ends_with("th");
}

}  // namespace

bool SendAfter::Parse(std::string_view text, int64_t& unixMs) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // "2026-12-22 07:00:00" has a space at index 10, so it goes to the word loop below.
    if (text.size() >= 11 && text[10] == 'T' && AllDigits(text.substr(0, 4)))
        return ParseIso(text, unixMs);

    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != ',') ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }

    // -1 marks a field not yet filled. The branches below test for it, so a second year, day,
    // month or time falls through to the zone test and is refused there.
    int year = -1, month = -1, day = -1, hour = -1, minute = 0, second = 0;
    int offset = 0;
    bool zoneSeen = false;
    std::optional<bool> pm;
    for (size_t k = 0; k < tokens.size(); ++k) {
        std::string_view t = tokens[k];
        std::string lower = Lower(t);
        // A weekday is accepted only as the first word and is not compared with the date.
        if (k == 0 && IsWeekday(t)) continue;
        if (t.size() == 10 && t[4] == '-' && t[7] == '-' && AllDigits(t.substr(0, 4)) &&
            AllDigits(t.substr(5, 2)) && AllDigits(t.substr(8, 2)) && year < 0) {
            year = ToInt(t.substr(0, 4));
            month = ToInt(t.substr(5, 2));
            day = ToInt(t.substr(8, 2));
        } else if (t.find(':') != std::string_view::npos && hour < 0 && t[0] != '+' &&
                   t[0] != '-') {
            // A word starting with a sign never gets here, which leaves "+02:00" to the zone
            // branch. "GMT+02:00" gets there only once the hour is set, so it has to follow the
            // time.
            std::vector<int> parts;
            // Stops at four parts, enough to tell that there are too many. "07:00" gives 7 and 0
            // with second 0; "07:00:" fails on its empty last part.
            for (std::string_view rest = t; parts.size() < 4;) {
                size_t colon = rest.find(':');
                std::string_view part = rest.substr(0, colon);
                if (part.size() > 2 || !AllDigits(part)) return false;
                parts.push_back(ToInt(part));
                if (colon == std::string_view::npos) break;
                rest.remove_prefix(colon + 1);
            }
            if (parts.size() < 2 || parts.size() > 3) return false;
            hour = parts[0], minute = parts[1], second = parts.size() == 3 ? parts[2] : 0;
        } else if (lower == "am" || lower == "pm") {
            pm = lower == "pm";
        } else if (AllDigits(t) && t.size() == 4 && year < 0) {
            year = ToInt(t);
        } else if (AllDigits(t) && t.size() <= 2 && day < 0) {
            day = ToInt(t);
        } else if (t.size() >= 3 && t.size() <= 4 && AllDigits(t.substr(0, t.size() - 2)) &&
                   HasOrdinalSuffix(lower) && day < 0) {
            // The last two characters are the suffix: "22nd" gives 22 and "1st" gives 1.
            day = ToInt(t.substr(0, t.size() - 2));
        } else if (MonthIndex(t) >= 0 && month < 0) {
            month = MonthIndex(t) + 1;
        } else if (auto zone = ParseZone(t); zone && !zoneSeen) {
            // Only one zone word is allowed, so "GMT +0200", written as two words, is refused
            // while "GMT+0200" is read.
            offset = *zone;
            zoneSeen = true;
        } else {
            return false;
        }
    }
    // Catches fields never filled as well as a zero day or month, and must precede DaysIn. A date
    // without a time is refused here.
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0) return false;
    if (day > DaysIn(year, month)) return false;
    if (pm) {
        if (hour < 1 || hour > 12) return false;
        // The remainder turns 12 into 0 before the half day is added: 12 AM is 0, 12 PM is 12 and
        // 7 PM is 19.
        hour = hour % 12 + (*pm ? 12 : 0);
    }
    if (hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return false;
    return Instant(year, month, day, hour, minute, second, offset, unixMs);
}

std::string SendAfter::FormatIso(int64_t unixMs) {
    using namespace std::chrono;
    sys_time<Ms> t{Ms(unixMs)};
    // Rounding down keeps the rest of the day non-negative before 1970: -1 gives 1969-12-31 and
    // 86399999 ms, written as 23:59:59.999.
    auto dp = floor<days>(t);
    year_month_day ymd{dp};
    int64_t ms = (t - dp).count();
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(ms / 3600000),
                  int(ms / 60000 % 60), int(ms / 1000 % 60), int(ms % 1000));
    return text;
}

}  // namespace server
