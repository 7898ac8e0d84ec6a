#pragma once
// How pressing the answer clock looks and sounds: calm above 15 seconds, amber from 15, red
// from 5 with a tick each second, and "time's up" at 0. GameUI feeds it every timer write and
// draws the state it names; the tick is the one sound it asks for.

#include <string_view>

class TimerTension {
 public:
    enum class State { Calm, Amber, Red, TimeUp };

    static constexpr int kAmberFrom = 15;
    static constexpr int kRedFrom = 5;

    // A timer write of `seconds` left; true when that second should tick.
    bool Update(int seconds);
    // A clock that does not count (unlimited time, a new question before its timer starts).
    void Reset();

    State Current() const { return state_; }
    static std::string_view Name(State state);
    // The layout's style for the ring in each state.
    static std::string_view RingStyle(State state);

 private:
    State state_ = State::Calm;
    int lastTicked_ = -1;
};
