/*
 * Simulates ads in memory: each ad object is a thin handle with a slot number and a shared Core,
 * which keeps the slots, the event queue and the call records. Load takes a slot from Idle to
 * Loading, Poll delivers the outcome and makes it Loaded or Idle, Show makes it Showing, and
 * ending the ad returns it to Idle. Handlers run only inside Poll, so a test must call it between
 * loading and showing. Handles share ownership of Core, so one that outlives the network still
 * works.
 */
#include "platform/testing/FakeAdNetwork.h"

#include <algorithm>
#include <functional>
#include <map>

namespace testing {

namespace {
enum class SlotState { Idle, Loading, Loaded, Showing };
}

struct FakeAdNetwork::Core {
    struct Slot {
        host::AdFormat format = host::AdFormat::Interstitial;
        std::string unitId;
        host::AdEvents events;
        SlotState state = SlotState::Idle;
        bool hidden = false;
        bool destroyed = false;
        host::AdPosition position = host::AdPosition::Bottom;  // banners
    };

    std::map<int, Slot> slots;
    bool interstitialClosable = true;
    double showingElapsed = 0;
    double showingDuration = 5.0;
    // Numbers only go up and are not reused, so a late event cannot reach a newer ad.
    int nextSlot = 1;
    // One full-screen ad at a time for the whole network. Banners do not set it, because their
    // Show only clears the hidden flag.
    std::optional<int> showing;
    // Each event carries its slot number, so Forget can drop one ad's events and leave the others
    // in order.
    std::deque<std::pair<int, std::function<void(const host::AdEvents&)>>> events;

    bool fillByDefault = true;
    std::string noFillError = "no fill";
    std::deque<bool> scriptedFills;
    host::AdReward reward{"reward", 1.0};

    std::vector<std::string> initializeCalls;
    std::optional<bool> mediationConsent;
    std::vector<float> volumeCalls;
    std::vector<Created> created;
    std::vector<LoadCall> loads;
    std::vector<ShowCall> shows;
    int destroyCalls = 0;

    Slot* Find(int id) {
        auto it = slots.find(id);
        return it == slots.end() ? nullptr : &it->second;
    }
    int Add(host::AdFormat format, const std::string& unitId, bool record) {
        int id = nextSlot++;
        slots[id] =
            Slot{format, unitId, {}, SlotState::Idle, false, false, host::AdPosition::Bottom};
        if (record) created.push_back({format, unitId});
        return id;
    }
    // An empty optional does not equal any id, so nothing is reset when no ad is showing. Dropping
    // the queued events means an ad destroyed while on screen gets no onAdClosed.
    void Forget(int id) {
        if (showing == id) showing.reset();
        std::erase_if(events, [id](const auto& e) { return e.first == id; });
    }
    void Remove(int id) {
        Forget(id);
        slots.erase(id);
    }
    void Queue(int id, std::function<void(const host::AdEvents&)> fn) {
        events.emplace_back(id, std::move(fn));
    }

    // A call on an existing slot is recorded even when it is then ignored because the ad is
    // destroyed, loading or showing. An ignored call uses up no scripted outcome. Loading an ad
    // that is already loaded starts over, so it cannot be shown until the next Poll.
    void Load(int id, const host::AdRequest& request) {
        Slot* s = Find(id);
        if (!s) return;
        loads.push_back({s->format, s->unitId, request});
        if (s->destroyed || s->state == SlotState::Showing || s->state == SlotState::Loading)
            return;
        // The outcome and error text are fixed now, not at delivery. After ScriptLoads({false,
        // true}) with filling as the default, the first load fails, the second fills and the third
        // uses the default.
        bool fills = fillByDefault;
        if (!scriptedFills.empty()) {
            fills = scriptedFills.front();
            scriptedFills.pop_front();
        }
        s->state = SlotState::Loading;
        std::string error = noFillError;
        // The raw this is enough because Core owns the queue; a shared pointer here would make
        // Core keep itself alive while the event waits.
        Queue(id, [this, id, fills, error](const host::AdEvents& e) {
            Slot* slot = Find(id);
            if (!slot) return;
            // The state changes before the handler runs, so onAdLoaded can call Show at once.
            slot->state = fills ? SlotState::Loaded : SlotState::Idle;
            if (fills && e.onAdLoaded) e.onAdLoaded();
            if (!fills && e.onAdFailedToLoad) e.onAdFailedToLoad(error);
        });
    }

    // Needs a loaded ad and a free screen. A refused attempt is still recorded, with shown false,
    // and leaves the slot as it was. Success takes the slot out of Loaded, so IsLoaded turns
    // false.
    bool Show(int id) {
        Slot* s = Find(id);
        if (!s) return false;
        bool ok = !s->destroyed && s->state == SlotState::Loaded && !showing;
        shows.push_back({s->format, s->unitId, ok});
        if (!ok) return false;
        s->state = SlotState::Showing;
        showing = id;
        Queue(id, [](const host::AdEvents& e) {
            if (e.onAdOpening) e.onAdOpening();
        });
        return true;
    }

