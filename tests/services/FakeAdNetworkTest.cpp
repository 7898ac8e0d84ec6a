/*
 * Runs the scripted ad network double through its public calls and checks what it reports back.
 * Load and show outcomes are queued and reach the event handlers when the test calls Poll, so each
 * step that expects an event is followed by a poll. The double also keeps a record of calls, which
 * the tests read afterwards to check requests, shows and destroys.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/FakeAdNetwork.h"

namespace {

// The handlers hold a reference to log, so the vector must still exist whenever a poll delivers
// events to them.
host::AdEvents Recording(std::vector<std::string>& log) {
    host::AdEvents e;
    e.onAdLoaded = [&log] { log.push_back("loaded"); };
    e.onAdFailedToLoad = [&log](const std::string& error) { log.push_back("failed " + error); };
    e.onAdOpening = [&log] { log.push_back("opening"); };
    e.onAdClosed = [&log] { log.push_back("closed"); };
    e.onUserEarnedReward = [&log](const host::AdReward& r) {
        // The cast drops any fraction, so an amount of 2 is logged as "reward coins 2".
        log.push_back("reward " + r.type + " " + std::to_string(static_cast<int>(r.amount)));
    };
    return e;
}

TEST(FakeAdNetwork, ScriptedFillsDecideLoadsAndRequestsAreRecorded) {
    testing::FakeAdNetwork ads;
    ads.Initialize("app-EN");
    ads.SetMediationConsent(false);
    ads.SetApplicationVolume(0);
    // Outcomes are used up in load order: the first load gives "failed no fill", the second gives
    // "loaded".
    ads.ScriptLoads({false, true});
    std::vector<std::string> log;
    auto interstitial = ads.CreateInterstitial("unit-inter");
    interstitial->SetEvents(Recording(log));

    interstitial->Load(host::AdRequest::Build(true));
    EXPECT_TRUE(log.empty());
    ads.Poll();
    EXPECT_FALSE(interstitial->IsLoaded());
    interstitial->Load(host::AdRequest::Build(false));
    ads.Poll();
    EXPECT_TRUE(interstitial->IsLoaded());

    EXPECT_EQ(log, (std::vector<std::string>{"failed no fill", "loaded"}));
    ASSERT_EQ(ads.Loads().size(), 2u);
    EXPECT_TRUE(ads.Loads()[0].request.NonPersonalized());
    EXPECT_EQ(ads.Loads()[0].request.extras.at("npa"), "1");
    EXPECT_TRUE(ads.Loads()[1].request.extras.empty());
    EXPECT_EQ(ads.Loads()[1].unitId, "unit-inter");
    EXPECT_EQ(ads.InitializeCalls(), (std::vector<std::string>{"app-EN"}));
    EXPECT_EQ(ads.MediationConsent(), false);
    EXPECT_EQ(ads.VolumeCalls(), (std::vector<float>{0.0f}));
}

TEST(FakeAdNetwork, RewardedVideoWatchedOrClosedEarly) {
    struct Case {
        bool watched;
        std::vector<std::string> events;
    };
    for (const Case& c : {Case{true, {"loaded", "opening", "reward coins 2", "closed"}},
                          Case{false, {"loaded", "opening", "closed"}}}) {
        testing::FakeAdNetwork ads;
        ads.SetReward({"coins", 2});
        std::vector<std::string> log;
        auto& video = ads.RewardedVideo();
        video.SetEvents(Recording(log));
        // A refused show is still recorded, which is why Shows() holds two entries below and the
        // first has shown set to false.
        EXPECT_FALSE(video.Show()) << "nothing loaded yet";
        video.Load(host::AdRequest::Build(true), "unit-video");
        ads.Poll();
        EXPECT_TRUE(video.Show());
        ads.Poll();
        EXPECT_EQ(ads.Showing(), host::AdFormat::RewardedVideo);
        // Finishing adds the reward event ahead of "closed", while closing early yields "closed"
        // alone. Either way the video is used up and needs another load.
        EXPECT_TRUE(c.watched ? ads.FinishShow() : ads.CloseShow());
        ads.Poll();
        EXPECT_EQ(log, c.events);
        EXPECT_FALSE(video.IsLoaded());
        ASSERT_EQ(ads.Shows().size(), 2u);
        EXPECT_FALSE(ads.Shows()[0].shown);
        EXPECT_TRUE(ads.Shows()[1].shown);
        EXPECT_EQ(ads.Shows()[1].unitId, "unit-video");
    }
}

TEST(FakeAdNetwork, AnInterstitialMayBeReplacedInsideItsOwnClosedHandler) {
    testing::FakeAdNetwork ads;
    std::unique_ptr<host::InterstitialAd> current;
    int requested = 0;
    // A named std::function lets the closed handler call request again. That call overwrites
    // current, destroying the old ad while its own handler is still running, so the double must
    // tolerate losing both handlers and ad mid-callback.
    std::function<void()> request = [&] {
        ++requested;
        current = ads.CreateInterstitial("unit-inter");
        host::AdEvents events;
        events.onAdClosed = [&] {
            current->SetEvents({});
            current->Destroy();
            request();
        };
        current->SetEvents(events);
        current->Load(host::AdRequest{});
    };
    request();
    ads.Poll();
    ASSERT_TRUE(current->Show());
    ads.Poll();
    ads.FinishShow();
    ads.Poll();
    // The closed handler starts a new load during the previous poll, so one more poll lets that
    // load complete.
    ads.Poll();
    EXPECT_EQ(requested, 2);
    EXPECT_TRUE(current->IsLoaded());
    // Only the explicit Destroy call counts; replacing the pointer adds nothing.
    EXPECT_EQ(ads.DestroyCalls(), 1);
}

TEST(FakeAdNetwork, BannerVisibilityFollowsLoadShowHideAndDestroy) {
    testing::FakeAdNetwork ads;
    auto banner = ads.CreateBanner("unit-banner", host::BannerSize::AdaptiveFullWidth,
                                   host::AdPosition::Bottom);
    banner->Load(host::AdRequest{});
    EXPECT_FALSE(banner->IsVisible());
    ads.Poll();
    // A loaded banner appears without Show, but Hide, Show and Destroy act at once, with no poll.
    EXPECT_TRUE(banner->IsVisible());
    banner->Hide();
    EXPECT_EQ(ads.VisibleBanners(), 0);
    banner->Show();
    EXPECT_EQ(ads.VisibleBanners(), 1);
    banner->Destroy();
    EXPECT_FALSE(banner->IsVisible());
    EXPECT_EQ(ads.CreatedAds()[0].format, host::AdFormat::Banner);
}

}  // namespace
