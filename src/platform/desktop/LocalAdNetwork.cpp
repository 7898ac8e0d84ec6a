/*
 * Plays the part of an ad network locally: loads finish after a set delay, a random draw decides
 * whether they are filled, and full-screen ads run for a set time. Each ad object is a thin handle
 * holding a slot id and a share of Core, where all the state lives. Load() and Show() change a
 * slot's state and queue events; Poll() first advances loads and the running ad by the clock, then
 * calls the handlers. An ad therefore needs Initialize(), Load() and a Poll() past the delay
 * before it can be shown.
 */
#include "platform/desktop/LocalAdNetwork.h"

#include <algorithm>
#include <deque>
#include <map>

#include "host/log.h"

namespace desktop {

namespace {

constexpr const char* kTag = "AdNetwork";
// The clock is a sum of frame times; a deadline met to within this is met.
constexpr double kTimeSlack = 1e-6;

// A full-screen ad goes from Idle through Loading and Loaded to Showing and back to Idle, so each
// showing needs a new load. A banner stays Loaded while it is on screen.
enum class SlotState { Idle, Loading, Loaded, Showing };
enum class EventKind { Loaded, FailedToLoad, Opening, Closed, Rewarded };

const char* FormatName(host::AdFormat format) {
    switch (format) {
        case host::AdFormat::Banner:
            return "banner";
        case host::AdFormat::Interstitial:
            return "interstitial";
        case host::AdFormat::RewardedVideo:
            return "rewarded video";
    }
    return "ad";
}

}  // namespace

// Shared by the network and its ad objects, so slots can still be looked up by an ad that outlives
// the network.
struct LocalAdNetwork::Core {
    struct Slot {
        host::AdFormat format = host::AdFormat::Interstitial;
        std::string unitId;
        host::AdEvents events;
        SlotState state = SlotState::Idle;
        // Clock time at which the load ends; it has meaning only in the Loading state.
        double loadDoneAt = 0;
        host::AdPosition position = host::AdPosition::Bottom;  // banners
        bool hidden = false;                                   // banners
        // A destroyed slot stays in the map, refusing loads and shows, until its ad object is
        // deleted and Remove() erases it.
        bool destroyed = false;
    };
    // Names its slot by id rather than by pointer, since the slot may be gone by the time the
    // event is delivered.
    struct Event {
        int slot = 0;
        EventKind kind = EventKind::Loaded;
        std::string error;
        host::AdReward reward;
    };
    struct Playing {
        int slot = 0;
        double startedAt = 0;
        double endsAt = 0;
        // Decides whether a rewarded video pays out when it ends; CloseEarly() clears it.
        bool watchedToEnd = true;
    };

    host::Random& random;
    std::function<double()> now;
    Options options;
    // Cleared when the network goes: the random source and the clock may be gone with it.
    bool alive = true;
    bool initialized = false;
    std::string appId;
    bool mediationConsent = false;
    float volume = 1.0f;
    // Ordered by id, so loads that finish in the same frame take their random draws in order of
    // creation, and a seed gives the same fills again.
    std::map<int, Slot> slots;
    // Ids are counted up and not handed out again after a removal, so an old id cannot reach a
    // newer ad.
    int nextSlot = 1;
    std::deque<Event> events;
    // At most one full-screen ad runs at a time; banners are not tracked here.
    std::optional<Playing> playing;

    Core(host::Random& r, std::function<double()> clock, Options o)
        : random(r), now(std::move(clock)), options(std::move(o)) {
        // Brings the options into usable ranges. interstitialSeconds must be made non-negative
        // before it serves as the upper bound for the close time, because std::clamp needs its low
        // bound not above its high one. With a 5 second interstitial, a close time of 8 becomes 5.
        options.fillRate = std::clamp(options.fillRate, 0.0, 1.0);
        options.loadDelaySeconds = std::max(options.loadDelaySeconds, 0.0);
        options.interstitialSeconds = std::max(options.interstitialSeconds, 0.0);
        options.interstitialCloseSeconds =
            std::clamp(options.interstitialCloseSeconds, 0.0, options.interstitialSeconds);
        options.rewardedSeconds = std::max(options.rewardedSeconds, 0.0);
    }

