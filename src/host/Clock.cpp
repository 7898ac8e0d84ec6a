#include "host/clock.h"

#include <cstdio>
#include <string>

namespace host {

DateTime DateTime::FromTimePoint(TimePoint t) {
    using namespace std::chrono;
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
    d.dayOfYear = int((dp - sys_days{ymd.year() / January / 1}).count()) + 1;
    return d;
}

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
    auto whole = static_cast<long long>(carry_);
    carry_ -= static_cast<double>(whole);
    now_ += std::chrono::milliseconds(whole);
}

bool ParseIso8601(const char* text, TimePoint& out) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    char rest[16] = {0};
    int n = std::sscanf(text, "%d-%d-%dT%d:%d:%d%15s", &y, &mo, &d, &h, &mi, &s, rest);
    if (n < 3) return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
        s > 60)
        return false;
    DateTime dt;
    dt.year = y, dt.month = mo, dt.day = d, dt.hour = h, dt.minute = mi, dt.second = s;
    TimePoint t = dt.ToTimePoint();
    std::string r = rest;
    if (!r.empty() && r[0] == '.') {
        size_t i = 1;
        while (i < r.size() && isdigit(static_cast<unsigned char>(r[i]))) ++i;
        r = r.substr(i);
    }
    if (r.empty() || r == "Z") {
    } else if ((r[0] == '+' || r[0] == '-') && r.size() >= 3) {
        int oh = 0, om = 0;
        if (std::sscanf(r.c_str() + 1, "%d:%d", &oh, &om) < 1) return false;
        int sign = r[0] == '+' ? 1 : -1;
        t -= std::chrono::minutes(sign * (oh * 60 + om));
    } else {
        return false;
    }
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
