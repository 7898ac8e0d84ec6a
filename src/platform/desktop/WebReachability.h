#pragma once
// The desktop reachability: a connection counts as verified when a GET of the web service's
// base address got any HTTP answer at all (a 404 still crossed the internet); no answer makes it
// NotReachable. Checks run only while someone waits for the verdict: a Status() read or a
// Refresh() keeps them going for `interestSeconds`; then they repeat from Poll(), more often
// while the verdict is bad so a returning connection is noticed quickly. With nobody asking
// (the whole of a single-player game) the web service is never bothered and nothing is logged.

#include <functional>
#include <optional>
#include <string>

#include "host/http.h"
#include "host/reachability.h"

namespace desktop {

class WebReachability : public host::Reachability {
 public:
    struct Options {
        double verifiedRecheckSeconds = 10;
        double failedRecheckSeconds = 3;
        // How long after the last Status() or Refresh() checks go on being made.
        double interestSeconds = 15;
        // Seconds from any fixed start; empty: a monotonic clock.
        std::function<double()> now;
    };

    // `http` must outlive this object. An empty address can never be verified.
    WebReachability(host::Http& http, std::string probeUrl);
    WebReachability(host::Http& http, std::string probeUrl, Options options);

    host::ReachabilityStatus Status() const override;
    void Refresh() override;
    void Poll() override;
    void SetForcedOffline(bool offline) override;
    bool ForcedOffline() const override { return forcedOffline_; }

    const std::string& ProbeUrl() const { return probeUrl_; }
    bool Checking() const { return request_ != nullptr; }

 private:
    void Conclude(host::ReachabilityStatus status, const std::string& why);
    void NoteInterest() const { lastAsked_ = options_.now(); }
    bool SomeoneWaits(double now) const {
        return lastAsked_ && now - *lastAsked_ <= options_.interestSeconds;
    }

    host::Http& http_;
    std::string probeUrl_;
    Options options_;
    host::ReachabilityStatus status_ = host::ReachabilityStatus::Pending;
    host::RequestPtr request_;
    bool forcedOffline_ = false;
    bool refreshRequested_ = true;
    double nextCheck_ = 0;
    // When the verdict was last asked for; reading it is what keeps the checks going.
    mutable std::optional<double> lastAsked_;
};

}  // namespace desktop