    int Add(host::AdFormat format, const std::string& unitId) {
        int id = nextSlot++;
        slots[id] =
            Slot{format, unitId, {}, SlotState::Idle, 0, host::AdPosition::Bottom, false, false};
        return id;
    }

    // Called when the ad object is deleted. The running ad and the queued events go with the slot,
    // so nothing is left that refers to its id.
    void Remove(int id) {
        slots.erase(id);
        if (playing && playing->slot == id) playing.reset();
        std::erase_if(events, [id](const Event& e) { return e.slot == id; });
    }

    Slot* Find(int id) {
        auto it = slots.find(id);
        return it == slots.end() ? nullptr : &it->second;
    }

    // "interstitial unit-7", for the log.
    static std::string Describe(const Slot& s) {
        std::string text = FormatName(s.format);
        if (!s.unitId.empty()) text += " " + s.unitId;
        return text;
    }

    void Queue(int slot, EventKind kind, std::string error = {}) {
        events.push_back(Event{slot, kind, std::move(error), {}});
    }

    // Starts a load and reports its outcome later through events, even when it is refused at once
    // for want of setup. A load already under way is left alone, so asking twice gives one result.
    // Loading a slot that is already Loaded starts over, and it does not count as loaded until
    // that finishes.
    void Load(int id) {
        Slot* s = Find(id);
        // Tested before now() is used, because the clock may be gone once the network is.
        if (!alive) return;
        if (!s || s->destroyed) {
            host::Log::Warning(kTag, "load of a destroyed ad ignored");
            return;
        }
        std::string what = Describe(*s);
        if (s->state == SlotState::Loading) {
            host::Log::Debug(kTag, what + " is already loading");
            return;
        }
        if (s->state == SlotState::Showing) {
            host::Log::Warning(kTag, "cannot load the " + what + " while it is showing");
            return;
        }
        // The first missing requirement is the one reported: initialisation, then the application
        // id, then the unit id.
        std::string error;
        if (!initialized)
            error = "the ad network is not initialised";
        else if (appId.empty())
            error = "no application id";
        else if (s->unitId.empty())
            error = "no ad unit id";
        if (!error.empty()) {
            // A refused load also gives up an ad that was loaded before.
            s->state = SlotState::Idle;
            host::Log::Warning(kTag, what + " not loaded: " + error);
            Queue(id, EventKind::FailedToLoad, error);
            return;
        }
        s->state = SlotState::Loading;
        s->loadDoneAt = now() + options.loadDelaySeconds;
    }

    // Puts a loaded full-screen ad on screen. True means that it has started; onAdOpening follows
    // at the next Deliver(), not inside this call.
    bool Show(int id) {
        Slot* s = Find(id);
        if (!alive) return false;
        if (!s || s->destroyed) {
            host::Log::Error(kTag, "show of a destroyed ad");
            return false;
        }
        std::string what = Describe(*s);
        if (s->state != SlotState::Loaded) {
            host::Log::Error(kTag, "show of the " + what + " without a loaded ad");
            return false;
        }
        // The refused ad stays Loaded and can be shown once the other has ended.
        if (playing) {
            host::Log::Error(kTag, "show of the " + what + " while another ad is on screen");
            return false;
        }
        double duration = s->format == host::AdFormat::RewardedVideo ? options.rewardedSeconds
                                                                     : options.interstitialSeconds;
        double t = now();
        s->state = SlotState::Showing;
        playing = Playing{id, t, t + duration, true};
        host::Log::Info(kTag, "showing the " + what);
        Queue(id, EventKind::Opening);
        return true;
    }

    // Silences the ad at once: its handlers and queued events are dropped, so an ad destroyed
    // while on screen gets no onAdClosed. The slot itself remains until Remove().
    void Destroy(int id) {
        Slot* s = Find(id);
        if (!s) return;
        s->destroyed = true;
        s->state = SlotState::Idle;
        s->events = {};
        if (playing && playing->slot == id) playing.reset();
        std::erase_if(events, [id](const Event& e) { return e.slot == id; });
    }

