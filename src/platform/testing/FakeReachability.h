#pragma once
// Reachability for tests: the verdict is whatever the test last set, at once. Starts Verified,
// so a test host counts as online until a test switches it off. Forced offline (the console's
// "net down") is a separate switch on top: it reads NotReachable whatever was set.

#include "host/reachability.h"

namespace testing {

class FakeReachability : public host::Reachability {
 public:
    host::ReachabilityStatus Status() const override;
    void Refresh() override;
    void Poll() override;
    void SetForcedOffline(bool offline) override;
    bool ForcedOffline() const override { return forcedOffline_; }

    void SetConnected(bool connected);
    void SetStatus(host::ReachabilityStatus status) { status_ = status; }
    int Refreshes() const { return refreshes_; }
    int Polls() const { return polls_; }

 private:
    host::ReachabilityStatus status_ = host::ReachabilityStatus::Verified;
    bool forcedOffline_ = false;
    int refreshes_ = 0;
    int polls_ = 0;
};

}  // namespace testing
