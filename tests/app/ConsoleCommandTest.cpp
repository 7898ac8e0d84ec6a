// The automation console's lines read into commands: what each line means, and every line
// refused with the answer the console gives for it, before anything runs.

#include <gtest/gtest.h>

#include <string>

#include "app/ConsoleCommand.h"
#include "host/clock.h"

using Verb = ConsoleCommand::Verb;

namespace {

// One accepted line and what must be read from it. An empty target or text means that field must
// be left empty.
struct Read {
    const char* line;
    Verb verb;
    const char* target;
    const char* text;
};

class Lines : public ::testing::TestWithParam<Read> {};

// The parser's own error is printed when a line is refused, which shows why the case failed.
TEST_P(Lines, NameTheirCommandAndArguments) {
    const Read& r = GetParam();
    const ConsoleCommand c = ConsoleCommand::Parse(r.line);
    EXPECT_TRUE(c.Valid()) << c.error;
    EXPECT_EQ(c.verb, r.verb);
    EXPECT_EQ(c.target, r.target);
    EXPECT_EQ(c.text, r.text);
}

// Blank lines and lines starting with # are valid commands that do nothing, not errors. Most
// commands keep the whole rest of the line as their target, blanks included, as "Play Button"
// shows. Only "type" splits it again: "NameField Ann Lee" gives target NameField and text "Ann
// Lee", and without a text the line is still valid.
INSTANTIATE_TEST_SUITE_P(
    Console, Lines,
    ::testing::Values(Read{"", Verb::Skip, "", ""}, Read{" \t\r", Verb::Skip, "", ""},
                      Read{"# tap Play", Verb::Skip, "", ""},
                      // Blanks around the line and around the argument go; inside it they stay.
                      Read{"\t tap  Play Button \r", Verb::Tap, "Play Button", ""},
                      Read{"press MenuUI.Quit()", Verb::Press, "MenuUI.Quit()", ""},
                      Read{"call GameLogic.ChooseAnswer(2)", Verb::Call,
                           "GameLogic.ChooseAnswer(2)", ""},
                      Read{"type NameField Ann Lee", Verb::Type, "NameField", "Ann Lee"},
                      Read{"type NameField", Verb::Type, "NameField", ""},
                      Read{"ui", Verb::Ui, "", ""},
                      Read{"ui GameScreen", Verb::Ui, "GameScreen", ""},
                      Read{"state GameStats", Verb::State, "GameStats", ""},
                      Read{"pref sound", Verb::Pref, "sound", ""},
                      Read{"secure newHighscore", Verb::Secure, "newHighscore", ""},
                      Read{"shot out.png", Verb::Shot, "out.png", ""},
                      Read{"pause", Verb::Pause, "", ""}, Read{"resume", Verb::Resume, "", ""},
                      Read{"quit", Verb::Quit, "", ""}, Read{"back", Verb::Back, "", ""}));

// A row states both numbers, so a command that fills one must leave the other at zero.
struct Number {
    const char* line;
    Verb verb;
    double seconds;  // advance, wait
    long count;      // frames, log, shot
};

class Numbers : public ::testing::TestWithParam<Number> {};

// A refused line ends the test at once, since its numbers would mean nothing. Exact comparison of
// the seconds is sound because 0.25, 60 and 86400 have exact binary forms.
TEST_P(Numbers, AreReadAtTheirRangesEnds) {
    const Number& n = GetParam();
    const ConsoleCommand c = ConsoleCommand::Parse(n.line);
    ASSERT_TRUE(c.Valid()) << n.line << ": " << c.error;
    EXPECT_EQ(c.verb, n.verb);
    EXPECT_EQ(c.seconds, n.seconds);
    EXPECT_EQ(c.count, n.count);
}

// The rows sit on the limits: 0 and 86400 for advance, 60 for wait, 1000000 for frames and log.
// "frames 1e6" shows that a whole number may be written with an exponent, and a bare "log" that
// the count defaults to 20. For shot the top is 2147483647, the largest signed 32-bit value; one
// more is among the refusals below.
INSTANTIATE_TEST_SUITE_P(
    Console, Numbers,
    ::testing::Values(Number{"advance 0", Verb::Advance, 0, 0},
                      Number{"advance 0.25", Verb::Advance, 0.25, 0},
                      Number{"advance 86400", Verb::Advance, 86400, 0},
                      Number{"wait 60", Verb::Wait, 60, 0}, Number{"frames 0", Verb::Frames, 0, 0},
                      Number{"frames 1e6", Verb::Frames, 0, 1000000},
                      Number{"log", Verb::Log, 0, 20}, Number{"log 0", Verb::Log, 0, 0},
                      Number{"log 1000000", Verb::Log, 0, 1000000},
                      Number{"shot a.png 2147483647", Verb::Shot, 0, 2147483647}));

// A refused line and the exact answer expected for it.
struct Refusal {
    const char* line;
    const char* error;
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

// The text is compared whole, so rewording an answer in the parser means changing its row here.
// The line is printed on a mismatch because several rows share one answer.
TEST_P(Refusals, CarryTheConsolesAnswer) {
    const Refusal& r = GetParam();
    const ConsoleCommand c = ConsoleCommand::Parse(r.line);
    EXPECT_FALSE(c.Valid());
    EXPECT_EQ(c.error, r.error) << r.line;
}

// Advance and wait have two answers. Text that is no finite number, such as "1s", "nan" or
// "1e400", which overflows a double, is told that seconds are wanted; a real number outside the
// range, such as -1 or 60.01, is told the range. Frames, log and shot give one answer for both
// kinds. The rows go just past the accepted ends: 86400.5, 1000001 and 2147483648.
INSTANTIATE_TEST_SUITE_P(
    Console, Refusals,
    ::testing::Values(
        Refusal{"advance", "advance takes seconds"}, Refusal{"advance 1s", "advance takes seconds"},
        Refusal{"advance nan", "advance takes seconds"},
        Refusal{"advance inf", "advance takes seconds"},
        Refusal{"advance 1e400", "advance takes seconds"},
        Refusal{"advance -1", "advance takes 0 to 86400 seconds"},
        Refusal{"advance 86400.5", "advance takes 0 to 86400 seconds"},
        Refusal{"wait x", "wait takes seconds"},
        Refusal{"wait 60.01", "wait takes 0 to 60 seconds"},
        Refusal{"frames", "frames takes a whole number, 0 to 1000000"},
        Refusal{"frames 1.5", "frames takes a whole number, 0 to 1000000"},
        Refusal{"frames -1", "frames takes a whole number, 0 to 1000000"},
        Refusal{"frames 1000001", "frames takes a whole number, 0 to 1000000"},
        // Far past the integer's range: refused, not converted.
        Refusal{"frames 1e300", "frames takes a whole number, 0 to 1000000"},
        Refusal{"log ten", "log takes a whole number of lines, 0 to 1000000"},
        Refusal{"log 1000001", "log takes a whole number of lines, 0 to 1000000"},
        Refusal{"shot a.png 2147483648",
                "shot FILE.png [TOP_ROWS]: TOP_ROWS is a whole number of rows"},
        Refusal{"shot a.png 1.5", "shot FILE.png [TOP_ROWS]: TOP_ROWS is a whole number of rows"},
        Refusal{"net", "net up | net down"}, Refusal{"net sideways", "net up | net down"},
        Refusal{"time", "time set ISO8601 | time zone OFFSET"},
        Refusal{"time travel 2027", "time set ISO8601 | time zone OFFSET"},
        Refusal{"time set tomorrow", "time set takes an ISO 8601 time, e.g. 2027-01-02T07:00:00Z"},
        Refusal{"time zone +15:00", "time zone takes an offset of at most 14 hours, like +02:00"},
        Refusal{"jump 3", "unknown command \"jump\""},
        // Only a space ends the command's name.
        Refusal{"state\tGameStats", "unknown command \"state\tGameStats\""}));

// The instant is compared by formatting it back, which adds the milliseconds that the input left
// out. The two spellings of the zero offset must agree.
TEST(ConsoleTime, SetAndZoneCarryTheirParsedValues) {
    ConsoleCommand set = ConsoleCommand::Parse("time set 2027-01-02T07:00:00Z");
    ASSERT_TRUE(set.Valid()) << set.error;
    EXPECT_EQ(set.verb, Verb::TimeSet);
    EXPECT_EQ(host::FormatIso8601(set.utc), "2027-01-02T07:00:00.000Z");

    for (const char* utc : {"time zone UTC", "time zone Z"}) {
        ConsoleCommand zone = ConsoleCommand::Parse(utc);
        // Ends the test on a refused spelling, because an offset of 0 could also be an untouched
        // default.
        ASSERT_TRUE(zone.Valid()) << utc;
        EXPECT_EQ(zone.verb, Verb::TimeZone);
        EXPECT_EQ(zone.offsetMinutes, 0);
    }
    ConsoleCommand east = ConsoleCommand::Parse("time zone -05:30");
    ASSERT_TRUE(east.Valid()) << east.error;
    // The sign covers the minutes as well: -(5 * 60 + 30) is -330, where applying it to the hours
    // alone would give -270.
    EXPECT_EQ(east.offsetMinutes, -330);
}

// Validity is tested for "down" because a refused line could leave `on` false as well.
TEST(ConsoleNet, UpAndDown) {
    EXPECT_TRUE(ConsoleCommand::Parse("net up").on);
    ConsoleCommand down = ConsoleCommand::Parse("net down");
    EXPECT_TRUE(down.Valid());
    EXPECT_FALSE(down.on);
}

}  // namespace
