/*
 * Turns the seconds left into one of four states and decides when a tick is due. The limits are
 * inclusive: 16 is calm, 15 amber, 5 red and 0 time's up.
 */
#include "game/TimerTension.h"

bool TimerTension::Update(int seconds) {
    if (seconds <= 0)
        state_ = State::TimeUp;
    else if (seconds <= kRedFrom)
        state_ = State::Red;
    else if (seconds <= kAmberFrom)
        state_ = State::Amber;
    else
        state_ = State::Calm;
    // The timer is rewritten when the tutorial closes or a duel resends it: one tick a second.
    const bool tick = state_ == State::Red && seconds != lastTicked_;
    // Writes of 5, 5 and 4 return true, false and true.
    if (tick) lastTicked_ = seconds;
    return tick;
}

void TimerTension::Reset() {
    state_ = State::Calm;
    // Red seconds are 1 to 5, so -1 matches none of them and the next red second ticks.
    lastTicked_ = -1;
}

std::string_view TimerTension::Name(State state) {
    switch (state) {
        case State::Calm:
            return "calm";
        case State::Amber:
            return "amber";
        case State::Red:
            return "red";
        case State::TimeUp:
            return "timeUp";
    }
    return "calm";
}

std::string_view TimerTension::RingStyle(State state) {
    switch (state) {
        case State::Calm:
            return "gameTimerCalm";
        case State::Amber:
            return "gameTimerAmber";
        case State::Red:
        // Time's up has no style of its own and keeps the red ring.
        case State::TimeUp:
            return "gameTimerRed";
    }
    return "gameTimerCalm";
}
