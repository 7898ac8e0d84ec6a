/*
 * Checks how the host writes and reads the send_after text of a push body. Fixed instants pin down
 * the written pattern, a table lists texts that must be read or refused, and a long run of
 * instants goes through both directions. Expected instants are themselves built with ParseIso8601,
 * so a fault there would show up in these tests too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/clock.h"
#include "host/push.h"

namespace {

host::TimePoint At(const char* iso) {
    host::TimePoint t;
    EXPECT_TRUE(host::ParseIso8601(iso, t)) << iso;
    return t;
}

// The dates exercise a zero-padded day, the last second of a day and a leap day, each with the
// weekday worked out from the date.
TEST(SendAfter, WritesTheFullDateAndTimePatternInUtc) {
    EXPECT_EQ(host::FormatSendAfter(At("2026-12-22T07:00:00Z")),
              "Tuesday, 22 December 2026 07:00:00");
    EXPECT_EQ(host::FormatSendAfter(At("2027-01-03T23:59:59Z")),
              "Sunday, 03 January 2027 23:59:59");
    EXPECT_EQ(host::FormatSendAfter(At("2028-02-29T00:00:05Z")),
              "Tuesday, 29 February 2028 00:00:05");
}

TEST(SendAfter, ReadsTheTextsAPushBodyCanCarry) {
    struct Case {
        const char* text;
        const char* utc;  // nullptr: refused
    };
    // A text without a zone is read as UTC, and an offset is subtracted: 14:00 at GMT-0700 is
    // 21:00 UTC. On the twelve-hour clock 12:30 AM is 00:30, and 13 PM is refused. Seconds may be
    // left out, but a time is required. The weekday is not checked against the date: 29 February
    // 2028 is a Tuesday, yet the text calling it Monday is read.
    const Case cases[] = {
        {"Tuesday, 22 December 2026 07:00:00", "2026-12-22T07:00:00Z"},
        {"Tuesday, 22 December 2026 07:00:00 UTC", "2026-12-22T07:00:00Z"},
        {"  Tue, 22 Dec 2026 07:00:00 GMT  ", "2026-12-22T07:00:00Z"},
        {"Tuesday, 22 December 2026 09:00:00 GMT+0200", "2026-12-22T07:00:00Z"},
        {"Thu Sep 24 2026 14:00:00 GMT-0700", "2026-09-24T21:00:00Z"},
        {"September 24th 2026, 2:00:00 pm UTC-07:00", "2026-09-24T21:00:00Z"},
        {"Tuesday, December 22, 2026 7:00:00 AM", "2026-12-22T07:00:00Z"},
        {"Tuesday, December 22, 2026 12:30:00 AM", "2026-12-22T00:30:00Z"},
        {"2026-12-22 07:00:00", "2026-12-22T07:00:00Z"},
        {"2026-12-22 08:00:00 +01:00", "2026-12-22T07:00:00Z"},
        {"2026-12-22T07:00:00Z", "2026-12-22T07:00:00Z"},
        {"2026-12-22T09:00:00+02:00", "2026-12-22T07:00:00Z"},
        {"Monday, 29 February 2028 10:00", "2028-02-29T10:00:00Z"},
        {"", nullptr},
        {"tomorrow", nullptr},
        {"Tuesday, 22 December 2026", nullptr},
        {"Tuesday, 31 February 2026 07:00:00", nullptr},
        {"Tuesday, 29 February 2027 07:00:00", nullptr},
        {"Tuesday, 22 December 2026 25:00:00", nullptr},
        {"Tuesday, 22 Smarch 2026 07:00:00", nullptr},
        {"Tuesday, 22 December 2026 07:00:00 PST", nullptr},
        {"Tuesday, 22 December 2026 13:00:00 PM", nullptr},
        {"22 December 2026 07:00:00 UTC UTC", nullptr},
        // Numbers beyond any field's range, which once wrapped around into a valid time.
        {"Tuesday, 22 December 2026 4294967303:00:00", nullptr},
        {"Tuesday, 22 December 2026 07:4294967296:00", nullptr},
        {"Tuesday, 22 December 2026 07:00:99999999999", nullptr},
        {"Tuesday, 22 December 2026 07:00:00:00", nullptr},
        {"Tuesday, 22 December 2026 07::00", nullptr},
        {"Tuesday, 22 December 2026 07:-5:00", nullptr},
        {"Tuesday, 22 December 2026 07:00:00 GMT+99999999", nullptr},
        {"2026-12-22T07:00:00+99999999:00", nullptr},
        {"2026-12-22T07:00:00-2147483648:00", nullptr},
        // Instants the zone carries out of the four-digit years, which FormatSendAfter would
        // write as a text refused here.
        {"Friday, 31 December 9999 23:59:59", "9999-12-31T23:59:59Z"},
        {"Saturday, 01 January 0000 00:00:00 GMT+0100", nullptr},
        {"Friday, 31 December 9999 23:30:00 GMT-0100", nullptr},
        {"0000-01-01T00:00:00+14:00", nullptr},
    };
    for (const Case& c : cases) {
        host::TimePoint got{};
        bool ok = host::ParseSendAfter(c.text, got);
        // Refused cases must leave the loop round here, because their null utc cannot be passed to
        // At.
        if (!c.utc) {
            EXPECT_FALSE(ok) << "'" << c.text << "' read as " << host::FormatIso8601(got);
            continue;
        }
        ASSERT_TRUE(ok) << c.text;
        EXPECT_EQ(got, At(c.utc)) << c.text << " read as " << host::FormatIso8601(got);
    }
}

TEST(SendAfter, WhatIsWrittenReadsBackToTheSecond) {
    host::TimePoint t = At("2026-01-01T00:00:00Z");
    for (int i = 0; i < 800; ++i) {
        // The step is 40033 seconds, which shares no factor with the 86400 of a day, so no time of
        // day repeats in the 800 rounds. Together they span about 370 days, through every month
        // and into January 2027.
        t += std::chrono::hours(11) + std::chrono::minutes(7) + std::chrono::seconds(13);
        host::TimePoint back{};
        ASSERT_TRUE(host::ParseSendAfter(host::FormatSendAfter(t), back)) << host::FormatIso8601(t);
        // Exact equality holds because start and step are whole seconds; the written text has no
        // fractions to carry.
        EXPECT_EQ(back, t);
    }
}

}  // namespace
