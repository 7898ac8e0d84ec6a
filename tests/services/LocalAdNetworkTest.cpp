/*
 * Drives the desktop ad network with a clock that the tests move by hand, so load delays,
 * countdowns and creative lengths are checked to a tenth of a second without real waiting. An ad
 * goes through a fixed order: the network is initialised, events are set, Load is called, polls
 * carry it past the delay, then Show puts it on screen and later polls deliver its events.
 * Recording turns those events into strings stamped with the time, and the tests compare the whole
 * list. The fill test replays the seeded random generator to predict which loads succeed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ServiceTestSupport.h"
#include "host/random.h"
#include "platform/desktop/LocalAdNetwork.h"

namespace {

// Both arguments are kept by reference, so the vector and the clock must outlive the ad that holds
// these events. Times are rounded to tenths: 5.2 gives 52.5 and is cut to "@52", and the added
// half also absorbs a product that lands just under 52.
host::AdEvents Recording(std::vector<std::string>& log, const double& now) {
    auto at = [&now](std::string what) {
        return what + " @" + std::to_string(static_cast<int>(now * 10 + 0.5));
    };
    host::AdEvents e;
    // The helper is copied into each handler because it is a local that ends with this function.
    // The copy still refers to the caller's clock, so the stamp is the time of the event and not
    // of this call.
    e.onAdLoaded = [&log, at] { log.push_back(at("loaded")); };
    e.onAdFailedToLoad = [&log, at](const std::string& error) {
        log.push_back(at("failed " + error));
    };
    e.onAdOpening = [&log, at] { log.push_back(at("opening")); };
    e.onAdClosed = [&log, at] { log.push_back(at("closed")); };
    e.onUserEarnedReward = [&log, at](const host::AdReward& r) {
        log.push_back(at("reward " + r.type));
    };
    return e;
}

class LocalAdNetworkTest : public ::testing::Test {
 protected:
    // The generator has a fixed seed and is declared before the network that receives it, as
    // members are built in declaration order.
    explicit LocalAdNetworkTest(desktop::LocalAdNetwork::Options options = {})
        : random(7),
          ads(
              random, [this] { return now; }, options) {
        // Loads fail until an application id has been given, so this is done for all tests of the
        // fixture.
        ads.Initialize("app-EN");
    }
    // Frames of a tenth of a second until `seconds` have passed.
    void Run(double seconds) {
        // Time is counted in whole milliseconds so that many steps of a tenth do not add up
        // rounding errors. The clock moves before each poll: Run(0.2) from zero polls at 0.1 and
        // 0.2. A length that is no multiple of a tenth runs over, so 0.25 would end at 0.3.
        long end = ms + static_cast<long>(seconds * 1000 + 0.5);
        while (ms < end) {
            ms += 100;
            now = ms / 1000.0;
            ads.Poll();
        }
    }

    long ms = 0;
    double now = 0;
    host::PcgRandom random;
    desktop::LocalAdNetwork ads;
    std::vector<std::string> log;
};

TEST_F(LocalAdNetworkTest, LoadCompletesAfterTheDelayAndShowPlaysTheCreativeToItsEnd) {
    auto& video = ads.RewardedVideo();
    video.SetEvents(Recording(log, now));
    video.Load(host::AdRequest::Build(true), "unit-video");
    // No time has passed since Load, so this poll must neither finish the load nor report
    // anything.
    ads.Poll();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(video.IsLoaded());
    Run(0.2);
    EXPECT_TRUE(video.IsLoaded());

    ASSERT_TRUE(video.Show());
    // Showing uses the ad up: another Load is needed before the next Show.
    EXPECT_FALSE(video.IsLoaded());
    Run(2.0);
    auto creative = ads.CurrentCreative();
    ASSERT_TRUE(creative);
    EXPECT_EQ(creative->format, host::AdFormat::RewardedVideo);
    EXPECT_EQ(creative->unitId, "unit-video");
    // The clock reads 2.2 here and Show was at 0.2, so elapsed counts from Show and not from the
    // opening event at 0.3. The difference of two such doubles is not exact, hence the tolerance.
    EXPECT_NEAR(creative->elapsed, 2.0, 1e-6);
    EXPECT_DOUBLE_EQ(creative->duration, 5.0);
    Run(3.0);
    EXPECT_FALSE(ads.CurrentCreative());

    // Show at 0.2 s: opening on the next frame, reward and closed once 5 s have played.
    EXPECT_EQ(log, (std::vector<std::string>{"loaded @2", "opening @3", "reward reward @52",
                                             "closed @52"}));
}

TEST_F(LocalAdNetworkTest, AnInterstitialClosesOnlyAfterItsCountdownOrByItselfAtItsEnd) {
    // The first pass closes by hand at the first permitted moment, the second lets the ad run out.
    // Both use the same clock, so the second starts at 3.3 s and expected times must be relative
    // to shownAt.
    for (bool playerCloses : {true, false}) {
        log.clear();
        auto interstitial = ads.CreateInterstitial("unit-inter");
        interstitial->SetEvents(Recording(log, now));
        interstitial->Load(host::AdRequest{});
        Run(0.2);
        const long shownAt = ms;
        ASSERT_TRUE(interstitial->Show());
        // One frame short of the 3 second countdown, to catch a close that is allowed too early.
        Run(2.9);
        host::AdScreen screen = ads.Screen();
        ASSERT_TRUE(screen.showing);
        EXPECT_EQ(screen.showing->format, host::AdFormat::Interstitial);
        EXPECT_DOUBLE_EQ(screen.showing->duration, 3.0) << "the close countdown";
        EXPECT_FALSE(screen.showing->closable);
        EXPECT_FALSE(ads.CloseShowing()) << "not before the countdown ends";
        Run(0.1);
        ASSERT_TRUE(ads.Screen().showing->closable);
        if (playerCloses) {
            ASSERT_TRUE(ads.CloseShowing());
            // CloseShowing only ends the creative. The closed event comes with this next frame,
            // which is why 3.1 and not 3.0 is expected below.
            Run(0.1);
        } else {
            // Together with the 3.0 s already run this makes 29.9, the last frame on which the ad
            // must still be up.
            Run(26.9);
            EXPECT_TRUE(ads.Screen().showing) << "it stays until 30 s";
            Run(0.1);
        }
        EXPECT_FALSE(ads.Screen().showing);
        // Converts seconds after Show into the stamp that Recording writes. In the second pass
        // shownAt is 3500, so 0.1 becomes 35 + 1 + 0.5, cut to "36".
        const auto tenths = [shownAt](double seconds) {
            return std::to_string(static_cast<int>(shownAt / 100 + seconds * 10 + 0.5));
        };
        EXPECT_EQ(log,
                  (std::vector<std::string>{"loaded @" + tenths(-0.0), "opening @" + tenths(0.1),
                                            "closed @" + tenths(playerCloses ? 3.1 : 30.0)}));
    }
}

TEST_F(LocalAdNetworkTest, TheScreenReportsTheShownBannerAndTheVideoOnScreen) {
    auto banner = ads.CreateBanner("unit-banner", host::BannerSize::AdaptiveFullWidth,
                                   host::AdPosition::Bottom);
    EXPECT_FALSE(ads.Screen().bannerShown) << "not before it has loaded";
    banner->Load(host::AdRequest{});
    Run(0.2);
    host::AdScreen screen = ads.Screen();
    // Loading alone makes a banner visible, with no call to Show. Show is needed only to undo
    // Hide, and then without a new load.
    EXPECT_TRUE(screen.bannerShown);
    EXPECT_EQ(screen.bannerUnitId, "unit-banner");
    EXPECT_EQ(screen.bannerPosition, host::AdPosition::Bottom);
    EXPECT_FALSE(screen.showing);
    banner->Hide();
    EXPECT_FALSE(ads.Screen().bannerShown);
    banner->Show();
    EXPECT_TRUE(ads.Screen().bannerShown);

    // A video may be skipped at once, and a skip pays nothing.
    auto& video = ads.RewardedVideo();
    video.SetEvents(Recording(log, now));
    video.Load(host::AdRequest{}, "unit-video");
    Run(0.2);
    ASSERT_TRUE(video.Show());
    Run(1.5);
    screen = ads.Screen();
    ASSERT_TRUE(screen.showing);
    EXPECT_EQ(screen.showing->format, host::AdFormat::RewardedVideo);
    EXPECT_NEAR(screen.showing->elapsed, 1.5, 1e-6);
    EXPECT_DOUBLE_EQ(screen.showing->duration, 5.0);
    EXPECT_TRUE(screen.showing->closable);
    EXPECT_TRUE(screen.bannerShown) << "the banner stays beneath";
    ASSERT_TRUE(ads.CloseShowing());
    Run(0.1);
    EXPECT_FALSE(ads.Screen().showing);
    // The stamp after the name varies, so only the start of the line is compared.
    EXPECT_EQ(log.back().rfind("closed", 0), 0u);
    for (const std::string& line : log) EXPECT_EQ(line.find("reward"), std::string::npos) << line;
    EXPECT_FALSE(ads.CloseShowing()) << "nothing on screen";

    banner->Destroy();
    EXPECT_FALSE(ads.Screen().bannerShown);
}

// Both calls cut a rewarded video short after one second. Skipping counts as having watched to the
// end and pays the reward, while closing early pays nothing.
TEST_F(LocalAdNetworkTest, SkipAndEarlyCloseEndTheCreativeOnTheNextFrame) {
    struct Case {
        bool skip;
        std::vector<std::string> events;
    };
    for (const Case& c :
         {Case{true, {"opening", "reward", "closed"}}, Case{false, {"opening", "closed"}}}) {
        std::vector<std::string> seen;
        auto& video = ads.RewardedVideo();
        host::AdEvents events;
        events.onAdOpening = [&] { seen.push_back("opening"); };
        events.onUserEarnedReward = [&](const host::AdReward&) { seen.push_back("reward"); };
        events.onAdClosed = [&] { seen.push_back("closed"); };
        // The rewarded video is one object used by both passes, so its handlers are replaced
        // before anything else happens. The earlier ones refer to a vector that ended with the
        // previous pass.
        video.SetEvents(events);
        video.Load(host::AdRequest{}, "unit-video");
        Run(0.2);
        ASSERT_TRUE(video.Show());
        Run(1.0);
        EXPECT_TRUE(c.skip ? ads.SkipToEnd() : ads.CloseEarly());
        // The one entry is the opening from the run before. The rest must wait for a poll, so
        // callers never get a handler called from within their own skip or close.
        EXPECT_EQ(seen.size(), 1u) << "nothing inside the call";
        Run(0.1);
        EXPECT_EQ(seen, c.events);
        EXPECT_FALSE(ads.SkipToEnd()) << "nothing on screen any more";
    }
}

TEST_F(LocalAdNetworkTest, ShowWithoutALoadedAdFailsWithALogLine) {
    services_test::LogRecorder recorder;
    auto interstitial = ads.CreateInterstitial("unit-inter");
    interstitial->SetEvents(Recording(log, now));
    EXPECT_FALSE(interstitial->Show());
    EXPECT_FALSE(ads.RewardedVideo().Show());
    Run(1.0);
    // A refused Show is reported by its return value and the log only, and no ad event follows
    // even after a second of polling.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(recorder.Count("[AdNetwork] show of the interstitial unit-inter without a loaded ad"),
              1);
    EXPECT_EQ(recorder.Count("[AdNetwork] show of the rewarded video"), 1);

    // One creative at a time.
    auto second = ads.CreateInterstitial("unit-second");
    interstitial->Load(host::AdRequest{});
    second->Load(host::AdRequest{});
    Run(0.2);
    EXPECT_TRUE(interstitial->Show());
    // Refused at once, although no poll has yet delivered the first ad's opening event. The
    // refusal does not use up the second ad, which stays loaded for a later Show.
    EXPECT_FALSE(second->Show());
    EXPECT_TRUE(second->IsLoaded());
}

TEST_F(LocalAdNetworkTest, LoadsWithoutIdsFailWithTheirReason) {
    std::vector<std::string> seen;
    auto noUnit = ads.CreateInterstitial("");
    noUnit->SetEvents(Recording(seen, now));
    noUnit->Load(host::AdRequest{});

    double t = 0;
    host::PcgRandom r(1);
    desktop::LocalAdNetwork uninitialised(r, [&t] { return t; });
    auto early = uninitialised.CreateInterstitial("unit-inter");
    early->SetEvents(Recording(seen, now));
    early->Load(host::AdRequest{});
    uninitialised.Poll();

    desktop::LocalAdNetwork noApp(r, [&t] { return t; });
    noApp.Initialize("");
    noApp.RewardedVideo().SetEvents(Recording(seen, now));
    noApp.RewardedVideo().Load(host::AdRequest{}, "unit-video");
    noApp.Poll();
    ads.Poll();

    // The order is that of the polls, not of the loads: the ad without a unit was loaded first,
    // but its network is polled last. The clocks never move, so these failures need a poll but no
    // delay.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"failed the ad network is not initialised @0",
                                        "failed no application id @0", "failed no ad unit id @0"}));
}

TEST_F(LocalAdNetworkTest, AnInterstitialMayBeReplacedInsideItsOwnClosedHandler) {
    std::unique_ptr<host::InterstitialAd> current;
    int requested = 0;
    // A named std::function, so that the closed handler can call it again through its reference.
    // It must therefore outlive the ads it creates.
    std::function<void()> request = [&] {
        ++requested;
        current = ads.CreateInterstitial("unit-inter");
        host::AdEvents events;
        events.onAdClosed = [&] {
            // This clears the events that hold the running handler, and request() then destroys
            // the ad itself. A network that called the stored handler in place, or touched the ad
            // afterwards, would be using destroyed objects.
            current->SetEvents({});
            current->Destroy();
            request();
        };
        current->SetEvents(events);
        current->Load(host::AdRequest{});
    };
    request();
    Run(0.2);
    ASSERT_TRUE(current->Show());
    Run(3.0);
    ASSERT_TRUE(ads.CloseShowing());
    Run(0.1);
    EXPECT_EQ(requested, 2);
    // Time for the replacement to load, which shows that it took its place as a working ad.
    Run(0.2);
    EXPECT_TRUE(current->IsLoaded());
}

TEST_F(LocalAdNetworkTest, BannerStateFollowsLoadHideShowAndDestroy) {
    auto banner = ads.CreateBanner("unit-banner", host::BannerSize::AdaptiveFullWidth,
                                   host::AdPosition::Bottom);
    banner->Load(host::AdRequest::Build(true));
    EXPECT_FALSE(banner->IsVisible());
    Run(0.2);
    EXPECT_TRUE(banner->IsVisible());
    banner->Hide();
    EXPECT_FALSE(banner->IsVisible());
    // Hiding changes visibility only, so the loaded ad is still there for Show to bring back.
    EXPECT_TRUE(banner->IsLoaded());
    banner->Show();
    EXPECT_TRUE(banner->IsVisible());
    banner->Destroy();
    EXPECT_FALSE(banner->IsVisible());
    EXPECT_FALSE(ads.CurrentCreative()) << "a banner is no creative on screen";
}

// Each load may take exactly one draw from the generator. An extra draw anywhere in load, show or
// close would shift the sequence and set the counts apart from the replay.
TEST(LocalAdNetwork, FillsFollowTheSeededDraws) {
    constexpr int kLoads = 400;
    for (double fill : {0.0, 0.3, 0.75, 1.0}) {
        double now = 0;
        host::PcgRandom random(2024);
        desktop::LocalAdNetwork::Options options;
        options.fillRate = fill;
        desktop::LocalAdNetwork ads(
            random, [&now] { return now; }, options);
        ads.Initialize("app");
        auto ad = ads.CreateInterstitial("unit");
        int fills = 0, failures = 0;
        host::AdEvents events;
        events.onAdLoaded = [&] { ++fills; };
        events.onAdFailedToLoad = [&](const std::string&) { ++failures; };
        ad->SetEvents(events);
        for (int i = 0; i < kLoads; ++i) {
            ad->Load(host::AdRequest{});
            now += 0.2;
            ads.Poll();
            // A filled ad is shown and closed so that the next round starts with nothing loaded
            // and nothing on screen. The clock jumps 3.0 s to the end of the countdown, before
            // which CloseShowing would return false.
            if (ad->IsLoaded()) {
                ASSERT_TRUE(ad->Show());
                now += 3.0;
                ASSERT_TRUE(ads.CloseShowing());
                ads.Poll();
            }
        }

        // The same seed drawn the same way decides every load.
        host::PcgRandom replay(2024);
        int expected = 0;
        for (int i = 0; i < kLoads; ++i)
            if (fill >= 1.0 || replay.Range(0.0f, 1.0f) < fill) ++expected;
        EXPECT_EQ(fills, expected) << fill;
        EXPECT_EQ(fills + failures, kLoads);
        // For a rate of 0.3 the standard deviation over 400 loads is about 0.023, so 0.07 allows
        // roughly three of them.
        EXPECT_NEAR(static_cast<double>(fills) / kLoads, fill, 0.07) << fill;
    }
}

TEST(LocalAdNetwork, KeepsVolumeAndConsentForTheScreenLayer) {
    double now = 0;
    host::PcgRandom random(1);
    desktop::LocalAdNetwork ads(random, [&now] { return now; });
    ads.Initialize("app-RU");
    ads.SetMediationConsent(true);
    ads.SetApplicationVolume(0);
    EXPECT_EQ(ads.AppId(), "app-RU");
    EXPECT_TRUE(ads.MediationConsent());
    EXPECT_EQ(ads.ApplicationVolume(), 0.0f);
    ads.SetApplicationVolume(3);
    // Volumes are limited to 1, so 3 is stored as full volume instead of being refused.
    EXPECT_EQ(ads.ApplicationVolume(), 1.0f);
}

}  // namespace
