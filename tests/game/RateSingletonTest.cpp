/*
 * Checks when the rating prompt comes up and what its buttons and counters store. The state lives
 * in the preferences: the start of the waiting period, the uses and events still to go, and a
 * reminder flag. The first check only starts the waiting period, and later ones measure the wall
 * clock against it, so the tests set the clock first, check once and then shift the time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/clock.h"
#include "host/scene.h"
#include "platform/testing/FakeApp.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/TestHost.h"
#include "progression/RateSingleton.h"

namespace {

host::TimePoint At(const char* iso) {
    host::TimePoint t;
    // EXPECT and not ASSERT, because gtest's ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(host::ParseIso8601(iso, t)) << iso;
    return t;
}

// Language and package prefix are set before the object is created; together they make up the app
// id, with the language in lower case.
struct RateScene {
    RateScene() {
        t.prefs->SetString("language", "TRI");
        t.settings.Set("edition.packageIdPrefix", "com.velquor.quiz.");
        host::Scene& scene =
            t.NewScene("Game", [](host::Scene& s) { s.Add<RateSingleton>("RateSingleton"); });
        rate = RateSingleton::_instance;
        // A second copy gives way to the first.
        scene.Add<RateSingleton>("Second");
        // The second copy is gone only after a frame, so the checks wait for it.
        t.RunFrames(1);
        EXPECT_EQ(RateSingleton::_instance, rate);
        EXPECT_EQ(scene.Get<RateSingleton>(), rate);
        t.clock.SetUtc(At("2027-02-10T10:00:00Z"));
    }
    testing::TestHost t;
    RateSingleton* rate = nullptr;
};

TEST(RateSingleton, TheRoundTripFormReadsBackExactly) {
    // 125 milliseconds must come out as seven digits, .1250000.
    const host::TimePoint t = At("2027-02-10T10:00:00Z") + std::chrono::milliseconds(125);
    EXPECT_EQ(RateSingleton::FormatRoundTrip(t), "2027-02-10T10:00:00.1250000Z");
    EXPECT_EQ(RateSingleton::ParseRoundTrip(RateSingleton::FormatRoundTrip(t)), t);
    // Refused are an empty text, one without a fraction, 31 February, a space in place of the T,
    // and a letter among the digits.
    for (const char* bad : {"", "2027-02-10T10:00:00Z", "2027-02-31T10:00:00.0000000Z",
                            "2027-02-10 10:00:00.0000000Z", "2027-02-10T10:00:00.000000xZ"})
        EXPECT_FALSE(RateSingleton::ParseRoundTrip(bad)) << bad;
}

TEST(RateSingleton, WhenThePromptIsDue) {
    // Without a reminder the prompt is due when either counter reaches 0 or after two days: 47
    // hours is too early, 49 is enough. With a reminder only a day's wait counts, so at 23 hours
    // even two counters at 0 do not bring it up.
    struct Case {
        const char* name;
        int uses, events, remind;
        int hoursLater;
        bool shown;
    } cases[] = {
        {"still waiting", 5, 1, 0, 47, false},         {"five resumes", 0, 1, 0, 1, true},
        {"one outright win", 5, 0, 0, 1, true},        {"more than two days", 5, 1, 0, 49, true},
        {"reminder within a day", 0, 0, 1, 23, false}, {"reminder after a day", 5, 1, 1, 25, true},
    };
    for (const auto& tc : cases) {
        RateScene s;
        s.rate->CheckToShowRateWindow();  // the first check only starts the waiting period
        EXPECT_FALSE(s.rate->windowShown) << tc.name;
        EXPECT_EQ(s.t.prefs->GetString("launchDay"), "2027-02-10T10:00:00.0000000Z");
        // Written after the first check, so that these values replace the starting ones.
        s.t.prefs->SetInt("usesTillShow", tc.uses);
        s.t.prefs->SetInt("significantEventsTillShow", tc.events);
        s.t.prefs->SetInt("remindToShowRate", tc.remind);
        s.t.clock.ShiftWallClock(std::chrono::hours(tc.hoursLater));
        s.rate->CheckToShowRateWindow();
        EXPECT_EQ(s.rate->windowShown, tc.shown) << tc.name;
    }
}

TEST(RateSingleton, TheButtonsAndTheCounters) {
    RateScene s;
    s.rate->CheckToShowRateWindow();
    s.rate->SignificantEventsHappened(1);
    EXPECT_EQ(s.t.prefs->GetInt("significantEventsTillShow"), 0);
    s.rate->OnApplicationPause(true);
    s.rate->OnApplicationPause(false);
    // Pausing and coming back takes off one use, from 5 to 4.
    EXPECT_EQ(s.t.prefs->GetInt("usesTillShow"), 4);

    s.rate->CheckToShowRateWindow();
    // Due because the only event needed has happened, though no time has passed.
    ASSERT_TRUE(s.rate->windowShown);
    s.t.clock.ShiftWallClock(std::chrono::hours(3));
    s.rate->ShowLaterRateUs();
    EXPECT_FALSE(s.rate->windowShown);
    // Choosing later starts the waiting period again from the present time, 10:00 plus three
    // hours.
    EXPECT_EQ(s.t.prefs->GetString("launchDay"), "2027-02-10T13:00:00.0000000Z");

    s.rate->RateUs();
    EXPECT_EQ(s.rate->GetAndroidAppId(), "com.velquor.quiz.tri");
    EXPECT_EQ(s.t.app->OpenedUrls().back(), "market://details?id=com.velquor.quiz.tri");
    s.t.clock.ShiftWallClock(std::chrono::hours(24 * 30));
    s.rate->CheckToShowRateWindow();
    // Once the player has gone to rate, even 30 days do not bring the prompt back.
    EXPECT_FALSE(s.rate->windowShown);
}

}  // namespace
