/*
 * Splits one console line into a verb and its checked arguments without touching the engine. Parse
 * takes the first word, tries the table of plain commands, then one branch for each remaining
 * command or pair. A refused line keeps the verb it was given and gains an error, so the caller
 * can still tell a malformed time command from an unknown word. Callers must ask Valid() before
 * they use the arguments.
 */
#include "app/ConsoleCommand.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace {

std::string Trim(std::string_view s) {
    // std::getline leaves the carriage return of a CRLF line in place, so it is cut here with the
    // trailing blanks.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t'))
        s.remove_suffix(1);
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return std::string(s.substr(i));
}

bool ParseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The whole text must be used up: "5s" stops at the s and is refused. strtod also reads "inf"
    // and "nan", which the finite test turns away.
    return !s.empty() && end && *end == 0 && std::isfinite(out);
}

// A whole number within 0..max, checked before it is converted: a double beyond the integer's
// range has no integer value.
bool ParseCount(const std::string& s, long max, long& out) {
    double n = 0;
    // "2.5" differs from its floor 2 and is refused, while "1e3" passes as 1000. On refusal the
    // caller's value is left as it was.
    if (!ParseNumber(s, n) || n != std::floor(n) || n < 0 || n > static_cast<double>(max))
        return false;
    out = static_cast<long>(n);
    return true;
}

struct Named {
    std::string_view word;
    ConsoleCommand::Verb verb;
};

// The commands whose argument is the rest of the line as it is.
constexpr Named kPlain[] = {
    {"tap", ConsoleCommand::Verb::Tap},       {"press", ConsoleCommand::Verb::Press},
    {"call", ConsoleCommand::Verb::Call},     {"ui", ConsoleCommand::Verb::Ui},
    {"state", ConsoleCommand::Verb::State},   {"pref", ConsoleCommand::Verb::Pref},
    {"secure", ConsoleCommand::Verb::Secure},
};

ConsoleCommand Refused(ConsoleCommand c, std::string why) {
    c.error = std::move(why);
    return c;
}

ConsoleCommand ParseTime(ConsoleCommand c, const std::string& args) {
    std::istringstream in(args);
    std::string what, value;
    in >> what >> value;
    if (what == "set") {
        // The verb is set before the value is checked, so a refused line still reaches the
        // console's time handling.
        c.verb = ConsoleCommand::Verb::TimeSet;
        if (!host::ParseIso8601(value.c_str(), c.utc))
            return Refused(c, "time set takes an ISO 8601 time, e.g. 2027-01-02T07:00:00Z");
        return c;
    }
    if (what == "zone") {
        // +02:00, -05:30, +2, UTC
        c.verb = ConsoleCommand::Verb::TimeZone;
        // UTC and Z skip the parser and keep the default offset of 0.
        if (value != "UTC" && value != "Z" && !host::ParseUtcOffset(value, c.offsetMinutes))
            return Refused(c, "time zone takes an offset of at most 14 hours, like +02:00");
        return c;
    }
    c.verb = ConsoleCommand::Verb::Time;
    return Refused(c, "time set ISO8601 | time zone OFFSET");
}

}  // namespace

ConsoleCommand ConsoleCommand::Parse(std::string_view rawLine) {
    ConsoleCommand c;
    const std::string line = Trim(rawLine);
    if (line.empty() || line[0] == '#') return c;
    const size_t sp = line.find(' ');
    // Without a space, sp is npos and the whole line is the word.
    c.word = line.substr(0, sp);
    const std::string rest = sp == std::string::npos ? "" : Trim(line.substr(sp + 1));

    for (const Named& n : kPlain) {
        if (c.word == n.word) {
            c.verb = n.verb;
            // Inner spaces are kept, so "tap Play Button" names the element "Play Button". An
            // empty argument is accepted too; "ui" uses it for the whole scene.
            c.target = rest;
            return c;
        }
    }
    if (c.word == "type") {
        c.verb = Verb::Type;
        // The element name ends at the first space and the rest is the text: "type Field hello
        // world" types "hello world" into Field.
        const size_t s = rest.find(' ');
        c.target = rest.substr(0, s);
        if (s != std::string::npos) c.text = rest.substr(s + 1);
        return c;
    }
    if (c.word == "advance" || c.word == "wait") {
        const bool advance = c.word == "advance";
        c.verb = advance ? Verb::Advance : Verb::Wait;
        if (!ParseNumber(rest, c.seconds)) return Refused(c, c.word + " takes seconds");
        const double max = advance ? kMaxAdvanceSeconds : kMaxWaitSeconds;
        if (c.seconds < 0 || c.seconds > max)
            return Refused(c, c.word + " takes 0 to " + (advance ? "86400" : "60") + " seconds");
        return c;
    }
    if (c.word == "frames") {
        c.verb = Verb::Frames;
        if (!ParseCount(rest, kMaxFrames, c.count))
            return Refused(c, "frames takes a whole number, 0 to 1000000");
        return c;
    }
    if (c.word == "time") return ParseTime(c, rest);
    if (c.word == "pause" || c.word == "resume") {
        c.verb = c.word == "pause" ? Verb::Pause : Verb::Resume;
        return c;
    }
    if (c.word == "net") {
        c.verb = Verb::Net;
        if (rest != "up" && rest != "down") return Refused(c, "net up | net down");
        c.on = rest == "up";
        return c;
    }
    if (c.word == "log") {
        c.verb = Verb::Log;
        c.count = 20;
        if (!rest.empty() && !ParseCount(rest, kMaxLogLines, c.count))
            return Refused(c, "log takes a whole number of lines, 0 to 1000000");
        return c;
    }
    if (c.word == "shot") {
        c.verb = Verb::Shot;
        // Reading by words means a file name cannot hold a space: "shot my file.png" takes
        // "file.png" as the row count and is refused.
        std::istringstream in(rest);
        std::string rowsText;
        in >> c.target >> rowsText;
        // With no rows given, count stays 0. The limit is int's because the console passes the
        // rows on as an int.
        if (!rowsText.empty() && !ParseCount(rowsText, std::numeric_limits<int>::max(), c.count))
            return Refused(c, "shot FILE.png [TOP_ROWS]: TOP_ROWS is a whole number of rows");
        return c;
    }
    if (c.word == "quit") {
        c.verb = Verb::Quit;
        return c;
    }
    if (c.word == "back") {
        c.verb = Verb::Back;
        return c;
    }
    c.verb = Verb::Unknown;
    return Refused(c, "unknown command \"" + c.word + "\"");
}
