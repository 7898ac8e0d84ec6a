#include <gtest/gtest.h>

#include <chrono>

#include "questions/DayNo.h"

namespace {

using namespace std::chrono;

host::TimePoint Utc(year_month_day date, int hour, int minute, int second = 0) {
    return time_point_cast<milliseconds>(sys_days{date} + hours(hour) + minutes(minute) +
                                         seconds(second));
}

// The challenge day turns at 07:00 UTC, so the first hours of a year still belong to the
// last day of the year before (day 366 after a leap year).
TEST(DayNo, CountsDaysOfTheYearOnTheClockSevenHoursBehindUtc) {
    struct Case {
        host::TimePoint utc;
        int dayNo;
    };
    const Case cases[] = {
        {Utc(2025y / January / 2, 6, 59, 59), 1},
        {Utc(2025y / January / 2, 7, 0), 2},
        {Utc(2025y / January / 1, 6, 0), 366},  // 31 December 2024, a leap year
        {Utc(2026y / January / 1, 6, 0), 365},  // 31 December 2025
        {Utc(2025y / January / 1, 7, 0), 1},
        {Utc(2024y / December / 31, 7, 0), 366},
        {Utc(2025y / December / 31, 23, 59, 59), 365},
        {Utc(2024y / March / 1, 7, 0), 61},
        {Utc(2025y / March / 1, 6, 59), 59},
        {Utc(1970y / January / 1, 6, 59, 59), 365},  // before the epoch: 31 December 1969
        {Utc(2000y / December / 31, 12, 0), 366},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DayNoFromUtc(c.utc), c.dayNo) << host::FormatIso8601(c.utc);
}

TEST(DayNo, ChangesExactlyAtSevenHundredHoursUtc) {
    const host::TimePoint turn = Utc(2026y / June / 15, 7, 0);
    EXPECT_EQ(DayNoFromUtc(turn - milliseconds(1)) + 1, DayNoFromUtc(turn));
    EXPECT_EQ(DayNoFromUtc(turn), DayNoFromUtc(turn + hours(23) + minutes(59)));
}

}  // namespace
