/*
 * Checks the reading of ISO 8601 times and UTC offsets against tables of texts, each paired with
 * its expected result or a refusal. A time that is read is written out again and compared in UTC,
 * so the offset, the date arithmetic and the format are tested together. Refused texts must also
 * leave the caller's variable unchanged, which both tests check with a preset value.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/clock.h"

namespace {

// Every field is range-checked before it takes part in arithmetic: a number too large for its
// field is a bad text, never an overflow (the sanitizer build stops on one).
TEST(IsoTime, ReadsWellFormedTimesAndRefusesEveryFieldOutOfRange) {
    struct Case {
        const char* text;
        const char* utc;  // nullptr: refused
    };
    // An offset is subtracted to reach UTC: 08:00 at +01:00 is 07:00, and so is 01:30 at -05:30. A
    // text without a zone counts as UTC. A nine-digit fraction is read and dropped, while ten
    // digits are refused. Some refused numbers would wrap into valid ones in 32 bits: 4294967303
    // is 2^32 + 7 and would pass for hour 7. The four-digit year limit applies after the zone is
    // taken off.
    const Case cases[] = {
        {"2027-01-02T06:59:59Z", "2027-01-02T06:59:59.000Z"},
        {"2027-01-02T08:00:00+01:00", "2027-01-02T07:00:00.000Z"},
        {"2027-01-02T01:30:00-05:30", "2027-01-02T07:00:00.000Z"},
        {"2027-01-02T09:00:00+0200", "2027-01-02T07:00:00.000Z"},
        {"2027-01-02T09:00:00+2", "2027-01-02T07:00:00.000Z"},
        {"2027-01-02T07:00:00.123456789Z", "2027-01-02T07:00:00.000Z"},
        {"2027-01-02T07:00Z", "2027-01-02T07:00:00.000Z"},
        {"2027-01-02T07:00:00", "2027-01-02T07:00:00.000Z"},
        {"2027-01-02", "2027-01-02T00:00:00.000Z"},
        {"2028-02-29T00:00:00Z", "2028-02-29T00:00:00.000Z"},
        {"2027-01-02T23:59:60Z", "2027-01-03T00:00:00.000Z"},
        {"2027-01-02T00:00:00+14:00", "2027-01-01T10:00:00.000Z"},
        {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00.000Z"},
        {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59.000Z"},
        {"0000-01-01T14:00:00+14:00", "0000-01-01T00:00:00.000Z"},
        {"9999-12-31T09:59:00-14:00", "9999-12-31T23:59:00.000Z"},

        {"", nullptr},
        {"yesterday", nullptr},
        {"2027-13-02T00:00:00Z", nullptr},
        {"2027-00-02T00:00:00Z", nullptr},
        {"2027-01-00T00:00:00Z", nullptr},
        {"2027-01-32T00:00:00Z", nullptr},
        {"2027-02-29T00:00:00Z", nullptr},
        {"2027-04-31T00:00:00Z", nullptr},
        {"2027-01-02T24:00:00Z", nullptr},
        {"2027-01-02T07:60:00Z", nullptr},
        {"2027-01-02T07:00:61Z", nullptr},
        {"2027-01-02T-1:00:00Z", nullptr},
        {"2027-01-02T07:00:00+99999999:00", nullptr},
        {"2027-01-02T07:00:00-2147483648:00", nullptr},
        {"2027-01-02T07:00:00+2147483647:2147483647", nullptr},
        {"2027-01-02T07:00:00+15:00", nullptr},
        {"2027-01-02T07:00:00+02:60", nullptr},
        {"2027-01-02T07:00:00+02:", nullptr},
        {"2027-01-02T07:00:00+", nullptr},
        {"2027-01-02T07:00:00+02:00junk", nullptr},
        {"2027-01-02T07:00:00Zjunk", nullptr},
        {"2027-01-02T07:00:00.Z", nullptr},
        {"2027-01-02T07:00:00.1234567890Z", nullptr},
        {"2027-01-02T07:00:00.99999999999999999999Z", nullptr},
        {"2027-01-02T99999999999:00:00Z", nullptr},
        {"2027-01-02T4294967303:00:00Z", nullptr},
        {"2027-01-4294967298T00:00:00Z", nullptr},
        {"2027-4294967297-02T00:00:00Z", nullptr},
        {"99999-01-02T00:00:00Z", nullptr},
        {"2147483648-01-02T00:00:00Z", nullptr},
        {"-2147483648-01-02T00:00:00Z", nullptr},
        {"+2027-01-02T00:00:00Z", nullptr},
        {"2027-01-02T", nullptr},
        {"2027-01-02T07", nullptr},
        {"2027-01-02 07:00:00", nullptr},
        // Instants a zone or a leap second carries out of the four-digit years, which
        // FormatIso8601 would write as a text refused here.
        {"0000-01-01T00:00:00+14:00", nullptr},
        {"0000-01-01T00:00:00+00:01", nullptr},
        {"9999-12-31T23:59:59-00:01", nullptr},
        {"9999-12-31T23:59:60Z", nullptr},
    };
    for (const Case& c : cases) {
        host::TimePoint got{};
        const bool ok = host::ParseIso8601(c.text, got);
        if (!c.utc) {
            EXPECT_FALSE(ok) << "'" << c.text << "' read as " << host::FormatIso8601(got);
            continue;
        }
        ASSERT_TRUE(ok) << c.text;
        EXPECT_EQ(host::FormatIso8601(got), c.utc) << c.text;
    }
    // The date and clock time in the text below are good and only the offset is bad, so a reader
    // that stored its result before checking the offset would be caught. 42 differs from the
    // epoch, so a reset to zero would show too.
    host::TimePoint untouched = host::TimePoint(std::chrono::milliseconds(42));
    EXPECT_FALSE(host::ParseIso8601("2027-01-02T07:00:00+99999999:00", untouched));
    EXPECT_EQ(untouched.time_since_epoch().count(), 42) << "a refusal leaves the time as it was";
    EXPECT_FALSE(host::ParseIso8601(nullptr, untouched));
}

TEST(IsoTime, OffsetsAreReadWholeAndWithinFourteenHours) {
    struct Case {
        const char* text;
        bool ok;
        int minutes;
    };
    // Minutes are signed, positive to the east: "-05:30" gives -(5 * 60 + 30) = -330. The bound is
    // on the hour field, so "-14:59" (-899) is read while "+15:00" is refused. Minutes need two
    // digits, and an empty text is refused here although a time may leave its zone out.
    const Case cases[] = {
        {"+02:00", true, 120},      {"-05:30", true, -330},
        {"+2", true, 120},          {"-0700", true, -420},
        {"+14:00", true, 840},      {"-14:59", true, -899},
        {"+00:00", true, 0},        {"", false, 0},
        {"02:00", false, 0},        {"+", false, 0},
        {"+15:00", false, 0},       {"+02:60", false, 0},
        {"+2:5", false, 0},         {"+123", false, 0},
        {"+99999999:00", false, 0}, {"-2147483648:00", false, 0},
        {"+2147483647", false, 0},  {"+02:00:00", false, 0},
        {"+02:00 ", false, 0},      {"++02:00", false, 0},
        {"+-2", false, 0},
    };
    for (const Case& c : cases) {
        // No accepted case gives 7, so finding it afterwards shows that a refusal wrote nothing.
        int minutes = 7;
        EXPECT_EQ(host::ParseUtcOffset(c.text, minutes), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(minutes, c.ok ? c.minutes : 7) << "'" << c.text << "'";
    }
}

}  // namespace