    // The screen is free at once, before the events are delivered, and the ad must be loaded again
    // before another Show. The reward is queued ahead of the close: a watched rewarded video gives
    // onUserEarnedReward then onAdClosed, while an interstitial or an early close gives onAdClosed
    // alone.
    bool End(bool watched) {
        if (!showing) return false;
        int id = *showing;
        showing.reset();
        Slot* s = Find(id);
        if (!s) return false;
        s->state = SlotState::Idle;
        if (watched && s->format == host::AdFormat::RewardedVideo) {
            host::AdReward r = reward;
            Queue(id, [r](const host::AdEvents& e) {
                if (e.onUserEarnedReward) e.onUserEarnedReward(r);
            });
        }
        Queue(id, [](const host::AdEvents& e) {
            if (e.onAdClosed) e.onAdClosed();
        });
        return true;
    }

    // Takes the whole queue first, so events queued by a handler wait for the next Poll. Forget
    // cannot reach the batch taken here, which is why each slot is looked up again and skipped
    // when gone or destroyed. Handlers are read at delivery, so SetEvents after Load still counts.
    void Deliver() {
        auto due = std::move(events);
        events.clear();
        for (auto& [id, fn] : due) {
            Slot* s = Find(id);
            if (!s || s->destroyed) continue;
            host::AdEvents handlers = s->events;  // a handler may destroy its own ad
            fn(handlers);
        }
    }
};

namespace {

using Core = FakeAdNetwork::Core;

// Destroy marks the slot but keeps it until the destructor removes it, so calls made in between
// still find it and see a destroyed ad.
class FakeBanner : public host::BannerView {
 public:
    FakeBanner(std::shared_ptr<Core> core, int id) : core_(std::move(core)), id_(id) {}
    ~FakeBanner() override { core_->Remove(id_); }
    void SetEvents(host::AdEvents events) override {
        if (auto* s = core_->Find(id_)) s->events = std::move(events);
    }
    void Load(const host::AdRequest& request) override { core_->Load(id_, request); }
    void Show() override {
        if (auto* s = core_->Find(id_)) s->hidden = false;
    }
    void Hide() override {
        if (auto* s = core_->Find(id_)) s->hidden = true;
    }
    void Destroy() override {
        ++core_->destroyCalls;
        if (auto* s = core_->Find(id_)) s->destroyed = true;
        core_->Forget(id_);
    }
    bool IsLoaded() const override {
        auto* s = core_->Find(id_);
        return s && !s->destroyed && s->state == SlotState::Loaded;
    }
    bool IsVisible() const override {
        auto* s = core_->Find(id_);
        return IsLoaded() && !s->hidden;
    }

 private:
    std::shared_ptr<Core> core_;
    int id_;
};

class FakeInterstitial : public host::InterstitialAd {
 public:
    FakeInterstitial(std::shared_ptr<Core> core, int id) : core_(std::move(core)), id_(id) {}
    ~FakeInterstitial() override { core_->Remove(id_); }
    void SetEvents(host::AdEvents events) override {
        if (auto* s = core_->Find(id_)) s->events = std::move(events);
    }
    void Load(const host::AdRequest& request) override { core_->Load(id_, request); }
    bool IsLoaded() const override {
        auto* s = core_->Find(id_);
        return s && !s->destroyed && s->state == SlotState::Loaded;
    }
    bool Show() override { return core_->Show(id_); }
    void Destroy() override {
        ++core_->destroyCalls;
        if (auto* s = core_->Find(id_)) s->destroyed = true;
        core_->Forget(id_);
    }

