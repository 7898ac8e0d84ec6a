#pragma once
// Whether a working internet connection has been verified. The implementation checks on its
// own (from Poll(), once per frame) and callers only read the latest verdict; the duel treats
// the connection as up only while the status is Verified.

#include <string_view>

namespace host {

enum class ReachabilityStatus {
    Pending,       // no verdict yet: nothing checked since start or since forced offline ended
    Verified,      // the last check got an answer over the internet
    NotReachable,  // the last check got no answer, or the connection is forced offline
};

constexpr std::string_view ReachabilityStatusName(ReachabilityStatus status) {
    switch (status) {
        case ReachabilityStatus::Pending:
            return "pending";
        case ReachabilityStatus::Verified:
            return "verified";
        case ReachabilityStatus::NotReachable:
            return "notReachable";
    }
    return "pending";
}

class Reachability {
 public:
    virtual ~Reachability() = default;

    virtual ReachabilityStatus Status() const = 0;
    bool IsVerified() const { return Status() == ReachabilityStatus::Verified; }
    // Asks for a fresh check as soon as possible; the current verdict stays until it answers.
    virtual void Refresh() = 0;
    // Runs the checks. Called once per frame.
    virtual void Poll() = 0;
    // The automation console's "net down" / "net up": forced offline reads NotReachable at
    // once; ending it starts a new check.
    virtual void SetForcedOffline(bool offline) = 0;
    virtual bool ForcedOffline() const = 0;
};

}  // namespace host
