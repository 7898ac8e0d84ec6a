/*
 * Runs the start-up check on a PrizeScene and looks at which window it opens: the install prize
 * first, then the daily reward if a video is loaded, then the rate prompt. The check stops at the
 * first step that opens a window, and does nothing while another window is open. Each step leaves
 * its traces in the stores, so a missing "firstTime", "dayNo" or "launchDay" key is how the tests
 * tell that a step was not reached. Time is moved by hand, either by advancing the scene or by
 * setting the wall clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "progression/PrizeScene.h"

namespace {

using prize_test::At;
using prize_test::PrizeScene;
using namespace std::chrono_literals;

TEST(StartupChain, TheFirstStartOffersTheInstallPrizeTwoSecondsInAndOnlyThat) {
    PrizeScene s;
    // 1.8 s and then 2.2 s in total, on either side of the two seconds.
    s.t.Advance(1.8);
    EXPECT_FALSE(s.producer->prizeWindowShown);
    s.t.Advance(0.4);
    EXPECT_TRUE(s.producer->prizeWindowShown);
    EXPECT_FALSE(s.daily->rewardWindowShown);
    EXPECT_FALSE(s.t.prefs->HasKey("launchDay")) << "the rate check waits for a later round";

    // Closing the window is what gives the prize: the flag and the spin are checked after this
    // call, not after the window opens.
    s.producer->HidePrizeForInstall();
    EXPECT_FALSE(s.producer->prizeWindowShown);
    EXPECT_EQ(s.t.prefs->GetInt("firstTime"), 1);
    EXPECT_EQ(s.Spins(), 1);
    // Given once: a second press, or a second window, gives nothing more.
    s.producer->HidePrizeForInstall();
    s.producer->ShowPrizeForInstall();
    s.producer->HidePrizeForInstall();
    EXPECT_EQ(s.Spins(), 1);
    EXPECT_FALSE(s.daily->rewardWindowShown) << "the chain runs again only at the next check";
}

TEST(StartupChain, TheInstallPrizeIsOneFlushOfTheFlagAndTheSpin) {
    PrizeScene s;
    s.producer->StartCheck();
    ASSERT_TRUE(s.producer->prizeWindowShown);
    // Counted once the window is open, so the differences hold just the flushes made by closing
    // it: one in each store, however many values were written.
    const int plain = s.t.prefs->FlushCount();
    const int secure = s.t.securePrefs->FlushCount();
    s.producer->HidePrizeForInstall();
    EXPECT_EQ(s.t.prefs->FlushCount() - plain, 1);
    EXPECT_EQ(s.t.securePrefs->FlushCount() - secure, 1);
}

TEST(StartupChain, ADueRewardWithAVideoReadyComesBeforeTheRatePrompt) {
    PrizeScene s;
    // Puts the install prize out of the way, so the check goes on to the later steps.
    s.Installed();
    s.producer->StartCheck();
    EXPECT_TRUE(s.daily->rewardWindowShown);
    EXPECT_FALSE(s.t.prefs->HasKey("launchDay"));
    // Taking it goes on down the chain: the first rate check starts the waiting period.
    s.daily->TakeReward();
    // The rate check stores the current time of the scene's clock as the start of the waiting
    // period and shows nothing yet.
    EXPECT_EQ(s.t.prefs->GetString("launchDay"), "2027-03-01T09:00:00.0000000Z");
    EXPECT_FALSE(s.rate->windowShown);
}

TEST(StartupChain, WithoutAVideoTheDailyRewardIsNotEvenTested) {
    PrizeScene s;
    s.Installed();
    s.video.loaded = false;
    s.producer->StartCheck();
    EXPECT_FALSE(s.daily->rewardWindowShown);
    // The key is missing, so the daily reward was skipped outright rather than tested and found
    // not due.
    EXPECT_FALSE(s.t.securePrefs->HasKey("dayNo"));
    EXPECT_TRUE(s.t.prefs->HasKey("launchDay")) << "the rate check ran instead";
}

TEST(StartupChain, NoCheckRunsWhileAnotherWindowIsOpen) {
    const struct {
        const char* open;
        void (*set)(PrizeScene&);
    } cases[] = {
        {"the game screen", [](PrizeScene& s) { s.gameShown = true; }},
        {"the bonus wheel", [](PrizeScene& s) { s.wheel->rouletteWindowShown = true; }},
        {"the daily reward", [](PrizeScene& s) { s.daily->rewardWindowShown = true; }},
        {"the rate prompt", [](PrizeScene& s) { s.rate->windowShown = true; }},
        {"the install prize", [](PrizeScene& s) { s.producer->prizeWindowShown = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        // Both states are needed: a new player would be stopped at the install prize, an installed
        // one at the daily reward or the rate check. Each pass uses a fresh scene, so one open
        // window cannot hide the effect of another.
        for (bool installed : {false, true}) {
            PrizeScene s;
            if (installed) s.Installed();
            c.set(s);
            s.producer->StartCheck();
            EXPECT_EQ(s.t.prefs->HasKey("firstTime"), installed);
            EXPECT_FALSE(s.t.securePrefs->HasKey("dayNo"));
            EXPECT_FALSE(s.t.prefs->HasKey("launchDay"));
            EXPECT_EQ(s.video.shows, 0);
            // In that case the table itself opened the prize window, so it is expected to be
            // shown.
            if (std::string(c.open) != "the install prize") {
                EXPECT_FALSE(s.producer->prizeWindowShown);
            }
        }
    }
}

TEST(StartupChain, AnOutrightWinShowsThePromptAtTheNextCheckEvenOnTheFirstDay) {
    PrizeScene s;
    s.Installed();
    // Without a video the daily reward is skipped, and each check reaches the rate prompt.
    s.video.loaded = false;
    s.producer->StartCheck();  // starts the waiting period
    s.producer->StartCheck();
    EXPECT_FALSE(s.rate->windowShown);
    // The clock has not moved since the waiting period began, so this event alone makes the prompt
    // due.
    s.rate->SignificantEventsHappened(1);
    s.producer->StartCheck();
    EXPECT_TRUE(s.rate->windowShown);
    // While it is open the chain stands still.
    s.producer->StartCheck();
    EXPECT_TRUE(s.rate->windowShown);
}

TEST(RatePrompt, LaterWaitsMoreThanADayWhateverTheCounters) {
    PrizeScene s("2027-03-01T09:00:00Z");
    s.Installed();
    s.video.loaded = false;
    s.producer->StartCheck();
    s.t.prefs->SetInt("usesTillShow", 0);  // five resumes: due
    s.t.clock.SetUtc(At("2027-03-01T10:00:00Z"));
    s.producer->StartCheck();
    ASSERT_TRUE(s.rate->windowShown);
    s.rate->ShowLaterRateUs();
    EXPECT_FALSE(s.rate->windowShown);
    EXPECT_EQ(s.t.prefs->GetInt("remindToShowRate"), 1);
    // The waiting period starts again from the moment of the answer, 10:00, not from the first
    // check at 09:00.
    EXPECT_EQ(s.t.prefs->GetString("launchDay"), "2027-03-01T10:00:00.0000000Z");
    // Measured as elapsed time, not by calendar date: 09:59:59 on the next day is still too early,
    // and so is exactly 24 hours. One second more is enough.
    for (const char* when : {"2027-03-01T10:00:01Z", "2027-03-01T23:59:00Z", "2027-03-02T09:59:59Z",
                             "2027-03-02T10:00:00Z"}) {
        s.t.clock.SetUtc(At(when));
        s.producer->StartCheck();
        EXPECT_FALSE(s.rate->windowShown) << when;
    }
    s.t.clock.SetUtc(At("2027-03-02T10:00:01Z"));
    s.producer->StartCheck();
    EXPECT_TRUE(s.rate->windowShown);
}

TEST(RatePrompt, AfterRateOrNeverItNeverShowsAgain) {
    for (bool rateNow : {true, false}) {
        SCOPED_TRACE(rateNow ? "rate" : "never");
        PrizeScene s;
        s.Installed();
        s.video.loaded = false;
        s.producer->StartCheck();
        s.rate->SignificantEventsHappened(1);
        s.producer->StartCheck();
        ASSERT_TRUE(s.rate->windowShown);
        if (rateNow)
            s.rate->RateUs();
        else
            s.rate->NeverShowRateUs();
        EXPECT_FALSE(s.rate->windowShown);
        EXPECT_EQ(s.t.prefs->GetInt("dontShowRate"), 1);
        // Thirty days is far past the one-day wait, so it is the stored "dontShowRate" that keeps
        // the prompt away.
        s.t.clock.ShiftWallClock(24h * 30);
        s.producer->StartCheck();
        EXPECT_FALSE(s.rate->windowShown);
    }
}

}  // namespace
