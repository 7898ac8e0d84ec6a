/*
 * Checks which advertisement follows a lost game, how the pacing clock and the rotation decide it,
 * and where the reward of a video goes. LoseAGame() plays one short game to its end and names what
 * appeared; its results depend on counters kept in the scene, so a run must use the same GameScene
 * throughout. The later tests work on AdsSingleton more directly, with a scripted ad network that
 * finishes, closes or fails on command.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "GameScene.h"

namespace {

using game_test::GameScene;

// Uses EXPECT because the ASSERT macros need a function that returns void. A bad text is reported
// and the default time is returned.
host::TimePoint At(const char* iso) {
    host::TimePoint t;
    EXPECT_TRUE(host::ParseIso8601(iso, t)) << iso;
    return t;
}

// One quick lost game; returns which advertisement followed it.
std::string LoseAGame(GameScene& g) {
    // Shown() counts since the scene began, so the counts before the game are kept and compared
    // with those after it.
    const int interstitials = g.Shown(host::AdFormat::Interstitial);
    const int videos = g.Shown(host::AdFormat::RewardedVideo);
    g.Start("classic");
    g.AnswerWrong();
    g.t.Advance(3.0);
    // Confirms the end of the game, the moment at which the advertisement is chosen.
    g.ui->HideEndGameButton();
    // The names are appended, so two advertisements at one end would give a joined text and fail
    // the comparison.
    std::string shown;
    if (g.Shown(host::AdFormat::Interstitial) > interstitials) shown += "interstitial";
    if (g.Shown(host::AdFormat::RewardedVideo) > videos) shown += "video";
    // A flag for a card on screen, not a count, so it must be read before HideInterstitial() below
    // clears it.
    if (g.promo->adInterstitialObjectSudoku) shown += "own";
    // The player sits the advertisement out; the next one loads.
    g.t.adNetwork->FinishShow();
    g.promo->HideInterstitial();
    g.ui->GoMenu();
    g.t.Advance(1.0);
    return shown;
}

TEST(EndOfGameAds, TheRotationOverARun) {
    GameScene g;
    std::vector<std::string> seen;
    // A game takes about 4 seconds, so the eight stay far below the two minutes and the count of
    // games alone decides: something appears at every second end, in the order interstitial, own
    // card, video, interstitial.
    for (int game = 0; game < 8; ++game) seen.push_back(LoseAGame(g));
    EXPECT_EQ(seen, (std::vector<std::string>{"", "interstitial", "", "own", "", "video", "",
                                              "interstitial"}));
    // Two minutes after the last network interstitial an advertisement is due at every end,
    // whatever the count of games says; the own card came once in the run.
    g.t.clock.ShiftWallClock(std::chrono::minutes(2));
    seen.clear();
    // The video doesn't restart the two minutes, so the interstitial follows at the very next end.
    // That one does restart them, and the third end goes back to the count and shows nothing.
    for (int game = 0; game < 3; ++game) seen.push_back(LoseAGame(g));
    EXPECT_EQ(seen, (std::vector<std::string>{"video", "interstitial", ""}));
}

TEST(EndOfGameAds, WithoutAVideoTheRotationFallsBackToAnInterstitial) {
    GameScene g;
    // Sets the rotation to the point where a video is due at this very end: an interstitial was
    // the last network advertisement, the own card has had its turn, and the countdown is at 1.
    g.logic->lastAdInterstitial = true;
    g.logic->myAdInterstitialShowed = true;
    g.logic->tillNextVideo = 1;
    g.t.adNetwork->ScriptLoads({false});
    g.ads->RequestRewardedVideo();
    g.t.RunFrames(2);
    ASSERT_FALSE(g.ads->CanShowRewardedAd());
    g.logic->CheckToShowVideo();
    EXPECT_EQ(g.Shown(host::AdFormat::Interstitial), 1);
    // The flag flips as after a real video, although an interstitial took its place, so the
    // rotation moves on instead of trying the video again at the next turn.
    EXPECT_FALSE(g.logic->lastAdInterstitial);
    EXPECT_EQ(g.logic->tillNextVideo, 2);
}

TEST(EndOfGameAds, AnInterstitialIsDueTwoWholeMinutesAfterTheLastOne) {
    GameScene g;
    g.t.clock.SetUtc(At("2027-03-01T10:00:00Z"));
    g.ads->ShowInterstatial();
    ASSERT_EQ(g.Shown(host::AdFormat::Interstitial), 1);
    struct Case {
        int secondsLater;
        bool due;
    } cases[] = {{0, false}, {60, false}, {119, false}, {120, true}, {3600, true}};
    // The cases give seconds since the interstitial, while the clock moves by steps: from 60 to
    // 119 it is shifted by 59.
    int last = 0;
    for (const auto& tc : cases) {
        g.t.clock.ShiftWallClock(std::chrono::seconds(tc.secondsLater - last));
        last = tc.secondsLater;
        EXPECT_EQ(g.ads->TimeToShowInterstitial(), tc.due) << tc.secondsLater;
    }
    // Only a shown network interstitial moves the pacing clock.
    g.t.adNetwork->FinishShow();
    g.t.RunFrames(2);
    g.promo->ShowInterstitial();
    // An hour has passed by now, so showing the own card would turn this to false if it restarted
    // the pacing.
    EXPECT_TRUE(g.ads->TimeToShowInterstitial());
}

TEST(EndOfGameAds, TheOwnCardCanBeClosedAfterFiveSecondsAndClosesItselfAtThirty) {
    GameScene g;
    g.promo->ShowInterstitial();
    EXPECT_TRUE(g.promo->adInterstitialObjectSudoku);
    EXPECT_FALSE(g.promo->interstitialCloseButton);
    EXPECT_EQ(g.promo->timerCloseTextSudoku, "5");
    EXPECT_EQ(g.promo->timerInterstitialTextSudoku, "30");
    // The banner is taken down while the card is open and must be back once the card has closed
    // itself.
    EXPECT_EQ(g.t.adNetwork->VisibleBanners(), 0);
    g.t.Advance(4.0);
    EXPECT_EQ(g.promo->timerCloseTextSudoku, "1");
    EXPECT_FALSE(g.promo->interstitialCloseButton);
    g.t.Advance(1.0);
    EXPECT_EQ(g.promo->timerCloseTextSudoku, "X");
    EXPECT_TRUE(g.promo->interstitialCloseButton);
    // 29 seconds in total: the last second before the card goes without being touched.
    g.t.Advance(24.0);
    EXPECT_TRUE(g.promo->adInterstitialObjectSudoku);
    EXPECT_EQ(g.promo->timerInterstitialTextSudoku, "1");
    g.t.Advance(1.0);
    EXPECT_FALSE(g.promo->adInterstitialObjectSudoku);
    EXPECT_EQ(g.t.adNetwork->VisibleBanners(), 1);
}

TEST(EndOfGameAds, VideoRewardsGoToWhatTheVideoWasFor) {
    GameScene g;
    g.t.clock.SetUtc(At("2027-03-02T06:30:00Z"));
    g.ads->ShowRewardedAdForAttempt();
    // Reports whether a show was open to finish; without one the checks below would say nothing
    // about rewards.
    ASSERT_TRUE(g.t.adNetwork->FinishShow());
    g.t.RunFrames(2);
    // Before 07:00 UTC the challenge day is still the previous one.
    EXPECT_EQ(g.t.securePrefs->GetInt("03/01/2027attempts", -1), 1);
    EXPECT_EQ(g.menu->challengeLifesText, "1");

    // Gives the next video time to load before it is asked for.
    g.t.Advance(1.0);
    g.ads->ShowRewardedAdForFreeSpin();
    ASSERT_TRUE(g.t.adNetwork->FinishShow());
    g.t.RunFrames(2);
    EXPECT_EQ(g.t.securePrefs->GetInt("spins", 0), 1);
    EXPECT_EQ(g.wheel->spinsNoText, "1");

    // A video closed early pays nothing, and its purpose is not paid by the next one.
    g.t.Advance(1.0);
    g.ads->ShowRewardedAdForFreeSpin();
    ASSERT_TRUE(g.t.adNetwork->CloseShow());
    g.t.Advance(1.0);
    // Names no purpose. Had the closed video left its free-spin flag set, this finished one would
    // pay a second spin.
    g.ads->ShowRewardedAd();
    ASSERT_TRUE(g.t.adNetwork->FinishShow());
    g.t.RunFrames(2);
    EXPECT_EQ(g.t.securePrefs->GetInt("spins", 0), 1);
}

TEST(EndOfGameAds, AGameRewardWithNoGameIsDropped) {
    testing::TestHost t;
    // Built on a bare host because GameScene would bring a GameLogic, and this test needs a reward
    // that nobody is there to take. The stores, the language and the ad id are therefore set by
    // hand.
    ASSERT_EQ(t.securePrefs->Open("Vq7#stud1o!Lx", "n1ghtSh0w5"), "");
    t.prefs->SetString("language", "EN");
    t.settings.Set(AdsSingleton::IdKey("EN", "rewardedVideoId"), "video");
    AdsSingleton* ads = nullptr;
    t.NewScene("Game", [&](host::Scene& s) { ads = &s.Add<AdsSingleton>("AdsSingleton"); });
    t.Advance(1.5);
    ads->ShowRewardedAdForFreezeHint();
    ASSERT_TRUE(ads->forFreezeHint);
    ASSERT_TRUE(t.adNetwork->FinishShow());
    t.RunFrames(2);
    // Dropped rather than kept, or a later video could pay for a freeze that nobody asked for.
    EXPECT_FALSE(ads->forFreezeHint);
}

TEST(EndOfGameAds, EveryRequestCarriesThePrivacyChoice) {
    // -1 means the key is not written at all. A missing choice and the value 1 both give
    // non-personalised requests; 2 alone gives personalised ones.
    for (int accepted : {-1, 1, 2}) {
        testing::TestHost t;
        ASSERT_EQ(t.securePrefs->Open("Vq7#stud1o!Lx", "n1ghtSh0w5"), "");
        t.prefs->SetString("language", "EN");
        if (accepted >= 0) t.prefs->SetInt("acceptedGDRP", accepted);
        t.NewScene("Game", [](host::Scene& s) { s.Add<AdsSingleton>("AdsSingleton"); });
        t.Advance(1.5);
        // Stops here if a load is missing, since the loop below would pass without checking it.
        ASSERT_EQ(t.adNetwork->Loads().size(), 3u);
        for (const auto& load : t.adNetwork->Loads())
            EXPECT_EQ(load.request.NonPersonalized(), accepted != 2) << accepted;
        EXPECT_EQ(t.adNetwork->MediationConsent(), accepted == 2);
    }
}

}  // namespace
