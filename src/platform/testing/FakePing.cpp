/*
 * Send() settles a ping's outcome when it is sent, and Poll() later writes it into the request
 * object the caller already shares. An unanswered ping stays in flight across polls until Finish()
 * gives it a result.
 */
#include "platform/testing/FakePing.h"

#include <algorithm>

namespace testing {

host::PingPtr FakePing::Send(std::string_view ipv4Address) {
    auto ping = std::make_shared<host::PingRequest>();
    ping->address = std::string(ipv4Address);
    Outcome outcome = Outcome::Unanswered();
    if (connected_ && !forcedOffline_) {
        outcome = Outcome::Answered(roundTripMs_);
        // The queue is untouched while offline, so a scripted outcome waits for the first
        // connected ping.
        if (!queue_.empty()) {
            outcome = queue_.front();
            queue_.pop_front();
        }
    }
    flights_.push_back({ping, outcome, outcome.kind != Outcome::Kind::Unanswered});
    sent_.push_back(ping);
    return ping;
}

void FakePing::Poll() {
    for (auto& f : flights_) {
        if (!f.due) continue;
        f.ping->isDone = true;
        // An Answered outcome with negative ms also ends as failed, with time -1.
        if (f.outcome.kind == Outcome::Kind::Answered && f.outcome.ms >= 0) {
            f.ping->time = f.outcome.ms;
        } else {
            f.ping->failed = true;
            f.ping->time = -1;
        }
    }
    std::erase_if(flights_, [](const Flight& f) { return f.due; });
}

void FakePing::SetForcedOffline(bool offline) {
    forcedOffline_ = offline;
    if (!offline) return;
    for (auto& f : flights_) {
        f.outcome = Outcome::Unanswered();
        f.due = false;
    }
}

size_t FakePing::Pending() const { return flights_.size(); }

bool FakePing::Finish(size_t index, int ms) {
    if (index >= sent_.size()) return false;
    // Matched by pointer because flights_ shrinks on Poll(), so its positions drift from those in
    // sent_.
    auto it = std::find_if(flights_.begin(), flights_.end(),
                           [&](const Flight& f) { return f.ping == sent_[index]; });
    if (it == flights_.end()) return false;
    it->outcome = ms >= 0 ? Outcome::Answered(ms) : Outcome::Failed();
    it->due = true;
    return true;
}

}  // namespace testing
