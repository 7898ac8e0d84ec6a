/*
 * Converts between instants and the send-time text of a push message. FormatSendAfter writes UTC
 * without naming a zone, and ParseSendAfter reads a text without a zone as UTC, so the two agree
 * with each other. The parser hands ISO 8601 texts to ParseIso8601; any other text is split into
 * tokens, each is recognised by its shape in almost any order, and the collected fields are
 * range-checked before they become an instant. The helpers above them share no mutable state.
 */
#include "host/push.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace host {

namespace {

constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters because tolower is undefined for negative char values other than EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Does no checking of its own: callers pass digits only, four at most, so the value cannot
// overflow. An empty text gives 0.
int ToInt(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// Full names and their three-letter forms, in any case.
int NameIndex(std::string_view token, const char* const* names, size_t count) {
    std::string t = Lower(token);
    // One trailing dot is dropped, so "Sep." matches September with index 8, while "Sept" is
    // neither the full name nor three letters and gives -1.
    if (!t.empty() && t.back() == '.') t.pop_back();
    for (size_t i = 0; i < count; ++i) {
        std::string full = Lower(names[i]);
        if (t == full || (t.size() == 3 && full.compare(0, 3, t) == 0)) return static_cast<int>(i);
    }
    return -1;
}

int MonthIndex(std::string_view token) { return NameIndex(token, kMonths.data(), kMonths.size()); }
bool IsWeekday(std::string_view token) {
    return NameIndex(token, kWeekdays.data(), kWeekdays.size()) >= 0;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, as it indexes the table directly.
int DaysIn(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// "+02:00", "-0700", "+2": minutes east of UTC.
std::optional<int> ParseOffset(std::string_view s) {
    if (s.size() < 2 || (s[0] != '+' && s[0] != '-')) return std::nullopt;
    int sign = s[0] == '+' ? 1 : -1;
    std::string digits;
    for (char c : s.substr(1)) {
        if (c == ':') continue;
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        digits += c;
    }
    int h = 0, m = 0;
    // One or two digits are hours alone and four are hours and minutes, so "+2" gives 120 and
    // "-0530" gives -330. Three digits are ambiguous and refused.
    if (digits.size() <= 2) {
        h = ToInt(digits);
    } else if (digits.size() == 4) {
        h = ToInt(digits.substr(0, 2));
        m = ToInt(digits.substr(2));
    } else {
        return std::nullopt;
    }
    if (h > 14 || m > 59) return std::nullopt;
    // The sign covers the minutes too, which is why it is applied to the sum.
    return sign * (h * 60 + m);
}

// "UTC", "GMT", "Z", optionally with an offset glued on ("GMT+0200"), or a bare offset.
std::optional<int> ParseZone(std::string_view token) {
    std::string t = Lower(token);
    if (t == "utc" || t == "gmt" || t == "z") return 0;
    if (t.size() > 3 && (t.compare(0, 3, "utc") == 0 || t.compare(0, 3, "gmt") == 0))
        return ParseOffset(std::string_view(t).substr(3));
    return ParseOffset(t);
}

}  // namespace

// Gives for example "Sunday, 05 May 2024 09:30:00", which ParseSendAfter reads back to the same
// second.
std::string FormatSendAfter(TimePoint utc) {
    DateTime d = DateTime::FromTimePoint(utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d", kWeekdays[d.dayOfWeek % 7],
                  d.day, kMonths[(d.month - 1) % 12], d.year, d.hour, d.minute, d.second);
    return text;
}

// Returns false on the first token that fits no remaining field. On the token path, out is written
// only after every check has passed.
bool ParseSendAfter(std::string_view text, TimePoint& out) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // Only a T directly after a ten-character date selects the ISO path; a date and time separated
    // by a space go through the tokens below.
    if (text.size() >= 11 && text[10] == 'T' && AllDigits(text.substr(0, 4))) {
        return ParseIso8601(std::string(text).c_str(), out);
    }

    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != ',') ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }

    // A value of -1 marks a field not yet seen. The branches below test for it, so a second year,
    // month, day or time falls through to the final refusal instead of overwriting the first.
    int year = -1, month = -1, day = -1, hour = -1, minute = 0, second = 0;
    int offset = 0;
    bool zoneSeen = false;
    std::optional<bool> pm;
    for (size_t k = 0; k < tokens.size(); ++k) {
        std::string_view t = tokens[k];
        std::string lower = Lower(t);
        // A weekday is accepted only as the first token, and is not compared with the date.
        if (k == 0 && IsWeekday(t)) continue;
        if (t.size() == 10 && t[4] == '-' && t[7] == '-' && AllDigits(t.substr(0, 4)) &&
            AllDigits(t.substr(5, 2)) && AllDigits(t.substr(8, 2)) && year < 0) {
            year = ToInt(t.substr(0, 4));
            month = ToInt(t.substr(5, 2));
            day = ToInt(t.substr(8, 2));
        } else if (t.find(':') != std::string_view::npos && hour < 0 && t[0] != '+' &&
                   t[0] != '-') {
            // Tokens starting with a sign were kept out of this branch, so "+02:00" reaches
            // ParseZone instead of being read as a time.
            std::vector<int> parts;
            // The loop stops at four parts, enough to tell that "1:2:3:4" has too many. A trailing
            // colon leaves an empty part, which AllDigits refuses.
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
                   (lower.ends_with("st") || lower.ends_with("nd") || lower.ends_with("rd") ||
                    lower.ends_with("th")) &&
                   day < 0) {
            // Drops the two-letter ending, so "21st" gives 21.
            day = ToInt(t.substr(0, t.size() - 2));
        } else if (MonthIndex(t) >= 0 && month < 0) {
            // MonthIndex counts from 0, while the date fields count from 1.
            month = MonthIndex(t) + 1;
        } else if (auto zone = ParseZone(t); zone && !zoneSeen) {
            offset = *zone;
            zoneSeen = true;
        } else {
            return false;
        }
    }
    // Year, month, day and hour are required; minutes, seconds and zone default to zero.
    if (year < 0 || month < 1 || month > 12 || day < 1 || hour < 0) return false;
    if (day > DaysIn(year, month)) return false;
    if (pm) {
        if (hour < 1 || hour > 12) return false;
        // The remainder turns 12 into 0 before the half day is added: 12 am becomes 0, 12 pm 12
        // and 1 pm 13.
        hour = hour % 12 + (*pm ? 12 : 0);
    }
    // Second 60 is let through, as a leap second is written that way.
    if (hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return false;

    DateTime dt;
    dt.year = year, dt.month = month, dt.day = day;
    dt.hour = hour, dt.minute = minute, dt.second = second;
    // The offset is minutes east of UTC, so it is subtracted: 10:00 at +0200 is 08:00 UTC.
    const TimePoint t = dt.ToTimePoint() - std::chrono::minutes(offset);
    // As in ParseIso8601: an instant the zone carries out of the four-digit years would be
    // written back by FormatSendAfter as a text this refuses.
    const int utcYear = DateTime::FromTimePoint(t).year;
    // For example, 31 December 9999 23:00 at -0500 falls in year 10000 and is refused.
    if (utcYear < 0 || utcYear > 9999) return false;
    out = t;
    return true;
}

}  // namespace host
