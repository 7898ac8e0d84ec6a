#pragma once
// The desktop reachability: a connection counts as verified when a GET of the web service's
// base address got any HTTP answer at all (a 404 still crossed the internet); no answer makes it
// NotReachable. The check repeats on its own from Poll(), more often while the verdict is bad so
// a returning connection is noticed quickly.

#include <functional>
#include <string>

#include "host/http.h"
#include "host/reachability.h"

namespace desktop {

class WebReachability : public host::Reachability {
 public:
    struct Options {
        double verifiedRecheckSeconds = 10;
        double failedRecheckSeconds = 3;
        // Seconds from any fixed start; empty: a monotonic clock.
        std::function<double()> now;
    };

    // `http` must outlive this object. An empty address can never be verified.
    WebReachability(host::Http& http, std::string probeUrl);
    WebReachability(host::Http& http, std::string probeUrl, Options options);

    host::ReachabilityStatus Status() const override;
    void Refresh() override { refreshRequested_ = true; }
    void Poll() override;
    void SetForcedOffline(bool offline) override;
    bool ForcedOffline() const override { return forcedOffline_; }

    const std::string& ProbeUrl() const { return probeUrl_; }
    bool Checking() const { return request_ != nullptr; }

 private:
    void Conclude(host::ReachabilityStatus status, const std::string& why);

    host::Http& http_;
    std::string probeUrl_;
    Options options_;
    host::ReachabilityStatus status_ = host::ReachabilityStatus::Pending;
    host::RequestPtr request_;
    bool forcedOffline_ = false;
    bool refreshRequested_ = true;
    double nextCheck_ = 0;
};

}  // namespace desktop