    // Moves the state on to the current time and queues what happened, without calling any
    // handler. The slack makes up for rounding in the summed clock: a load due at 1.0 is finished
    // at 0.9999999 rather than one frame later.
    void Advance() {
        double t = now();
        for (auto& [id, s] : slots) {
            if (s.state != SlotState::Loading || t + kTimeSlack < s.loadDoneAt) continue;
            // One draw per completed load, so a seed fixes the whole sequence of fills.
            float draw = random.Range(0.0f, 1.0f);
            // With a fill rate of 0.7 a draw of 0.65 fills and one of 0.72 does not. A rate of 1
            // fills whatever the draw, even one of exactly 1.0.
            bool filled = options.fillRate >= 1.0 || draw < options.fillRate;
            if (filled) {
                s.state = SlotState::Loaded;
                Queue(id, EventKind::Loaded);
            } else {
                s.state = SlotState::Idle;
                host::Log::Info(kTag, Describe(s) + ": no fill");
                Queue(id, EventKind::FailedToLoad, "no fill");
            }
        }
        if (playing && t + kTimeSlack >= playing->endsAt) {
            // Copied, because the reset on the next line destroys the original.
            Playing ended = *playing;
            playing.reset();
            if (Slot* s = Find(ended.slot)) {
                s->state = SlotState::Idle;
                // The reward is queued ahead of Closed, so the game has been told of it by the
                // time the ad closes. Interstitials get Closed alone.
                if (ended.watchedToEnd && s->format == host::AdFormat::RewardedVideo) {
                    events.push_back(Event{ended.slot, EventKind::Rewarded, {}, options.reward});
                }
                Queue(ended.slot, EventKind::Closed);
            }
        }
    }

    void Deliver() {
        // Takes the whole queue first. Handlers may load or show ads, which adds events; those
        // wait for the next Poll() and do not disturb this loop.
        std::deque<Event> due;
        due.swap(events);
        for (auto& e : due) {
            // Looked up afresh each time: a handler may destroy its own ad or another one.
            Slot* s = Find(e.slot);
            // Destroy() cleans the queue but not this local list, so events of an ad destroyed by
            // an earlier handler are dropped here.
            if (!s || s->destroyed) continue;
            // A copy keeps the running function alive if the handler replaces its own events or
            // destroys its ad.
            host::AdEvents handlers = s->events;
            switch (e.kind) {
                case EventKind::Loaded:
                    if (handlers.onAdLoaded) handlers.onAdLoaded();
                    break;
                case EventKind::FailedToLoad:
                    if (handlers.onAdFailedToLoad) handlers.onAdFailedToLoad(e.error);
                    break;
                case EventKind::Opening:
                    if (handlers.onAdOpening) handlers.onAdOpening();
                    break;
                case EventKind::Closed:
                    if (handlers.onAdClosed) handlers.onAdClosed();
                    break;
                case EventKind::Rewarded:
                    if (handlers.onUserEarnedReward) handlers.onUserEarnedReward(e.reward);
                    break;
            }
        }
    }
};

namespace {

using Core = LocalAdNetwork::Core;

// The ad objects hold the network's state jointly, so an ad kept past its network is inert
// rather than dangling.
class LocalBanner : public host::BannerView {
 public:
    LocalBanner(std::shared_ptr<Core> core, int id) : core_(std::move(core)), id_(id) {}
    ~LocalBanner() override { core_->Remove(id_); }
    void SetEvents(host::AdEvents events) override {
        if (auto* s = core_->Find(id_)) s->events = std::move(events);
    }
    void Load(const host::AdRequest&) override { core_->Load(id_); }
    // Clears the hidden flag and nothing more; the banner appears once it is loaded, whichever
    // comes first.
    void Show() override {
        if (auto* s = core_->Find(id_)) s->hidden = false;
    }
    void Hide() override {
        if (auto* s = core_->Find(id_)) s->hidden = true;
    }
    void Destroy() override { core_->Destroy(id_); }
    bool IsLoaded() const override {
        auto* s = core_->Find(id_);
        return s && s->state == SlotState::Loaded;
    }
    bool IsVisible() const override {
        auto* s = core_->Find(id_);
        return s && !s->destroyed && !s->hidden && s->state == SlotState::Loaded;
    }