 private:
    std::shared_ptr<Core> core_;
    int id_;
};

class FakeRewardedVideo : public host::RewardedVideoAd {
 public:
    FakeRewardedVideo(std::shared_ptr<Core> core, int id) : core_(std::move(core)), id_(id) {}
    ~FakeRewardedVideo() override { core_->Remove(id_); }
    void SetEvents(host::AdEvents events) override {
        if (auto* s = core_->Find(id_)) s->events = std::move(events);
    }
    void Load(const host::AdRequest& request, const std::string& unitId) override {
        // The unit id changes only when the load can start, so an ad that is loading or on screen
        // keeps the id it was loaded with.
        if (auto* s = core_->Find(id_);
            s && s->state != SlotState::Showing && s->state != SlotState::Loading)
            s->unitId = unitId;
        core_->Load(id_, request);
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

// The network's own rewarded video takes slot 1 and passes false to stay out of CreatedAds; the
// first ad a test creates gets slot 2.
FakeAdNetwork::FakeAdNetwork() : core_(std::make_shared<Core>()) {
    rewarded_ = std::make_unique<FakeRewardedVideo>(
        core_, core_->Add(host::AdFormat::RewardedVideo, {}, false));
}

// The rewarded handle goes first and removes its slot. Undelivered events are then dropped, since
// handles held elsewhere may keep Core alive.
FakeAdNetwork::~FakeAdNetwork() {
    rewarded_.reset();
    core_->events.clear();
}

void FakeAdNetwork::SetLoadsFill(bool fill, std::string error) {
    core_->fillByDefault = fill;
    core_->noFillError = std::move(error);
}

// Adds to the outcomes not yet used instead of replacing them.
void FakeAdNetwork::ScriptLoads(std::vector<bool> fills) {
    core_->scriptedFills.insert(core_->scriptedFills.end(), fills.begin(), fills.end());
}

void FakeAdNetwork::SetReward(host::AdReward reward) { core_->reward = std::move(reward); }
bool FakeAdNetwork::FinishShow() { return core_->End(true); }
bool FakeAdNetwork::CloseShow() { return core_->End(false); }

const std::vector<std::string>& FakeAdNetwork::InitializeCalls() const {
    return core_->initializeCalls;
}
std::optional<bool> FakeAdNetwork::MediationConsent() const { return core_->mediationConsent; }
const std::vector<float>& FakeAdNetwork::VolumeCalls() const { return core_->volumeCalls; }
const std::vector<FakeAdNetwork::Created>& FakeAdNetwork::CreatedAds() const {
    return core_->created;
}
const std::vector<FakeAdNetwork::LoadCall>& FakeAdNetwork::Loads() const { return core_->loads; }
const std::vector<FakeAdNetwork::ShowCall>& FakeAdNetwork::Shows() const { return core_->shows; }
int FakeAdNetwork::DestroyCalls() const { return core_->destroyCalls; }

std::optional<host::AdFormat> FakeAdNetwork::Showing() const {
    if (!core_->showing) return std::nullopt;
    const Core::Slot* s = core_->Find(*core_->showing);
    if (!s) return std::nullopt;
    return s->format;
}

int FakeAdNetwork::VisibleBanners() const {
    int n = 0;
    for (const auto& [id, s] : core_->slots)
        if (s.format == host::AdFormat::Banner && !s.destroyed && !s.hidden &&
            s.state == SlotState::Loaded)
            ++n;
    return n;
}

void FakeAdNetwork::Initialize(const std::string& appId) {
    core_->initializeCalls.push_back(appId);
}
void FakeAdNetwork::SetMediationConsent(bool consent) { core_->mediationConsent = consent; }
void FakeAdNetwork::SetApplicationVolume(float volume) { core_->volumeCalls.push_back(volume); }

std::unique_ptr<host::BannerView> FakeAdNetwork::CreateBanner(const std::string& unitId,
                                                              host::BannerSize,
                                                              host::AdPosition position) {
    const int id = core_->Add(host::AdFormat::Banner, unitId, true);
    // Add starts each slot at Bottom, so the wanted position is set afterwards. The banner size is
    // not kept.
    core_->Find(id)->position = position;
    return std::make_unique<FakeBanner>(core_, id);
}

std::unique_ptr<host::InterstitialAd> FakeAdNetwork::CreateInterstitial(const std::string& unitId) {
    return std::make_unique<FakeInterstitial>(
        core_, core_->Add(host::AdFormat::Interstitial, unitId, true));
}

host::RewardedVideoAd& FakeAdNetwork::RewardedVideo() { return *rewarded_; }

void FakeAdNetwork::Poll() { core_->Deliver(); }

void FakeAdNetwork::SetInterstitialClosable(bool closable) {
    core_->interstitialClosable = closable;
}

void FakeAdNetwork::SetShowingTime(double elapsed, double duration) {
    core_->showingElapsed = elapsed;
    core_->showingDuration = duration;
}

host::AdScreen FakeAdNetwork::Screen() const {
    host::AdScreen screen;
    // The map runs in slot order, so of two visible banners the one created first is reported.
    for (const auto& [id, s] : core_->slots) {
        if (s.format != host::AdFormat::Banner || s.destroyed || s.hidden ||
            s.state != SlotState::Loaded)
            continue;
        screen.bannerShown = true;
        screen.bannerUnitId = s.unitId;
        screen.bannerPosition = s.position;
        break;
    }
    if (core_->showing) {
        if (const Core::Slot* s = core_->Find(*core_->showing)) {
            host::AdShowing& showing = screen.showing.emplace();
            showing.format = s->format;
            showing.unitId = s->unitId;
            showing.elapsed = core_->showingElapsed;
            const bool video = s->format == host::AdFormat::RewardedVideo;
            // With the defaults a rewarded video reports 5 seconds and an interstitial 3.
            // SetShowingTime changes the elapsed time for both but the length only for the video.
            showing.duration = video ? core_->showingDuration : 3.0;
            showing.closable = video || core_->interstitialClosable;
        }
    }
    return screen;
}

// Unlike CloseShow, this respects the closable flag: after SetInterstitialClosable(false) an
// interstitial stays on screen and the answer is false, while a rewarded video still closes,
// without its reward.
bool FakeAdNetwork::CloseShowing() {
    const host::AdScreen screen = Screen();
    if (!screen.showing || !screen.showing->closable) return false;
    return core_->End(false);
}

}  // namespace testing
