#pragma once
// One line of the automation console read into a command and its checked arguments, before
// anything runs: numbers are finite and within their command's range, times and zones are
// parsed. A line that does not make a command carries the error the console answers with.

#include <string>
#include <string_view>

#include "host/clock.h"

class ConsoleCommand {
 public:
    enum class Verb {
        Skip,  // a blank line or a # comment: no answer
        Unknown,
        Tap,
        Press,
        Back,  // the host's back event, as Escape or a phone's back key gives it
        Call,
        Type,
        Advance,
        Wait,
        Frames,
        TimeSet,
        TimeZone,
        Time,  // neither "time set" nor "time zone"; always carries an error
        Pause,
        Resume,
        Net,
        Ui,
        State,
        Pref,
        Secure,
        Log,
        Shot,
        Quit,
    };

    static constexpr double kMaxAdvanceSeconds = 86400;
    static constexpr double kMaxWaitSeconds = 60;
    static constexpr long kMaxFrames = 1000000;
    static constexpr long kMaxLogLines = 1000000;

    static ConsoleCommand Parse(std::string_view line);

    bool Valid() const { return error.empty(); }

    Verb verb = Verb::Skip;
    std::string word;    // the command as typed
    std::string target;  // the element, action, component, key, root or file named
    std::string text;    // type: the text to type
    double seconds = 0;  // advance, wait
    long count = 0;      // frames; log lines (20 when not given); shot rows (0: all)
    bool on = false;     // net: up
    host::TimePoint utc{};
    int offsetMinutes = 0;
    std::string error;  // why the line is refused; empty when it is a command
};
