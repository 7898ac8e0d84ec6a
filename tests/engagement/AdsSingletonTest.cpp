// The ad manager's rewards: a watched video pays the first purpose set, in the fixed order,
// and leaves the later ones as they are; what it pays reaches its receiver.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game/GameScene.h"

namespace {

using game_test::GameScene;

// Each row ties a reward flag of the ad manager to the game flag that receives the payment. Member
// pointers let the tests set, read and clear these flags by index on the objects of whichever
// scene they build; the name serves failure messages alone.
struct Purpose {
    const char* name;
    bool AdsSingleton::*flag;
    bool GameLogic::*gameFlag;  // null: paid at once, not through the game
};

// Row order is the expected order of payment, and positions carry meaning below: 1 is the spin, 2
// is the attempt, and the show calls of the last test follow the same sequence. Moving or
// inserting a row means changing those too.
constexpr Purpose kOrder[] = {
    {"forReward", &AdsSingleton::forReward, nullptr},
    {"forSpin", &AdsSingleton::forSpin, nullptr},
    {"forAttempt", &AdsSingleton::forAttempt, nullptr},
    {"forContinueGame", &AdsSingleton::forContinueGame, &GameLogic::shouldContinueGame},
    {"forFiftyHint", &AdsSingleton::forFiftyHint, &GameLogic::forFiftyHint},
    {"forZalHint", &AdsSingleton::forZalHint, &GameLogic::forZalHint},
    {"forCallHint", &AdsSingleton::forCallHint, &GameLogic::forCallHint},
    {"forChanceHint", &AdsSingleton::forChanceHint, &GameLogic::forChanceHint},
    {"forReplaceHint", &AdsSingleton::forReplaceHint, &GameLogic::forReplaceHint},
    {"forFreezeHint", &AdsSingleton::forFreezeHint, &GameLogic::forFreezeHint},
};

// The challenge day turns at 07:00 UTC: an extra attempt watched at 06:30 belongs to the
// day before, whose attempts the menu still shows.
TEST(AdsRewards, AnAttemptWatchedBeforeSevenCountsForThePreviousChallengeDay) {
    for (const auto& [now, key] : {std::pair{"2027-03-10T06:30:00Z", "03/09/2027attempts"},
                                   std::pair{"2027-03-10T07:00:00Z", "03/10/2027attempts"}}) {
        SCOPED_TRACE(now);
        // A new scene for each moment keeps the first payment out of the second count and label.
        GameScene g;
        host::TimePoint t;
        ASSERT_TRUE(host::ParseIso8601(now, t));
        g.t.clock.SetUtc(t);
        // Starting from a stored 0 and reading with default -1 tells the failures apart: 0 means
        // the attempt was not counted under this day, -1 that the key is gone.
        g.t.securePrefs->SetInt(key, 0);
        g.ads->forAttempt = true;
        g.ads->HandleRewardBasedVideoRewarded({"reward", 1});
        EXPECT_EQ(g.t.securePrefs->GetInt(key, -1), 1);
        EXPECT_EQ(g.menu->challengeLifesText, "1");
    }
}

TEST(AdsRewards, TheFirstPurposeSetInTheFixedOrderIsPaidAndTheLaterOnesWait) {
    GameScene g;
    const std::string attemptsKey = g.ads->GetDayString() + "attempts";
    constexpr size_t kCount = std::size(kOrder);
    for (size_t first = 0; first < kCount; ++first) {
        // With first = 2, flags 2 to 9 are raised; the reward must then clear flag 2 and leave 3
        // to 9 up.
        for (size_t k = first; k < kCount; ++k) g.ads->*kOrder[k].flag = true;
        // All passes share one scene and its totals build up, so each pass compares with the
        // counts just before its own reward.
        const int spins = g.t.securePrefs->GetInt("spins", 0);
        const int attempts = g.t.securePrefs->GetInt(attemptsKey, 0);

        g.ads->HandleRewardBasedVideoRewarded({"reward", 1});

        for (size_t k = 0; k < kCount; ++k) {
            EXPECT_EQ(g.ads->*kOrder[k].flag, k > first)
                << kOrder[first].name << " paid; " << kOrder[k].name;
            // Rows paid at once have no game flag to look at; among the others, only the paid
            // row's may be up.
            if (kOrder[k].gameFlag)
                EXPECT_EQ(g.logic->*kOrder[k].gameFlag, k == first)
                    << kOrder[first].name << " paid; game's " << kOrder[k].name;
        }
        EXPECT_EQ(g.t.securePrefs->GetInt("spins", 0), spins + (first == 1 ? 1 : 0));
        EXPECT_EQ(g.t.securePrefs->GetInt(attemptsKey, 0), attempts + (first == 2 ? 1 : 0));
        if (first == 2) EXPECT_EQ(g.menu->challengeLifesText, std::to_string(attempts + 1));

        // No frame runs here to use up a game flag. Without this reset, the one raised in pass 3
        // would still be up in pass 4, where only row 4's is expected.
        for (const Purpose& p : kOrder) {
            g.ads->*p.flag = false;
            if (p.gameFlag) g.logic->*p.gameFlag = false;
        }
    }
}

TEST(AdsRewards, EachShowForAPurposeSetsOnlyItsFlagAndNothingWithoutAVideo) {
    // Calls, not member pointers: two of these are virtual, and the sanitizer build misreads
    // a table of pointers to virtual members.
    const std::vector<std::function<void(AdsSingleton&)>> kShows = {
        [](AdsSingleton& a) { a.ShowRewardedAdForDoubleReward(); },
        [](AdsSingleton& a) { a.ShowRewardedAdForFreeSpin(); },
        [](AdsSingleton& a) { a.ShowRewardedAdForAttempt(); },
        [](AdsSingleton& a) { a.ShowRewardedAdToContinueGame(); },
        [](AdsSingleton& a) { a.ShowRewardedAdForFiftyHint(); },
        [](AdsSingleton& a) { a.ShowRewardedAdForZalHint(); },
        [](AdsSingleton& a) { a.ShowRewardedAdForCallHint(); },
        [](AdsSingleton& a) { a.ShowRewardedAdForChanceHint(); },
        [](AdsSingleton& a) { a.ShowRewardedAdForReplaceHint(); },
        [](AdsSingleton& a) { a.ShowRewardedAdForFreezeHint(); },
    };
    GameScene g;
    for (size_t i = 0; i < std::size(kShows); ++i) {
        // Checked before each show, since without a loaded video the call raises no flag.
        ASSERT_TRUE(g.ads->CanShowRewardedAd()) << kOrder[i].name;
        kShows[i](*g.ads);
        ASSERT_EQ(g.t.adNetwork->Showing(), host::AdFormat::RewardedVideo) << kOrder[i].name;
        for (size_t k = 0; k < std::size(kOrder); ++k)
            EXPECT_EQ(g.ads->*kOrder[k].flag, k == i) << kOrder[i].name << ": " << kOrder[k].name;
        // Skipped: the purpose goes with the video, and the next one loads.
        ASSERT_TRUE(g.t.adNetwork->CloseShow());
        // These frames let the closing be handled and the next video load, which the next round
        // needs.
        g.t.RunFrames(2);
        EXPECT_FALSE(g.ads->*kOrder[i].flag) << kOrder[i].name;
    }

    // The failure is scripted while a video is still ready: the free spin show uses that one up,
    // and the load after it fails.
    g.t.adNetwork->ScriptLoads({false});
    g.ads->ShowRewardedAdForFreeSpin();
    ASSERT_TRUE(g.t.adNetwork->CloseShow());
    g.t.RunFrames(2);
    ASSERT_FALSE(g.ads->CanShowRewardedAd());
    // Counted after the free spin show, so that one does not pass for a new show.
    const size_t shows = g.t.adNetwork->Shows().size();
    for (const auto& show : kShows) show(*g.ads);
    EXPECT_EQ(g.t.adNetwork->Shows().size(), shows) << "nothing is shown without a video";
    for (const Purpose& p : kOrder) EXPECT_FALSE(g.ads->*p.flag) << p.name;
}

}  // namespace