 private:
    std::shared_ptr<Core> core_;
    int id_;
};

// Forwards to Core by slot id. Deleting the object removes its slot, while Destroy() keeps it as
// an inert entry.
class LocalInterstitial : public host::InterstitialAd {
 public:
    LocalInterstitial(std::shared_ptr<Core> core, int id) : core_(std::move(core)), id_(id) {}
    ~LocalInterstitial() override { core_->Remove(id_); }
    void SetEvents(host::AdEvents events) override {
        if (auto* s = core_->Find(id_)) s->events = std::move(events);
    }
    void Load(const host::AdRequest&) override { core_->Load(id_); }
    bool IsLoaded() const override {
        auto* s = core_->Find(id_);
        return s && s->state == SlotState::Loaded;
    }
    bool Show() override { return core_->Show(id_); }
    void Destroy() override { core_->Destroy(id_); }

 private:
    std::shared_ptr<Core> core_;
    int id_;
};

// The single rewarded video slot, used again for one unit after another; the unit is named with
// each load.
class LocalRewardedVideo : public host::RewardedVideoAd {
 public:
    LocalRewardedVideo(std::shared_ptr<Core> core, int id) : core_(std::move(core)), id_(id) {}
    ~LocalRewardedVideo() override { core_->Remove(id_); }
    void SetEvents(host::AdEvents events) override {
        if (auto* s = core_->Find(id_)) s->events = std::move(events);
    }
    void Load(const host::AdRequest&, const std::string& unitId) override {
        if (auto* s = core_->Find(id_)) {
            // While an ad is loading or showing, the slot keeps its unit id, so the log and
            // CurrentCreative() go on naming the ad in progress. Core::Load() then turns the new
            // request away.
            if (s->state != SlotState::Showing && s->state != SlotState::Loading)
                s->unitId = unitId;
        }
        core_->Load(id_);
    }
    bool IsLoaded() const override {
        auto* s = core_->Find(id_);
        return s && s->state == SlotState::Loaded;
    }
    bool Show() override { return core_->Show(id_); }

