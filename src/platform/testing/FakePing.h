#pragma once
// A ping for tests. Connected (the default) and not forced offline, a ping is answered on the next
// Poll() with the scripted round-trip time; not connected, it is never answered and keeps time -1,
// as a ping into a dead network. Outcomes queued with Queue() are used first, one per ping, so a
// test can play "3500 ms, then no answer" exactly. Pings still in flight can be finished by hand.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "host/ping.h"

namespace testing {

class FakePing : public host::Ping {
 public:
    struct Outcome {
        enum class Kind { Answered, Failed, Unanswered };
        Kind kind = Kind::Answered;
        int ms = 0;

        static Outcome Answered(int ms) { return {Kind::Answered, ms}; }
        // Finishes with no time (-1), as a timed-out ping.
        static Outcome Failed() { return {Kind::Failed, -1}; }
        // Never finishes.
        static Outcome Unanswered() { return {Kind::Unanswered, -1}; }
    };

    host::PingPtr Send(std::string_view ipv4Address) override;
    void Poll() override;
    size_t Pending() const override;
    // The console's "net down", on top of SetConnected(): while on, nothing is answered, and
    // pings already in flight are lost.
    void SetForcedOffline(bool offline) override;
    bool ForcedOffline() const override { return forcedOffline_; }

    void SetConnected(bool connected) { connected_ = connected; }
    bool Connected() const { return connected_; }
    // The round-trip time of a connected ping with nothing queued.
    void SetRoundTripMs(int ms) { roundTripMs_ = ms; }
    // The outcome of the next ping sent while connected; several queue up in order.
    void Queue(Outcome outcome) { queue_.push_back(outcome); }

    // Finishes a ping that is still in flight (the index-th sent): answered after `ms`, or
    // failed with ms < 0. False when it has already finished.
    bool Finish(size_t index, int ms);

    const std::vector<host::PingPtr>& Sent() const { return sent_; }
    void ClearSent() { sent_.clear(); }

 private:
    struct Flight {
        host::PingPtr ping;
        Outcome outcome;
        bool due = false;  // finishes on the next Poll()
    };

    bool connected_ = true;
    bool forcedOffline_ = false;
    int roundTripMs_ = 25;
    std::deque<Outcome> queue_;
    std::vector<Flight> flights_;
    std::vector<host::PingPtr> sent_;
};

}  // namespace testing
