// The provider's ads on the shipped screens: what each creative draws, that nothing below a
// full-screen ad takes input while it is up, and the video buttons while no video is loaded.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engagement/AdsOverlay.h"
#include "menu/MenuFixture.h"

namespace {

using menu_test::MenuScene;

void NoTutorial(testing::TestHost& t) { t.prefs->SetInt("tutorialShown", 1); }

template <class T = host::Element>
T* Find(MenuScene& g, const char* name) {
    T* e = g.t.CurrentScene()->Root().FindAs<T>(name);
    EXPECT_NE(e, nullptr) << name;
    return e;
}

std::vector<int> Usable(const MenuScene& g) {
    std::vector<int> out;
    for (int n = 1; n <= 4; ++n)
        if (g.logic->round.AnswerUsable(n)) out.push_back(n);
    return out;
}

// A finger's tap in the middle of the element, through the window's events.
void TapAt(MenuScene& g, const host::Element& e) {
    const host::Rect r = e.WorldRect();
    host::InputEvent down;
    down.type = host::InputEvent::Type::PointerDown;
    down.x = r.x + r.w / 2;
    down.y = r.y + r.h / 2;
    host::InputEvent up = down;
    up.type = host::InputEvent::Type::PointerUp;
    g.t.Engine().Inject(down);
    g.t.Engine().Inject(up);
    g.t.RunFrames(1);
}

// Question 2 of a classic game with the free fifty-fifty spent on question 1.
void ToSecondQuestionWithFiftySpent(MenuScene& g) {
    g.Start("classic");
    g.t.Advance(3.5);
    g.logic->UseHintFiftyFifty();
    g.PassQuestions(1);
    g.t.Advance(3.5);
    ASSERT_EQ(g.logic->questionNo, 2);
    ASSERT_EQ(Usable(g).size(), 4u);
}

TEST(AdsOverlay, WhileAVideoIsUpNoTapKeyOrNamedPressReachesTheGame) {
    MenuScene g(NoTutorial);
    ToSecondQuestionWithFiftySpent(g);
    auto* fifty = Find<host::Button>(g, "fiftyButton");
    ASSERT_TRUE(fifty && fifty->IsInteractable());
    TapAt(g, *fifty);
    ASSERT_EQ(g.t.adNetwork->Showing(), host::AdFormat::RewardedVideo);
    EXPECT_TRUE(g.adsOverlay->Covering()) << "at once, before the layer is next drawn";
    g.t.RunFrames(1);
    EXPECT_TRUE(Find(g, "adScreen")->ActiveInHierarchy());
    EXPECT_TRUE(Find(g, "adVideo")->ActiveInHierarchy());

    // A finger on an answer, the console's press of another, the back key and a second tap
    // on the fifty-fifty itself: none reaches the question beneath.
    TapAt(g, *Find(g, "answerBButton"));
    std::string why;
    EXPECT_FALSE(g.t.Engine().Tap("answerCButton", &why));
    EXPECT_NE(why.find("covered"), std::string::npos) << why;
    EXPECT_FALSE(g.t.Engine().Tap("fiftyButton"));
    g.Back();
    EXPECT_TRUE(g.logic->answerNow);
    EXPECT_EQ(Usable(g).size(), 4u) << "no answer was taken";
    EXPECT_FALSE(g.Shown("leaveGameWindow")) << "the back key stayed with the ad";
    EXPECT_EQ(g.t.adNetwork->Shows().size(), 1u);
    EXPECT_TRUE(g.adsOverlay->Covering());

    // The ad's own skip works, pays nothing, and gives the screens their input back.
    ASSERT_TRUE(g.t.Engine().Tap("adSkipButton"));
    g.t.RunFrames(2);
    EXPECT_FALSE(g.adsOverlay->Covering());
    EXPECT_FALSE(Find(g, "adScreen")->Active());
    EXPECT_EQ(g.logic->usedFiftyHint, 1);
    EXPECT_FALSE(g.logic->forFiftyHint);
    EXPECT_FALSE(g.ads->forFiftyHint) << "a skipped video's purpose is dropped";
    TapAt(g, *Find(g, "answerBButton"));
    EXPECT_TRUE(Usable(g).empty()) << "the answer is taken now";
}

TEST(AdsOverlay, TheVideoClimbsTheLadderAsItPlays) {
    MenuScene g(NoTutorial);
    g.ads->ShowRewardedAd();
    const char* rungs[] = {"$500", "$5,000", "$100,000", "$1,500,000", "$3,000,000"};
    struct Case {
        double elapsed;
        int lit;
        const char* secondsLeft;
        float fill;
    } cases[] = {
        {0.0, 0, "5", 0.0f}, {1.0, 1, "4", 0.2f}, {2.2, 2, "3", 0.44f}, {4.99, 4, "1", 0.998f}};
    for (const Case& c : cases) {
        g.t.adNetwork->SetShowingTime(c.elapsed, 5.0);
        g.t.RunFrames(1);
        EXPECT_EQ(Find<host::Label>(g, "adVideoTime")->Text(), c.secondsLeft) << c.elapsed;
        EXPECT_NEAR(Find<host::Image>(g, "adVideoProgress")->FillAmount(), c.fill, 1e-3);
        for (int i = 0; i < AdsOverlay::kRungs; ++i) {
            const std::string n = std::to_string(i + 1);
            auto* rung = Find<host::Image>(g, ("adVideoRung" + n).c_str());
            EXPECT_EQ(rung->gradientFill, i < c.lit) << c.elapsed << " rung " << n;
            EXPECT_EQ(Find<host::Label>(g, ("adVideoRungText" + n).c_str())->Text(), rungs[i]);
        }
    }
    EXPECT_TRUE(Find<host::Button>(g, "adSkipButton")->IsInteractable());
    EXPECT_FALSE(Find(g, "adInterstitial")->ActiveInHierarchy());
}

TEST(AdsOverlay, WithMotionReducedTheRungBeingClimbedWaitsStill) {
    MenuScene g(NoTutorial);
    g.ads->ShowRewardedAd();
    auto* climbing = Find<host::Image>(g, "adVideoRung2");
    std::vector<float> seen;
    for (bool reduced : {false, true}) {
        host::SetReducedMotion(reduced);
        seen.clear();
        for (double elapsed : {1.05, 1.2, 1.35, 1.5}) {
            g.t.adNetwork->SetShowingTime(elapsed, 5.0);
            g.t.RunFrames(1);
            seen.push_back(climbing->alpha);
        }
        const auto [low, high] = std::minmax_element(seen.begin(), seen.end());
        if (reduced) {
            EXPECT_EQ(*low, 1.0f);
            EXPECT_EQ(*high, 1.0f);
        } else {
            EXPECT_LT(*low, *high) << "it breathes";
        }
    }
    host::SetReducedMotion(false);
    g.t.adNetwork->SetShowingTime(2.2, 5.0);
    g.t.RunFrames(1);
    EXPECT_TRUE(climbing->gradientFill) << "the rung lights as the video goes on";
}

TEST(AdsOverlay, TheInterstitialClosesOnlyOnceItsCountdownIsOver) {
    MenuScene g;
    g.t.adNetwork->SetInterstitialClosable(false);
    g.ads->ShowInterstatial();
    g.t.RunFrames(1);
    ASSERT_TRUE(g.adsOverlay->Covering());
    auto* close = Find<host::Button>(g, "adCloseButton");
    auto* text = Find<host::Label>(g, "adCloseText");
    EXPECT_FALSE(close->IsInteractable());
    EXPECT_EQ(text->Text(), "3");
    EXPECT_EQ(Find<host::Label>(g, "adInterstitialPrize")->Text(), "$3,000,000");
    // The back key is spent on the ad: the menu does not ask to quit beneath it.
    g.Back();
    EXPECT_TRUE(g.adsOverlay->Covering());
    EXPECT_FALSE(g.Shown("quitWindow"));
    g.t.adNetwork->SetShowingTime(2.2, 3.0);
    g.t.RunFrames(1);
    EXPECT_EQ(text->Text(), "1");

    g.t.adNetwork->SetInterstitialClosable(true);
    g.t.RunFrames(1);
    EXPECT_EQ(text->Text(), "\u00D7");
    EXPECT_TRUE(close->IsInteractable());
    g.Back();  // as the close button would
    EXPECT_FALSE(g.adsOverlay->Covering());
    EXPECT_FALSE(g.Shown("quitWindow"));
    EXPECT_TRUE(g.t.Engine().Tap("playButton")) << "the menu takes taps again";
}

TEST(AdsOverlay, TheBannerStripFollowsTheBannerAndFitsBelowEveryScreen) {
    MenuScene g(NoTutorial);
    auto* banner = Find(g, "adBanner");
    EXPECT_TRUE(banner->ActiveInHierarchy());
    const host::Rect strip = banner->WorldRect();
    EXPECT_FLOAT_EQ(strip.y + strip.h, 1920.0f);
    EXPECT_FLOAT_EQ(strip.w, 1080.0f);
    // Nothing a player presses on the menu or the game screen lies under the strip.
    g.Start("classic");
    g.t.Advance(3.5);
    for (const char* name : {"settingsButton", "statsButton", "fiftyButton", "zalButton",
                             "callButton", "answerDButton"}) {
        host::Element* e = g.t.CurrentScene()->Root().Find(name);
        if (!e) continue;
        const host::Rect r = e->WorldRect();
        EXPECT_LE(r.y + r.h, strip.y) << name;
    }
    g.ads->HideBanner();
    g.t.RunFrames(1);
    EXPECT_FALSE(banner->Active());
    g.ads->ShowBanner();
    g.t.RunFrames(1);
    EXPECT_TRUE(banner->Active());
}

TEST(AdsOverlay, WithNoVideoLoadedTheVideoButtonsWaitAndComeBackWhenOneLoads) {
    // The banner fills; the first video does not, and a failed load is not retried.
    MenuScene g([](testing::TestHost& t) {
        NoTutorial(t);
        t.adNetwork->ScriptLoads({true, false});
    });
    ASSERT_FALSE(g.ads->CanShowRewardedAd());
    ToSecondQuestionWithFiftySpent(g);
    auto* fifty = Find<host::Button>(g, "fiftyButton");
    EXPECT_TRUE(Find(g, "videoIconFifty")->ActiveInHierarchy());
    EXPECT_FALSE(fifty->IsInteractable());
    EXPECT_LT(fifty->alpha, 1.0f) << "dimmed";
    EXPECT_TRUE(Find<host::Button>(g, "zalButton")->IsInteractable()) << "a free use needs none";
    EXPECT_FALSE(g.t.Engine().Tap("fiftyButton"));

    // A video loads: the button is there again, undimmed.
    g.ads->RequestRewardedVideo();
    g.t.RunFrames(2);
    ASSERT_TRUE(g.ads->CanShowRewardedAd());
    EXPECT_TRUE(fifty->IsInteractable());
    EXPECT_EQ(fifty->alpha, 1.0f);

    // It is shown, and the next load fails: a lost question offers no continue.
    g.t.adNetwork->ScriptLoads({false});
    ASSERT_TRUE(g.t.Engine().Tap("fiftyButton"));
    ASSERT_TRUE(g.t.adNetwork->FinishShow());
    g.t.RunFrames(2);
    ASSERT_FALSE(g.ads->CanShowRewardedAd());
    EXPECT_EQ(g.logic->usedFiftyHint, 2);
    for (int answer : Usable(g))
        if (answer != g.logic->correctAnswer) {
            g.logic->ChooseAnswer(answer);
            break;
        }
    g.t.Advance(3.0);
    EXPECT_FALSE(g.ui->endButtons.continueOfferShown);
    EXPECT_TRUE(g.ui->endButtons.endButtonsShown);

    // The no-attempts window shows no video button while none is loaded, and one once a
    // video is there, without being opened again.
    g.ui->GoMenu();
    g.t.Advance(1.0);
    g.menu->ShowNoAttemptsWindow(true);
    g.t.RunFrames(1);
    auto* watch = Find<host::Button>(g, "adAttemptsButton");
    EXPECT_FALSE(watch->ActiveInHierarchy());
    g.ads->RequestRewardedVideo();
    g.t.RunFrames(2);
    EXPECT_TRUE(watch->ActiveInHierarchy());
}

TEST(AdsOverlay, CountdownsAndTheLadderRoundAsTheCardsShowThem) {
    struct Case {
        double elapsed, duration;
        int secondsLeft, lit;
    } cases[] = {{0, 5, 5, 0},     {0.01, 5, 5, 0}, {0.99, 5, 5, 0}, {1.0, 5, 4, 1}, {4.0, 5, 1, 4},
                 {4.999, 5, 1, 4}, {5.0, 5, 0, 5},  {7.0, 5, 0, 5},  {2.5, 3, 1, 4}, {0, 0, 0, 5}};
    for (const Case& c : cases) {
        EXPECT_EQ(AdsOverlay::SecondsLeft(c.elapsed, c.duration), c.secondsLeft)
            << c.elapsed << " of " << c.duration;
        EXPECT_EQ(AdsOverlay::LitRungs(c.elapsed, c.duration), c.lit)
            << c.elapsed << " of " << c.duration;
    }
}

}  // namespace