 private:
    std::shared_ptr<Core> core_;
    int id_;
};

}  // namespace

LocalAdNetwork::LocalAdNetwork(host::Random& random, std::function<double()> now, Options options)
    : core_(std::make_shared<Core>(random, std::move(now), std::move(options))) {
    // The slot is created without a unit id; the first Load() supplies one.
    rewarded_ =
        std::make_unique<LocalRewardedVideo>(core_, core_->Add(host::AdFormat::RewardedVideo, {}));
}

LocalAdNetwork::LocalAdNetwork(host::Random& random, std::function<double()> now)
    : LocalAdNetwork(random, std::move(now), Options{}) {}

// Ads the game still holds keep Core alive after this. With `alive` cleared, their Load() and
// Show() return before touching the random source or the clock, which Core does not own.
LocalAdNetwork::~LocalAdNetwork() {
    rewarded_.reset();
    core_->alive = false;
    core_->playing.reset();
    core_->events.clear();
}

// An empty id still counts as initialised, so later loads fail with "no application id" rather
// than with the message about initialisation.
void LocalAdNetwork::Initialize(const std::string& appId) {
    core_->initialized = true;
    core_->appId = appId;
    if (appId.empty())
        host::Log::Warning(kTag, "initialised without an application id: no ads");
    else
        host::Log::Info(kTag, "local ad provider serving the game's own creatives");
}

void LocalAdNetwork::SetMediationConsent(bool consent) { core_->mediationConsent = consent; }

void LocalAdNetwork::SetApplicationVolume(float volume) {
    core_->volume = std::clamp(volume, 0.0f, 1.0f);
}

// A new banner is not hidden, so it shows as soon as a load is filled, without a call to Show().
// The size is not used.
std::unique_ptr<host::BannerView> LocalAdNetwork::CreateBanner(const std::string& unitId,
                                                               host::BannerSize,
                                                               host::AdPosition position) {
    const int id = core_->Add(host::AdFormat::Banner, unitId);
    core_->Find(id)->position = position;
    return std::make_unique<LocalBanner>(core_, id);
}

std::unique_ptr<host::InterstitialAd> LocalAdNetwork::CreateInterstitial(
    const std::string& unitId) {
    return std::make_unique<LocalInterstitial>(core_,
                                               core_->Add(host::AdFormat::Interstitial, unitId));
}

// The network owns the object, so the reference must not be kept beyond the network's life.
host::RewardedVideoAd& LocalAdNetwork::RewardedVideo() { return *rewarded_; }

// Advancing first lets a load or an ad that ends in this frame reach its handlers in the same
// call.
void LocalAdNetwork::Poll() {
    core_->Advance();
    core_->Deliver();
}

// Describes the running full-screen ad, if there is one. Elapsed time is held within the duration,
// since the clock can pass the end before the next Poll() removes the ad.
std::optional<LocalAdNetwork::Creative> LocalAdNetwork::CurrentCreative() const {
    if (!core_->playing) return std::nullopt;
    const Core::Slot* s = core_->Find(core_->playing->slot);
    if (!s) return std::nullopt;
    double duration = core_->playing->endsAt - core_->playing->startedAt;
    double elapsed = std::clamp(core_->now() - core_->playing->startedAt, 0.0, duration);
    return Creative{s->format, s->unitId, elapsed, duration};
}

// Builds what the game has to draw: the visible banner with the lowest slot id, that is the one
// created first, and the running full-screen ad if there is one.
host::AdScreen LocalAdNetwork::Screen() const {
    host::AdScreen screen;
    for (const auto& [id, s] : core_->slots) {
        if (s.format != host::AdFormat::Banner || s.destroyed || s.hidden ||
            s.state != SlotState::Loaded)
            continue;
        screen.bannerShown = true;
        screen.bannerUnitId = s.unitId;
        screen.bannerPosition = s.position;
        break;
    }
    if (auto creative = CurrentCreative()) {
        host::AdShowing& showing = screen.showing.emplace();
        showing.format = creative->format;
        showing.unitId = creative->unitId;
        showing.elapsed = creative->elapsed;
        // A rewarded video may be closed at any moment, at the cost of the reward, and reports its
        // full length. An interstitial reports its close countdown instead: with 5 seconds set, it
        // is not closable at 4.9 and is at 5.
        if (creative->format == host::AdFormat::RewardedVideo) {
            showing.duration = creative->duration;
            showing.closable = true;
        } else {
            showing.duration = core_->options.interstitialCloseSeconds;
            showing.closable = creative->elapsed + kTimeSlack >= showing.duration;
        }
    }
    return screen;
}

// The player's close button. It keeps to the countdown given by Screen(), whereas CloseEarly()
// ends the ad regardless.
bool LocalAdNetwork::CloseShowing() {
    const host::AdScreen screen = Screen();
    if (!screen.showing) {
        host::Log::Warning(kTag, "close with no ad on screen");
        return false;
    }
    if (!screen.showing->closable) {
        host::Log::Warning(kTag, "the interstitial cannot be closed before its countdown ends");
        return false;
    }
    return CloseEarly();
}

// Ends the ad as if it had been watched in full. Setting the end to the present lets the next
// Poll() finish it in the normal way, with the reward for a rewarded video and then Closed.
bool LocalAdNetwork::SkipToEnd() {
    if (!core_->playing) return false;
    core_->playing->endsAt = core_->now();
    core_->playing->watchedToEnd = true;
    return true;
}

// Works as SkipToEnd() does but withholds the reward. A 30 second video closed after 12 ends at
// the next Poll() with Closed alone.
bool LocalAdNetwork::CloseEarly() {
    if (!core_->playing) return false;
    core_->playing->endsAt = core_->now();
    core_->playing->watchedToEnd = false;
    return true;
}

const std::string& LocalAdNetwork::AppId() const { return core_->appId; }
bool LocalAdNetwork::MediationConsent() const { return core_->mediationConsent; }
float LocalAdNetwork::ApplicationVolume() const { return core_->volume; }

}  // namespace desktop
