/*
 * Turns the outcome of one web request at a time into a connection status. Poll() drives it: one
 * call starts the GET, a later one finds it done, records the verdict through Conclude() and sets
 * when the next check is due. Status() and Refresh() send nothing themselves; they stamp the time
 * of interest without which Poll() starts no check.
 */
#include "platform/desktop/WebReachability.h"

#include <chrono>
#include <utility>

#include "host/log.h"

namespace desktop {

namespace {

constexpr const char* kTag = "Reachability";

double MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

WebReachability::WebReachability(host::Http& http, std::string probeUrl)
    : WebReachability(http, std::move(probeUrl), Options{}) {}

WebReachability::WebReachability(host::Http& http, std::string probeUrl, Options options)
    : http_(http), probeUrl_(std::move(probeUrl)), options_(std::move(options)) {
    // Poll() and NoteInterest() call this without testing it, and calling an empty std::function
    // throws.
    if (!options_.now) options_.now = MonotonicSeconds;
    if (probeUrl_.empty()) {
        host::Log::Error(kTag, "no web service address to check the connection with");
        status_ = host::ReachabilityStatus::NotReachable;
    }
}

host::ReachabilityStatus WebReachability::Status() const {
    NoteInterest();
    return forcedOffline_ ? host::ReachabilityStatus::NotReachable : status_;
}

void WebReachability::Poll() {
    if (forcedOffline_ || probeUrl_.empty()) return;
    double now = options_.now();
    if (request_) {
        if (!request_->isDone) return;
        // The member is emptied before the verdict is recorded, so a later poll can start a new
        // check.
        host::RequestPtr done = std::move(request_);
        request_.reset();
        if (done->aborted) {
            // Not a verdict: whoever stopped the client stopped our check too. Try again soon.
            nextCheck_ = now + options_.failedRecheckSeconds;
        } else if (done->isNetworkError) {
            Conclude(host::ReachabilityStatus::NotReachable, done->error);
            nextCheck_ = now + options_.failedRecheckSeconds;
        } else {
            Conclude(host::ReachabilityStatus::Verified,
                     "HTTP " + std::to_string(done->responseCode));
            nextCheck_ = now + options_.verifiedRecheckSeconds;
        }
        return;
    }
    if (!SomeoneWaits(now)) return;
    // With the default options an answer at 100 s allows the next check at 110 s, a network error
    // at 103 s. A requested refresh skips this wait, but not the interest test above.
    if (!refreshRequested_ && now < nextCheck_) return;
    refreshRequested_ = false;
    request_ = http_.Get(probeUrl_);
}

void WebReachability::Refresh() {
    refreshRequested_ = true;
    NoteInterest();
}

void WebReachability::Conclude(host::ReachabilityStatus status, const std::string& why) {
    if (status == status_) return;
    status_ = status;
    if (status == host::ReachabilityStatus::Verified) {
        host::Log::Info(kTag, "internet connection verified (" + why + ")");
    } else {
        host::Log::Info(kTag, "internet not reachable: " + why);
    }
}

void WebReachability::SetForcedOffline(bool offline) {
    if (offline == forcedOffline_) return;
    forcedOffline_ = offline;
    host::Log::Info(kTag, offline ? "forced offline" : "forced offline ended");
    if (offline) {
        // Dropping the request as well keeps its outcome from ever reaching Conclude().
        if (request_) http_.Abort(request_);
        request_.reset();
        return;
    }
    // Without an address Poll() could never replace Pending, so the status stays NotReachable.
    if (probeUrl_.empty()) return;
    // Whatever was known before the switch is stale: report nothing until a new answer.
    status_ = host::ReachabilityStatus::Pending;
    refreshRequested_ = true;
}

}  // namespace desktop
