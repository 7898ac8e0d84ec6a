/*
 * Turns a UTC time into a day number: 1 January 06:59 UTC still gives 365 or 366.
 */
#include "questions/DayNo.h"

#include <chrono>

int DayNoFromUtc(host::TimePoint utcNow) {
    using namespace std::chrono;
    const auto shifted = floor<days>(utcNow - hours(7));
    const year_month_day date{shifted};
    const sys_days newYear{date.year() / January / 1};
    return static_cast<int>((shifted - newYear).count()) + 1;
}
