#pragma once
// The automation console: one command a line in, one JSON line out. End-to-end tests,
// content checks and store screenshots drive the real game through it, as a player's taps
// would.

#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "app/ConsoleCommand.h"
#include "host/host.h"

namespace host {
class VirtualClock;
class Element;
}  // namespace host

class AutomationConsole {
 public:
    // `virtualClock` is null when the game runs on the system clock. `setOnline` switches
    // the ping and reachability layers (net up / net down).
    AutomationConsole(host::Host& host, host::VirtualClock* virtualClock,
                      std::function<void(bool)> setOnline);

    // Runs one command; returns the answer object. Sets Finished() after "quit".
    nlohmann::json Execute(const std::string& line);
    // Reads commands until "quit" or the end of the input, answering each on `out`.
    void Run(std::istream& in, std::ostream& out);
    bool Finished() const { return finished_; }

    static nlohmann::json DescribeTree(const host::Element& e);

 private:
    nlohmann::json Advance(double seconds);
    nlohmann::json Frames(long count);
    // Frames for `seconds` of real time, whatever the clock: for work done outside the
    // game's frames (a voice engine starting on its own thread). It runs the frame loop
    // as a window does, drawing what changed and sleeping while nothing does, and says how
    // many frames drew.
    nlohmann::json Wait(double seconds);
    // The sleeping frame loop for `seconds` of real time; the number of frames run.
    long RunLoop(double seconds);
    // Draws the frame where a window shows it.
    void ShowInWindow();
    nlohmann::json Press(const std::string& action);
    nlohmann::json Type(const std::string& element, const std::string& text);
    nlohmann::json Ui(const std::string& root);
    nlohmann::json State(const std::string& component);
    nlohmann::json Pref(const std::string& key, bool secure);
    nlohmann::json Shot(const std::string& path, int topRows);
    nlohmann::json Time(const ConsoleCommand& command);

    host::Host& host_;
    host::VirtualClock* virtualClock_;
    std::function<void(bool)> setOnline_;
    bool finished_ = false;
    long lastRunDrawn_ = 0;
};
