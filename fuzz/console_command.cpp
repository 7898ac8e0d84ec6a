// Automation console lines: every line reads as a command whose arguments are within their
// command's range, or as a refusal with its reason, and blanks around a line change nothing.
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/ConsoleCommand.h"
#include "host/clock.h"

namespace {

using Verb = ConsoleCommand::Verb;

// Equality covers the error text too, so two refusals match only with the same reason. NaN never
// equals itself, so two NaN values in seconds are matched explicitly; otherwise a line that yields
// NaN would differ from its own second parse.
bool Same(const ConsoleCommand& a, const ConsoleCommand& b) {
    return a.verb == b.verb && a.word == b.word && a.target == b.target && a.text == b.text &&
           (a.seconds == b.seconds || (std::isnan(a.seconds) && std::isnan(b.seconds))) &&
           a.count == b.count && a.on == b.on && a.utc == b.utc &&
           a.offsetMinutes == b.offsetMinutes && a.error == b.error;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The order matters: a skipped line has no word, so it leaves before the word check. The shape of
// word and target is then checked for refused commands as well, while the ranges below apply only
// to valid ones.
void Check(const ConsoleCommand& c) {
    if (c.verb == Verb::Skip) {
        if (!c.Valid() || !c.word.empty()) std::abort();
        return;
    }
    if (c.word.empty() || c.word.find(' ') != std::string::npos) std::abort();
    // The rest of the line is trimmed; a typed element's name ends at the first space only.
    if (!c.target.empty() && (c.target.front() == ' ' || c.target.front() == '\t')) std::abort();
    if (c.verb == Verb::Type ? c.target.find(' ') != std::string::npos
                             : !c.target.empty() && Blank(c.target.back()))
        std::abort();
    if (c.verb == Verb::Unknown || c.verb == Verb::Time) {
        if (c.Valid()) std::abort();
        return;
    }
    if (!c.Valid()) return;
    switch (c.verb) {
        case Verb::Advance:
            // Written as a negated range so that NaN aborts too: every comparison with NaN is
            // false, whereas "seconds < 0 || seconds > max" would let it through.
            if (!(c.seconds >= 0 && c.seconds <= ConsoleCommand::kMaxAdvanceSeconds)) std::abort();
            break;
        case Verb::Wait:
            if (!(c.seconds >= 0 && c.seconds <= ConsoleCommand::kMaxWaitSeconds)) std::abort();
            break;
        case Verb::Frames:
            if (c.count < 0 || c.count > ConsoleCommand::kMaxFrames) std::abort();
            break;
        case Verb::Log:
            if (c.count < 0 || c.count > ConsoleCommand::kMaxLogLines) std::abort();
            break;
        case Verb::Shot:
            if (c.count < 0 || c.count > INT_MAX) std::abort();
            break;
        case Verb::TimeSet: {
            host::TimePoint back{};
            if (!host::ParseIso8601(host::FormatIso8601(c.utc).c_str(), back) || back != c.utc)
                std::abort();
            break;
        }
        case Verb::TimeZone:
            // The bound is 14 * 60 + 59 = 899 minutes either way, so +14:59 passes and +15:00,
            // which is 900, aborts.
            if (c.offsetMinutes < -(14 * 60 + 59) || c.offsetMinutes > 14 * 60 + 59) std::abort();
            break;
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    const ConsoleCommand c = ConsoleCommand::Parse(line);
    Check(c);
    // The padding uses each character that Blank accepts. Refusals are compared as well, so an
    // error text must not depend on the surrounding blanks.
    if (!Same(c, ConsoleCommand::Parse(" \t" + line + " \r"))) std::abort();
    return 0;
}
