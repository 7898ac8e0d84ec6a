/*
 * Checks how amounts of money are written and which amounts the prize ladders give. The formatter
 * is compared with literal texts for each listed edition, and its parser with good and bad input;
 * the ladder is compared with a table that holds its long and short form side by side. Expected
 * texts that need a no-break group separator pass through Nb first, so the comparison is byte for
 * byte. When no code is passed the formatter follows Localisation::_instance, and its warnings are
 * read back from the shared recent log, so a test that depends on either sets it up itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/log.h"
#include "localisation/Localisation.h"
#include "money/MoneyFormatter.h"
#include "money/MoneyLadder.h"

namespace {

// Expected texts are written with '_' where a no-break space (U+00A0) goes, so that the
// ordinary spaces before symbols and the no-break group separators stay visibly apart.
std::string Nb(std::string_view text) {
    // Going byte by byte leaves the UTF-8 currency signs whole, because the ASCII '_' can't occur
    // inside a multi-byte character. "1_000 zł" gets one two-byte separator and keeps its ordinary
    // space.
    std::string out;
    for (char c : text) {
        if (c == '_')
            out += "\xC2\xA0";
        else
            out += c;
    }
    return out;
}

// The amounts are picked for their grouping: 500 has no separator, 1000 is the smallest with one,
// and the largest total has six.
struct EditionCase {
    const char* code;
    const char* zero;
    const char* fiveHundred;
    const char* thousand;
    const char* topPrize;  // 3,000,000
    const char* maxTotal;  // 9,223,372,036,854,775,807
};

// A symbol alone doesn't settle the format: CO shares "$" with EN but groups with dots, and the
// euro stands after a space (DE), directly after the digits (GR) or in front (IT).
const EditionCase kEditions[] = {
    {"EN", "$0", "$500", "$1,000", "$3,000,000", "$9,223,372,036,854,775,807"},
    {"GB", "£0", "£500", "£1,000", "£3,000,000", "£9,223,372,036,854,775,807"},
    {"DE", "0 €", "500 €", "1.000 €", "3.000.000 €", "9.223.372.036.854.775.807 €"},
    {"ES", "0 €", "500 €", "1.000 €", "3.000.000 €", "9.223.372.036.854.775.807 €"},
    {"CO", "$0", "$500", "$1.000", "$3.000.000", "$9.223.372.036.854.775.807"},
    {"FR", "0 €", "500 €", "1_000 €", "3_000_000 €", "9_223_372_036_854_775_807 €"},
    {"GR", "0€", "500€", "1.000€", "3.000.000€", "9.223.372.036.854.775.807€"},
    {"IT", "€ 0", "€ 500", "€ 1.000", "€ 3.000.000", "€ 9.223.372.036.854.775.807"},
    {"PR", "0 €", "500 €", "1.000 €", "3.000.000 €", "9.223.372.036.854.775.807 €"},
    {"BR", "R$ 0", "R$ 500", "R$ 1.000", "R$ 3.000.000", "R$ 9.223.372.036.854.775.807"},
    {"NL", "€ 0", "€ 500", "€ 1.000", "€ 3.000.000", "€ 9.223.372.036.854.775.807"},
    {"PL", "0 zł", "500 zł", "1_000 zł", "3_000_000 zł", "9_223_372_036_854_775_807 zł"},
    {"RO", "0 lei", "500 lei", "1.000 lei", "3.000.000 lei", "9.223.372.036.854.775.807 lei"},
    {"HU", "0 Ft", "500 Ft", "1_000 Ft", "3_000_000 Ft", "9_223_372_036_854_775_807 Ft"},
    {"RU", "0р.", "500р.", "1_000р.", "3_000_000р.", "9_223_372_036_854_775_807р."},
    {"TRI", "0 TL", "500 TL", "1.000 TL", "3.000.000 TL", "9.223.372.036.854.775.807 TL"},
    {"VIE", "0 đ", "500 đ", "1.000 đ", "3.000.000 đ", "9.223.372.036.854.775.807 đ"},
    {"CZ", "0 Kč", "500 Kč", "1_000 Kč", "3_000_000 Kč", "9_223_372_036_854_775_807 Kč"},
};

TEST(MoneyFormatterTest, EveryEditionWritesItsOwnFormat) {
    // Pins the number of rows, so that an edition dropped from the table fails here instead of
    // quietly going untested. Adding an edition means changing this count too.
    ASSERT_EQ(std::size(kEditions), 18u);
    for (const auto& e : kEditions) {
        SCOPED_TRACE(e.code);
        EXPECT_TRUE(MoneyFormatter::IsKnownCode(e.code));
        EXPECT_EQ(MoneyFormatter::GetMoneyString(0, e.code), Nb(e.zero));
        EXPECT_EQ(MoneyFormatter::GetMoneyString(500, e.code), Nb(e.fiveHundred));
        EXPECT_EQ(MoneyFormatter::GetMoneyString(1000, e.code), Nb(e.thousand));
        EXPECT_EQ(MoneyFormatter::GetMoneyString(3000000, e.code), Nb(e.topPrize));
        EXPECT_EQ(MoneyFormatter::GetMoneyString(INT64_MAX, e.code), Nb(e.maxTotal));
        // Stored totals go through the text form and must come out identical.
        EXPECT_EQ(MoneyFormatter::GetMoneyStringFromString("0", e.code), Nb(e.zero));
        EXPECT_EQ(MoneyFormatter::GetMoneyStringFromString("3000000", e.code), Nb(e.topPrize));
        // This is INT64_MAX as text, the largest total that parses; one more is among the bad
        // totals further down.
        EXPECT_EQ(MoneyFormatter::GetMoneyStringFromString("9223372036854775807", e.code),
                  Nb(e.maxTotal));
    }
}

TEST(MoneyFormatterTest, GroupsFallOnEveryThirdDigitFromTheRight) {
    struct Case {
        int64_t amount;
        const char* en;
        const char* pl;
    };
    // The leading group takes one, two and three digits in turn: 1500 gives "1,500", 10000 gives
    // "10,000" and 125000 gives "125,000" with no separator in front. 999 is the last amount
    // without one.
    const Case cases[] = {
        {1, "$1", "1 zł"},
        {999, "$999", "999 zł"},
        {1500, "$1,500", "1_500 zł"},
        {10000, "$10,000", "10_000 zł"},
        {125000, "$125,000", "125_000 zł"},
        {1500000, "$1,500,000", "1_500_000 zł"},
        {1000000000, "$1,000,000,000", "1_000_000_000 zł"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(MoneyFormatter::GetMoneyString(c.amount, "EN"), c.en);
        EXPECT_EQ(MoneyFormatter::GetMoneyString(c.amount, "PL"), Nb(c.pl));
    }
}

TEST(MoneyFormatterTest, FollowsTheRunningEdition) {
    // The global pointer is put back on the last line. The checks between are EXPECTs, which carry
    // on after a failure; an ASSERT would return early and leave the pointer aimed at a destroyed
    // local object.
    Localisation* saved = Localisation::_instance;
    Localisation localisation;
    Localisation::_instance = &localisation;
    localisation.curLang = "RU";
    EXPECT_EQ(MoneyFormatter::GetMoneyStringFromString("0"), "0р.");
    EXPECT_EQ(MoneyFormatter::GetMoneyString(1500000), Nb("1_500_000р."));
    // Changing the field is enough, as the edition is looked up at the call and not kept from the
    // one before.
    localisation.curLang = "DE";
    EXPECT_EQ(MoneyFormatter::GetMoneyString(500), "500 €");
    Localisation::_instance = saved;
}

TEST(MoneyFormatterTest, UnknownEditionIsWrittenAsEnglishAndLoggedOnce) {
    host::Log::ClearRecent();
    EXPECT_FALSE(MoneyFormatter::IsKnownCode("XX"));
    EXPECT_EQ(MoneyFormatter::GetMoneyString(1000, "XX"), "$1,000");
    EXPECT_EQ(MoneyFormatter::GetMoneyString(2000, "XX"), "$2,000");
    EXPECT_EQ(MoneyFormatter::GetMoneyString(1000, "ru"), "$1,000");  // codes are upper case
    // The code is matched with its quotes, so a line about "ru" isn't counted. IsKnownCode and two
    // formatting calls have named XX by now, and together they may leave only one line.
    int lines = 0;
    for (const auto& line : host::Log::Recent(100))
        if (line.find("[MoneyFormatter]") != std::string::npos &&
            line.find("\"XX\"") != std::string::npos)
            ++lines;
    EXPECT_EQ(lines, 1);
}

TEST(MoneyFormatterTest, BadTotalShowsZeroAndIsLogged) {
    // A text is refused as a whole, never read up to its first bad character: "12a" shows 0, not
    // 12. Spaces, a plus sign, a decimal point and group separators are refused too, and so is a
    // number one above INT64_MAX.
    const char* bad[] = {
        "",    "abc",   "12a", "9223372036854775808", "99999999999999999999999", " 5", "5 ", "+5",
        "1.5", "1,000", "--1", "\xEF\xBC\x91",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Cleared for each text, otherwise the line logged for the previous one would satisfy the
        // checks below.
        host::Log::ClearRecent();
        EXPECT_EQ(MoneyFormatter::GetMoneyStringFromString(text, "DE"), "0 €");
        EXPECT_TRUE(host::Log::Contains("[MoneyFormatter]"));
        EXPECT_TRUE(host::Log::Contains("shown as 0"));
    }
    // A very long corrupt text is cut short in the log.
    host::Log::ClearRecent();
    EXPECT_EQ(MoneyFormatter::GetMoneyStringFromString(std::string(5000, 'x'), "EN"), "$0");
    auto lines = host::Log::Recent(1);
    // Fatal on purpose, since the next line reads the first element.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LT(lines[0].size(), 200u);
}

TEST(MoneyFormatterTest, ParseAmountIsChecked) {
    // Starts at a value other than 0, so that reading "0" proves the result was written.
    int64_t v = 42;
    EXPECT_TRUE(MoneyFormatter::ParseAmount("0", v));
    EXPECT_EQ(v, 0);
    // Leading zeros are accepted and the text stays decimal: read as octal, 0025 would be 21.
    EXPECT_TRUE(MoneyFormatter::ParseAmount("0025", v));
    EXPECT_EQ(v, 25);
    // The digits without their sign are one too large for int64_t, so the parser has to take the
    // minus into account before it judges the range.
    EXPECT_TRUE(MoneyFormatter::ParseAmount("-9223372036854775808", v));
    EXPECT_EQ(v, INT64_MIN);
    v = 7;
    EXPECT_FALSE(MoneyFormatter::ParseAmount("9223372036854775808", v));
    EXPECT_FALSE(MoneyFormatter::ParseAmount("", v));
    EXPECT_FALSE(MoneyFormatter::ParseAmount("-", v));
    EXPECT_EQ(v, 7);  // untouched on failure
}

TEST(MoneyFormatterTest, NegativeAmountKeepsItsSignAheadOfTheSymbol) {
    // Negative amounts do not occur in play; the point is a readable text and no overflow
    // on the most negative value.
    EXPECT_EQ(MoneyFormatter::GetMoneyString(-1500, "EN"), "-$1,500");
    // With the symbol behind the number, the sign stands directly before the digits.
    EXPECT_EQ(MoneyFormatter::GetMoneyString(-1500, "RU"), Nb("-1_500р."));
    EXPECT_EQ(MoneyFormatter::GetMoneyStringFromString("-9223372036854775808", "DE"),
              "-9.223.372.036.854.775.808 €");
}

// For a rung k, the money is the prize of that rung and the safe amount is what stays after k
// rungs are passed. The long fields belong to the flag false, the short ones to true.
struct RungCase {
    int k;
    int32_t longMoney, shortMoney;
    int32_t longSafe, shortSafe;
    bool longHaven, shortHaven;
};

// Havens are rungs 5, 10 and 15 on the long ladder and 2, 7 and 12 on the short one. A safe amount
// holds until the next haven, so long rungs 5 to 9 all keep 5000. Outside the ladder the two
// functions differ: below rung 1 both give 0, while above 15 the prize is 0 and the safe amount
// stays at the last haven's.
const RungCase kRungs[] = {
    {-1, 0, 0, 0, 0, false, false},
    {0, 0, 0, 0, 0, false, false},
    {1, 500, 500, 0, 0, false, false},
    {2, 1000, 1000, 0, 1000, false, true},
    {3, 2000, 2000, 0, 1000, false, false},
    {4, 3000, 5000, 0, 1000, false, false},
    {5, 5000, 10000, 5000, 1000, true, false},
    {6, 10000, 20000, 5000, 1000, false, false},
    {7, 15000, 40000, 5000, 40000, false, true},
    {8, 25000, 75000, 5000, 40000, false, false},
    {9, 50000, 125000, 5000, 40000, false, false},
    {10, 100000, 250000, 100000, 40000, true, false},
    {11, 200000, 500000, 100000, 40000, false, false},
    {12, 400000, 1000000, 100000, 1000000, false, true},
    {13, 800000, 800000, 100000, 1000000, false, false},
    {14, 1500000, 1500000, 100000, 1000000, false, false},
    {15, 3000000, 3000000, 3000000, 1000000, true, false},
    {16, 0, 0, 3000000, 1000000, false, false},
    {100, 0, 0, 3000000, 1000000, false, false},
};

TEST(MoneyLadderTest, EveryRungOfBothLadders) {
    for (const auto& r : kRungs) {
        SCOPED_TRACE(r.k);
        EXPECT_EQ(MoneyLadder::GetMoneyForQuestion(r.k, false), r.longMoney);
        EXPECT_EQ(MoneyLadder::GetMoneyForQuestion(r.k, true), r.shortMoney);
        EXPECT_EQ(MoneyLadder::GetSafeMoneyForQuestion(r.k, false), r.longSafe);
        EXPECT_EQ(MoneyLadder::GetSafeMoneyForQuestion(r.k, true), r.shortSafe);
        EXPECT_EQ(MoneyLadder::IsSafeHaven(r.k, false), r.longHaven);
        EXPECT_EQ(MoneyLadder::IsSafeHaven(r.k, true), r.shortHaven);
    }
}

TEST(MoneyLadderTest, LostGamePaysTheHavenPassedBefore) {
    // A wrong answer on rung k pays the safe amount of the k - 1 rungs passed.
    EXPECT_EQ(MoneyLadder::GetSafeMoneyForQuestion(5 - 1, false), 0);
    // Rung 5 counts only once it is answered: losing on it pays 0, losing on rung 6 pays its 5000.
    EXPECT_EQ(MoneyLadder::GetSafeMoneyForQuestion(6 - 1, false), 5000);
    EXPECT_EQ(MoneyLadder::GetSafeMoneyForQuestion(12 - 1, true), 40000);
    // No rung is subtracted here: question 12 itself was answered, so its own haven pays, where
    // losing on it pays the 40000 of rung 7.
    EXPECT_EQ(MoneyLadder::GetSafeMoneyForQuestion(12, true), 1000000);
}

}  // namespace
