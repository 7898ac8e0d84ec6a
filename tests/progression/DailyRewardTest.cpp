/*
 * Plays the seven-day reward cycle: CheckForReward reads the stored day and due time and fills the
 * window's fields, DoubleReward may raise the amount, and TakeReward pays it and stores the next
 * day with a new due time. The state lies in secure preferences and the clock is the test host's,
 * so most tests plant a day and a time and then make those calls in that order. Money days raise
 * the bank and the wallet together; the other days add spins. The last tests cover the countdown
 * text and the reading of stored times.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "progression/PrizeScene.h"
#include "support/LogCapture.h"

namespace {

using prize_test::At;
using prize_test::PrizeScene;
using namespace std::chrono_literals;

TEST(DailyReward, AFirstRewardPaysDayOneAndStartsADayOfWaiting) {
    PrizeScene s;
    s.Installed();
    ASSERT_TRUE(s.daily->CheckForReward());
    EXPECT_TRUE(s.daily->rewardWindowShown);
    EXPECT_EQ(s.daily->dayNo, 1);
    EXPECT_EQ(s.daily->rewardAmount, 500);
    EXPECT_TRUE(s.daily->moneyReward);
    EXPECT_TRUE(s.daily->adButtonShown);
    EXPECT_EQ(s.daily->dayTexts[0], "+ $500");
    // Cells are indexed by day minus one; days still to come have no label and are half
    // transparent.
    for (int later = 1; later < 7; ++later) {
        EXPECT_EQ(s.daily->dayTexts[later], "") << "day " << later + 1;
        EXPECT_FLOAT_EQ(s.daily->dayAlphas[later], 0.5f) << "day " << later + 1;
    }
    EXPECT_FLOAT_EQ(s.daily->dayAlphas[0], 1.0f);

    s.daily->TakeReward();
    EXPECT_FALSE(s.daily->rewardWindowShown);
    EXPECT_EQ(s.Secure("newHighscore"), "500");
    EXPECT_EQ(s.Secure("newPlayerMoney"), "500");
    EXPECT_EQ(s.highscoreShown, 1);
    EXPECT_EQ(s.t.securePrefs->GetInt("dayNo"), 2);
    EXPECT_EQ(s.Secure("rewardTime"), "2027-03-02T09:00:00.000Z");
    // A whole day left would read 24:00, so the label is held at 23:59.
    EXPECT_EQ(s.daily->timerLabel, "23:59");
    // Not due again until the day is over.
    EXPECT_FALSE(s.daily->CheckForReward());
    EXPECT_FALSE(s.daily->rewardWindowShown);
}

TEST(DailyReward, EveryDayOfTheCyclePaysItsRewardAndOffersTheNextDay) {
    const struct {
        int day;
        int64_t money;
        int spins;
        const char* label;
        // The day stored after taking the reward; day 7 leads back to day 1.
        int next;
    } cases[] = {
        {1, 500, 0, "+ $500", 2},
        {2, 0, 1, "+ 1", 3},
        {3, 2'000, 0, "+ $2,000", 4},
        {4, 0, 1, "+ 1", 5},
        {5, 100'000, 0, "+ $100,000", 6},
        {6, 0, 2, "+ 2", 7},
        {7, 1'500'000, 0, "+ $1,500,000", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("day " + std::to_string(c.day));
        PrizeScene s;
        s.Installed();
        // This due time has passed, but by less than the two days that would restart the cycle.
        s.Planted(c.day, At("2027-03-01T08:00:00Z"));
        ASSERT_TRUE(s.daily->CheckForReward());
        EXPECT_EQ(s.daily->dayNo, c.day);
        EXPECT_EQ(s.daily->dayTexts[c.day - 1], c.label);
        for (int d = 1; d <= 7; ++d)
            EXPECT_EQ(s.daily->dayTexts[d - 1].empty(), d > c.day) << "cell " << d;
        s.daily->TakeReward();
        // On a spins day the money entries are not written at all, not even as 0.
        EXPECT_EQ(s.Secure("newHighscore"), c.money ? std::to_string(c.money) : "<absent>");
        EXPECT_EQ(s.Secure("newPlayerMoney"), c.money ? std::to_string(c.money) : "<absent>");
        EXPECT_EQ(s.Spins(), c.spins);
        EXPECT_EQ(s.t.securePrefs->GetInt("dayNo"), c.next);
    }
}

// Being late never costs the reward on offer, just the place in the cycle: day 3 taken 47:59 late
// leads to day 4, at 48:00 to day 1. Day 7 leads to day 1 either way.
TEST(DailyReward, TwoWholeDaysLateTheNextOfferIsDayOneAgain) {
    const struct {
        int day;
        std::chrono::minutes late;
        int next;
    } cases[] = {
        {3, 0min, 4}, {3, 47h + 59min, 4},  // a day and 23 hours still moves the cycle on
        {3, 48h, 1},  {4, 72h, 1},  // day 4 taken three days late: its spin is paid all the same
        {7, 47h, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("day " + std::to_string(c.day) + ", " + std::to_string(c.late.count()) +
                     " minutes late");
        PrizeScene s;
        s.Installed();
        // Planted from the clock's own time, so the lateness is exact to the minute.
        s.Planted(c.day, s.t.clock.UtcNow() - c.late);
        ASSERT_TRUE(s.daily->CheckForReward());
        const int64_t spinsBefore = s.Spins();
        s.daily->TakeReward();
        EXPECT_EQ(s.t.securePrefs->GetInt("dayNo"), c.next);
        if (c.day == 4) {
            EXPECT_EQ(s.Spins(), spinsBefore + 1);
        }
    }
}

TEST(DailyReward, DoublingPaysTwiceTheRewardOnceAndRelabelsTodaysCell) {
    const struct {
        int day;
        int64_t money;
        int spins;
        const char* label;
    } cases[] = {
        {1, 1'000, 0, "+ $1,000"},
        {6, 0, 4, "+ 4"},
        {7, 3'000'000, 0, "+ $3,000,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("day " + std::to_string(c.day));
        PrizeScene s;
        s.Installed();
        s.Planted(c.day, At("2027-03-01T08:00:00Z"));
        ASSERT_TRUE(s.daily->CheckForReward());
        // The video's reward counts only for a video this window asked for.
        s.daily->DoubleReward();
        EXPECT_FALSE(s.daily->rewardDoubled);
        s.daily->ShowAdForDouble();
        EXPECT_EQ(s.video.shows, 1);
        // The button goes once the video has been asked for, so a second one cannot be started
        // from it.
        EXPECT_FALSE(s.daily->adButtonShown);
        s.daily->DoubleReward();
        s.daily->DoubleReward();  // a second reward event doubles nothing more
        // Doubling changes the offer and its label, 1,500,000 to 3,000,000 on day 7; nothing is
        // paid before TakeReward.
        EXPECT_EQ(s.daily->dayTexts[c.day - 1], c.label);
        s.daily->TakeReward();
        EXPECT_EQ(s.Secure("newPlayerMoney"), c.money ? std::to_string(c.money) : "<absent>");
        EXPECT_EQ(s.Spins(), c.spins);
    }
}

TEST(DailyReward, WithoutAVideoTheButtonStaysHiddenAndTheRewardIsTakenPlain) {
    PrizeScene s;
    s.Installed();
    // Must come before CheckForReward, which decides whether the button is shown.
    s.video.loaded = false;
    ASSERT_TRUE(s.daily->CheckForReward());
    EXPECT_FALSE(s.daily->adButtonShown);
    s.daily->ShowAdForDouble();
    EXPECT_EQ(s.video.shows, 0);
    s.daily->TakeReward();
    EXPECT_EQ(s.Secure("newPlayerMoney"), "500");
}

TEST(DailyReward, NothingIsPaidWithoutTheWindowAndABadDayKeepsItClosed) {
    PrizeScene s;
    s.Installed();
    test_support::LogCapture log;
    s.daily->TakeReward();
    EXPECT_EQ(s.Secure("newPlayerMoney"), "<absent>");
    EXPECT_FALSE(s.t.securePrefs->HasKey("dayNo"));
    EXPECT_TRUE(log.Has("[DailyRewardSingleton] no reward is on offer to take"));

    // Day 9 is outside the cycle of seven. The reward counts as due, so the call returns true, but
    // no window opens and the take that follows leaves the stored day alone.
    s.Planted(9, At("2027-03-01T08:00:00Z"));
    EXPECT_TRUE(s.daily->CheckForReward());
    EXPECT_FALSE(s.daily->rewardWindowShown);
    s.daily->TakeReward();
    EXPECT_EQ(s.t.securePrefs->GetInt("dayNo"), 9);
}

TEST(DailyReward, TheTakeIsOneFlushOfTheCycleAndThePayment) {
    for (bool money : {true, false}) {
        SCOPED_TRACE(money ? "money day" : "spins day");
        PrizeScene s;
        s.Installed();
        s.Planted(money ? 3 : 2, At("2027-03-01T08:00:00Z"));
        ASSERT_TRUE(s.daily->CheckForReward());
        // Counted as a difference, because setting up the scene may flush as well.
        const int flushes = s.t.securePrefs->FlushCount();
        s.daily->TakeReward();
        // One flush stores the payment and the next day together; with two, a crash in between
        // could keep one and lose the other.
        EXPECT_EQ(s.t.securePrefs->FlushCount() - flushes, 1);
    }
    PrizeScene s;
    s.Installed();
    ASSERT_TRUE(s.daily->CheckForReward());
    test_support::LogCapture log;
    s.t.securePrefs->SetFailSaves(true);
    s.daily->TakeReward();
    EXPECT_EQ(log.Count("[DailyRewardSingleton] the daily reward was not flushed"), 1);
}

TEST(DailyReward, TheCountdownShowsHoursAndMinutesLeftEveryMinute) {
    PrizeScene s;
    s.Installed();
    // After 61 seconds about 7:04:29 is left, and the label drops the seconds.
    s.Planted(2, s.t.clock.UtcNow() + 7h + 5min + 30s);
    s.t.RunFrames(1);
    s.t.Advance(61.0);  // the routine began with an empty store: its next turn reads it
    EXPECT_EQ(s.daily->timerLabel, "07:04");
    // This jump is longer than the time left, so the next turn finds the reward due and clears the
    // label.
    s.t.clock.ShiftWallClock(7h + 5min);
    s.t.Advance(60.0);
    EXPECT_EQ(s.daily->timerLabel, "");
    const struct {
        std::chrono::milliseconds left;
        const char* text;
    } spans[] = {{48h, "23:59"},
                 {24h, "23:59"},
                 {24h - 1min, "23:59"},
                 {7h + 5min + 59s, "07:05"},
                 {1min, "00:01"},
                 {59s, "00:00"},
                 {0s, ""},
                 {-5min, ""}};
    // Minutes are rounded down, so 59 seconds still shows "00:00", while nothing left or less
    // gives an empty text. Longer waits are held at 23:59.
    for (const auto& span : spans)
        EXPECT_EQ(DailyRewardSingleton::CountdownText(span.left), span.text);
}

TEST(DailyReward, TheStoredTimeReadsInTheFormsItWasWrittenIn) {
    const host::TimePoint utc = At("2026-12-26T05:05:00Z");
    // Used for the forms that carry no zone of their own; a text ending in Z or an offset gives
    // the same instant without it.
    const int zone = 120;  // the device two hours east of UTC: 07:05 local
    for (const char* text : {"2026-12-26T05:05:00.000Z", "2026-12-26T07:05:00+02:00",
                             "12/26/2026 07:05:00", "12/26/2026 7:05:00 AM"})
        EXPECT_EQ(DailyRewardSingleton::ParseRewardTime(text, zone), utc) << text;
    EXPECT_EQ(DailyRewardSingleton::ParseRewardTime("12/26/2026 7:05:00 PM", zone), utc + 12h);
    // In turn: empty, another date order, a day February does not have, hour 13 with PM, and no
    // seconds.
    for (const char* bad : {"", "26.12.2026 07:05:00", "02/30/2026 07:05:00",
                            "12/26/2026 13:05:00 PM", "12/26/2026 07:05"})
        EXPECT_FALSE(DailyRewardSingleton::ParseRewardTime(bad, zone)) << bad;

    // An unreadable time would hold the reward back for ever: it is offered, and logged.
    PrizeScene s;
    s.Installed();
    s.t.securePrefs->SetInt("dayNo", 3);
    s.t.securePrefs->SetString("rewardTime", "garbage");
    test_support::LogCapture log;
    EXPECT_TRUE(s.daily->CheckForReward());
    // The stored day survives; the unreadable time does not restart the cycle.
    EXPECT_EQ(s.daily->dayNo, 3);
    EXPECT_TRUE(log.Has("\"rewardTime\" cannot be read"));
}

}  // namespace
