/*
 * Two independent switches decide the status: forcing offline hides the stored one without
 * overwriting it, so lifting it reveals the latest value set. Refresh() and Poll() only count.
 */
#include "platform/testing/FakeReachability.h"

namespace testing {

host::ReachabilityStatus FakeReachability::Status() const {
    return forcedOffline_ ? host::ReachabilityStatus::NotReachable : status_;
}

void FakeReachability::Refresh() { ++refreshes_; }

void FakeReachability::Poll() { ++polls_; }

void FakeReachability::SetForcedOffline(bool offline) { forcedOffline_ = offline; }

void FakeReachability::SetConnected(bool connected) {
    status_ =
        connected ? host::ReachabilityStatus::Verified : host::ReachabilityStatus::NotReachable;
}

}  // namespace testing
