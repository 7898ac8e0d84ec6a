// The bonus wheel in the shipped game scene with its screens: the prize under the pointer at
// every sector edge, spins spent and refused, the prize paid once into the bank and the
// wallet, the five-second turn on the virtual clock, the free-spin video, and the wheel
// window drawn in every edition.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game/GameScene.h"
#include "host/animator.h"
#include "host/engine.h"
#include "host/screen.h"
#include "menu/MenuFixture.h"
#include "money/MoneyFormatter.h"
#include "platform/desktop/SdlScreen.h"
#include "progression/Roulette.h"
#include "support/PictureEditions.h"
#include "support/TextsFit.h"

namespace {

namespace fs = std::filesystem;

// Spins the bonus wheel with scripted random draws and checks the angle it stops at, the prize it
// shows and what reaches the stores. Spin takes one spin and records the owed prize at once, the
// turn runs on the virtual clock, and TakeReward then adds the amount to both bank and wallet. The
// totals are read back from the secure preferences and not from the wheel, so they can be followed
// into a new scene. The prize depends on the final angle modulo 360, so a target of 1090 counts as
// 10 degrees.
struct Wheel : menu_test::MenuScene {
    // Bound after the base class has been constructed, and needs _instance to be set by then. A
    // reference cannot be rebound, so the test that builds a second scene reads the stores from
    // then on.
    Roulette& wheel = *Roulette::_instance;

    int64_t Total(const char* key) const { return GameStats::ReadTotal(*t.securePrefs, key, 0); }
    // The bank is kept under newHighscore and the wallet under newPlayerMoney; a prize goes into
    // both.
    int64_t Bank() const { return Total("newHighscore"); }
    int64_t Wallet() const { return Total("newPlayerMoney"); }
    std::string SceneText(const char* name) {
        auto* l = t.CurrentScene()->Root().FindAs<host::Label>(name);
        return l ? l->Text() : "<missing " + std::string(name) + ">";
    }
    // Reports a missing element as a failure, so an expectation that a button is hidden cannot
    // pass because its name is wrong.
    bool Showing(const char* name) {
        auto* e = t.CurrentScene()->Root().Find(name);
        if (!e) ADD_FAILURE() << "no element " << name;
        return e && e->ActiveInHierarchy();
    }
    // Spins once with the turn's random draw fixed, and lets the wheel stop.
    void SpinTo(float target) {
        // The draw has to be scripted before Spin, which fixes the prize at once. The extra half
        // second lets the prize window follow the turn.
        t.random->Script({target});
        wheel.Spin();
        t.Advance(Roulette::kSpinSeconds + 0.5);
    }
    // The prize text nearest the pointer, which sits straight above the disc's centre.
    std::string TextUnderPointer() {
        const host::Element* disc = t.CurrentScene()->Root().Find("rouletteCircle");
        const host::Rect d = disc->WorldRect();
        const float cx = d.x + d.w / 2, cy = d.y + d.h / 2;
        std::string best;
        float bestOff = 1e9f;
        for (host::Label* label : wheel.elements.prizes) {
            const host::Rect r = label->WorldRect();
            const float x = r.x + r.w / 2 - cx, y = r.y + r.h / 2 - cy;
            // With y growing downwards, atan2(x, -y) measures from straight up: a label directly
            // above the centre gives 0 and one directly to the right a quarter turn. fabs treats
            // both sides alike, so the smallest value is nearest the pointer.
            const float off = std::fabs(std::atan2(x, -y));
            if (off < bestOff) {
                bestOff = off;
                best = label->Text();
            }
        }
        return best;
    }
};

TEST(RoulettePrize, EverySectorPaysWhatItsTextShowsUnderThePointer) {
    struct Case {
        float angle;  // the final angle modulo 360
        int32_t prize;
    };
    // There are twelve sectors of 30 degrees, the first centred on 0 and so running from 345
    // through 0 to 15. An edge belongs to the sector that begins there: 14.9 pays 100,000 and 15
    // pays 4,000.
    const std::vector<Case> cases = {{0, 100000},   {14.9f, 100000}, {15, 4000},  {44.9f, 4000},
                                     {45, 200000},  {74.9f, 200000}, {75, 1000},  {104.9f, 1000},
                                     {105, 10000},  {134.9f, 10000}, {135, 2000}, {164.9f, 2000},
                                     {165, 15000},  {194.9f, 15000}, {195, 3000}, {224.9f, 3000},
                                     {225, 25000},  {254.9f, 25000}, {255, 5000}, {284.9f, 5000},
                                     {285, 50000},  {314.9f, 50000}, {315, 500},  {344.9f, 500},
                                     {345, 100000}, {359.9f, 100000}};
    Wheel w;
    w.wheel.AddSpins(static_cast<int>(cases.size()));
    w.wheel.ShowRouletteWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // Inside the draw's range of 1000 to 1360 degrees, the same angle on the disc.
        const float target = c.angle + (c.angle < 280 ? 1080.0f : 720.0f);
        // 280 is the angle at which adding 720 reaches 1000. So 254.9 becomes 1334.9 and 284.9
        // becomes 1004.9, both within the range, and adding whole turns leaves the angle modulo
        // 360 alone.
        w.SpinTo(target);
        ASSERT_TRUE(w.wheel.prizeWindowShown);
        EXPECT_EQ(w.wheel.discAngle, target) << "the wheel stops on its random target";
        EXPECT_EQ(w.wheel.rewardAmount, c.prize);
        EXPECT_EQ(Roulette::PrizeForAngle(c.angle), c.prize);
        const std::string money = MoneyFormatter::GetMoneyString(c.prize);
        EXPECT_EQ(w.SceneText("prizeText"), money);
        // On an edge itself two sectors meet under the pointer; anywhere else one shows.
        if (std::fmod(c.angle + 15, 30.0f) != 0)
            EXPECT_EQ(w.TextUnderPointer(), money) << "the artwork agrees with the table";
        // Takes the waiting prize so that the next case can spin.
        w.wheel.TakeReward();
    }
    EXPECT_EQ(Roulette::PrizeForAngle(-16.5f), 500) << "truncated to -16, then 344 modulo 360";
}

TEST(RouletteSpins, ASpinIsRefusedWithoutOneAndTheButtonsFollowTheCount) {
    Wheel w;
    // From here on a request for a video brings none, so the one spent below is not replaced.
    w.t.adNetwork->SetLoadsFill(false);
    // The video loaded at start is spent elsewhere: none is ready now.
    w.ads->ShowRewardedAdForFiftyHint();
    w.t.adNetwork->CloseShow();
    w.t.Advance(1);
    ASSERT_FALSE(w.ads->CanShowRewardedAd());

    w.Press("rouletteButton");
    w.t.Advance(1);
    EXPECT_TRUE(w.Shown("rouletteWindow"));
    EXPECT_TRUE(w.Showing("cancelButton"));
    EXPECT_TRUE(w.Showing("closeXbutton"));
    EXPECT_FALSE(w.Showing("spinButton"));
    EXPECT_FALSE(w.Showing("adButton")) << "no video is ready";

    const int draws = w.t.random->Draws();
    w.wheel.Spin();
    // Six seconds are longer than a full turn, so a spin accepted by mistake would have shown its
    // prize by now.
    w.t.Advance(6);
    EXPECT_EQ(w.wheel.Spins(), 0);
    EXPECT_FALSE(w.wheel.isAnimationRunning);
    EXPECT_FALSE(w.wheel.prizeWindowShown);
    EXPECT_EQ(w.t.random->Draws(), draws) << "a refused spin draws nothing";
    EXPECT_EQ(w.Bank(), 0);

    w.wheel.AddSpins(2);
    EXPECT_EQ(w.wheel.spinsNoText, "2");
    EXPECT_EQ(w.Text("menuSpinsNoText"), "2");
    EXPECT_TRUE(w.Showing("spinButton"));
    EXPECT_FALSE(w.Showing("cancelButton"));

    w.SpinTo(1090);  // 10 degrees: 100,000
    EXPECT_EQ(w.wheel.Spins(), 1);
    // The default of -1 tells a missing key from a stored count.
    EXPECT_EQ(w.t.securePrefs->GetInt("spins", -1), 1);
    w.wheel.TakeReward();
    EXPECT_TRUE(w.Showing("spinButton")) << "one spin left";
    w.SpinTo(1110);  // 30 degrees: 4,000
    w.wheel.TakeReward();
    EXPECT_EQ(w.wheel.Spins(), 0);
    EXPECT_FALSE(w.Showing("spinButton"));
    EXPECT_TRUE(w.Showing("cancelButton")) << "the last spin spent leaves the cancel button";
    EXPECT_EQ(w.Bank(), 104000);
    EXPECT_EQ(w.Wallet(), 104000);

    w.Press("cancelButton");
    w.t.Advance(1);
    EXPECT_FALSE(w.Shown("rouletteWindow"));
    EXPECT_FALSE(w.wheel.rouletteWindowShown);
}

TEST(RouletteSpins, TheMenuButtonCallsForAttentionWhileThereAreSpins) {
    Wheel w;
    host::Animator* button = w.t.CurrentScene()->Root().Find("rouletteButton")->GetAnimator();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsInState("Still"));
    w.wheel.AddSpins(1);
    w.t.Advance(0.5);
    EXPECT_TRUE(button->IsInState("Show"));
    EXPECT_EQ(w.wheel.menuButtonTrigger, "Show");
    w.wheel.ShowRouletteWindow();
    // 1200 is 120 degrees, inside the 10,000 sector. This spends the only spin, so the button goes
    // back to Still.
    w.SpinTo(1200);
    w.wheel.TakeReward();
    w.t.Advance(0.5);
    EXPECT_TRUE(button->IsInState("Still"));
    EXPECT_EQ(w.Text("menuSpinsNoText"), "0");
}

TEST(RouletteTurn, TheWheelTurnsForFiveSecondsOnItsCurveAndPaysOnce) {
    Wheel w;
    w.wheel.AddSpins(1);
    w.wheel.ShowRouletteWindow();
    w.t.Advance(1);
    w.t.random->Script({1234.5f});  // 154.5 degrees: 2,000
    w.Press("spinButton");
    EXPECT_TRUE(w.wheel.isAnimationRunning);
    for (const char* button : {"spinButton", "adButton", "cancelButton", "closeXbutton"})
        EXPECT_FALSE(w.Showing(button)) << button << " hides while the wheel turns";
    EXPECT_EQ(w.t.securePrefs->GetInt("spins", -1), 0) << "the spin is spent at once";
    // The spin count and the owed prize are both stored at the start of the turn, so a run that
    // ends before the wheel stops keeps the cost and the prize.
    EXPECT_EQ(w.t.securePrefs->GetInt(Roulette::kOwedPrizeKey, -1), 2000)
        << "and the prize it owes is kept with it";

    // Frames are 1/8 s: the angle rises on the ease-out curve, fastest first.
    float last = w.wheel.discAngle, lastStep = 1e9f;
    // 38 frames of 1/8 s are 4.75 s, just short of the five-second end. A step may not be larger
    // than the one before, with 0.01 allowed for float rounding; the huge starting lastStep lets
    // the first one pass.
    for (int frame = 0; frame < 38; ++frame) {
        w.t.RunFrames(1);
        const float step = w.wheel.discAngle - last;
        EXPECT_GE(step, 0) << "frame " << frame;
        EXPECT_LE(step, lastStep + 0.01f) << "frame " << frame;
        last = w.wheel.discAngle;
        lastStep = step;
    }
    EXPECT_TRUE(w.wheel.isAnimationRunning) << "4.75 s in, the wheel still turns";
    EXPECT_LT(w.wheel.discAngle, 1234.5f);
    EXPECT_FALSE(w.wheel.prizeWindowShown);

    // Neither call may take effect during the turn; the final angle checked below confirms that no
    // second draw took over.
    w.wheel.Spin();
    w.wheel.CloseRouletteWindow();
    EXPECT_TRUE(w.wheel.rouletteWindowShown) << "the window stays until the prize is taken";

    w.t.Advance(0.5);
    EXPECT_FALSE(w.wheel.isAnimationRunning);
    EXPECT_EQ(w.wheel.discAngle, 1234.5f);
    EXPECT_TRUE(w.wheel.prizeWindowShown);
    EXPECT_TRUE(w.Shown("roulettePrizeWindow"));
    EXPECT_TRUE(
        w.t.CurrentScene()->Root().FindAs<host::ParticleEffect>("confettiObj")->IsPlaying());
    EXPECT_EQ(w.Bank(), 0) << "nothing is paid before the prize is taken";

    w.Press("takeRewardButton");
    // The prize is asked for three ways, by button, by method and by action name, and the bank
    // must still hold a single 2,000.
    w.wheel.TakeReward();
    w.t.Engine().CallAction("Roulette.TakeReward", nullptr);
    EXPECT_EQ(w.Bank(), 2000) << "paid once";
    EXPECT_EQ(w.Wallet(), 2000);
    EXPECT_FALSE(w.t.securePrefs->HasKey(Roulette::kOwedPrizeKey));
    EXPECT_EQ(w.Text("highScoreText"), "Bank: $2,000") << "the menu's bank follows";
    w.t.Advance(1);
    EXPECT_FALSE(w.Shown("roulettePrizeWindow"));
    EXPECT_TRUE(w.Showing("closeXbutton"));
    w.Press("closeXbutton");
    w.t.Advance(1);
    EXPECT_FALSE(w.Shown("rouletteWindow"));
}

TEST(RouletteTurn, APrizeLeftBehindByAnEndedRunIsPaidAtTheNextStart) {
    Wheel w;
    w.wheel.AddSpins(2);
    w.wheel.ShowRouletteWindow();
    w.t.random->Script({1110.0f});  // 30 degrees: 4,000
    w.wheel.Spin();
    // Two seconds leave the wheel in mid-turn, with the prize owed but not yet paid.
    w.t.Advance(2);
    // The run ends while the wheel turns; the next one starts on the same stores.
    w.t.NewScene("Game", [&w](host::Scene& s) { w.Wire(s, &game_wiring::ShippedAnimators()); });
    // The new start pays the owed 4,000 into bank and wallet and removes the key, so further
    // frames find nothing to pay.
    w.t.RunFrames(2);
    EXPECT_EQ(w.Bank(), 4000);
    EXPECT_EQ(w.Wallet(), 4000);
    EXPECT_EQ(w.t.securePrefs->GetInt("spins", -1), 1) << "the spin stays spent";
    EXPECT_FALSE(w.t.securePrefs->HasKey(Roulette::kOwedPrizeKey));
    w.t.RunFrames(2);
    EXPECT_EQ(w.Bank(), 4000) << "and it is paid only once";
}

TEST(RouletteVideo, AFreeSpinVideoGivesASpinThatTurnsTheWheel) {
    Wheel w;
    ASSERT_TRUE(w.ads->CanShowRewardedAd()) << "the start loaded a video";
    w.wheel.ShowRouletteWindow();
    w.t.Advance(1);
    EXPECT_TRUE(w.Showing("adButton"));
    EXPECT_TRUE(w.Showing("cancelButton"));
    EXPECT_FALSE(w.Showing("spinButton"));

    w.Press("adButton");
    EXPECT_FALSE(w.Showing("adButton")) << "one video at a time";
    ASSERT_EQ(w.t.adNetwork->Showing(), host::AdFormat::RewardedVideo);
    ASSERT_TRUE(w.t.adNetwork->FinishShow());
    w.t.Advance(0.5);
    EXPECT_EQ(w.wheel.Spins(), 1);
    EXPECT_EQ(w.wheel.spinsNoText, "1");
    EXPECT_EQ(w.Text("menuSpinsNoText"), "1");
    EXPECT_TRUE(w.Showing("spinButton")) << "the video button became the spin button";
    EXPECT_FALSE(w.Showing("adButton"));
    EXPECT_FALSE(w.Showing("cancelButton"));

    w.SpinTo(1350);  // 270 degrees: 5,000
    w.Press("takeRewardButton");
    EXPECT_EQ(w.Bank(), 5000);
    EXPECT_EQ(w.wheel.Spins(), 0);
}

TEST(RouletteVideo, BackClosesTheWheelOnlyWhenNoPrizeWaits) {
    Wheel w;
    w.wheel.AddSpins(1);
    w.Press("rouletteButton");
    w.t.Advance(1);
    w.t.random->Script({1090.0f});  // 10 degrees: 100,000
    w.Press("spinButton");
    // Back has three outcomes in turn: it is ignored while the wheel turns, takes the prize while
    // one waits, and closes the window once nothing is owed.
    w.Back();
    EXPECT_TRUE(w.wheel.rouletteWindowShown) << "a turning wheel is not put away";
    w.t.Advance(6);
    w.Back();  // on the prize window: the prize is taken, as its own button would
    EXPECT_EQ(w.Bank(), 100000);
    w.Back();
    EXPECT_FALSE(w.wheel.rouletteWindowShown);
    EXPECT_FALSE(w.Shown("rouletteWindow"));
}

// ---- the window drawn ----

fs::path ShotDir() {
    // When set, the variable names a folder that is kept; otherwise the process id keeps
    // simultaneous runs apart.
    if (const char* keep = std::getenv("VELQUOR_WHEEL_SHOTS")) {
        fs::create_directories(keep);
        return keep;
    }
    fs::path p = fs::temp_directory_path() / ("velquor_wheelshots_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

using test_support::ExpectTextsFit;

TEST(RoulettePictures, TheWheelWindowIsDrawnAndItsTextsFitInEveryEdition) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    desktop::SdlScreen screen(o);
    // The folder is fixed before the loop and removed after it, unless the variable asks to keep
    // the pictures.
    const fs::path dir = ShotDir();
    const std::vector<std::string> shot = {"EN", "RU", "GR", "HU", "VIE"};
    for (const std::string& edition : test_support::PictureEditions()) {
        const char* code = edition.c_str();
        SCOPED_TRACE(code);
        const bool save = std::find(shot.begin(), shot.end(), code) != shot.end();
        Wheel w;
        w.Edition(code);
        // Waits a second before measuring, and during a spin that second counts towards the turn.
        auto take = [&](const std::string& name) {
            w.t.Advance(1.0);
            ExpectTextsFit(screen, w.t.CurrentScene()->Root(), std::string(code) + " " + name);
            if (!save) return;
            ASSERT_TRUE(screen.Render(w.t.CurrentScene()->Root(), true));
            ASSERT_TRUE(screen.SaveScreenshot(
                (dir / ("wheel_" + std::string(code) + "_" + name + ".png")).string()));
        };
        take("menu");
        w.wheel.ShowRouletteWindow();
        take("nospins");
        w.wheel.AddSpins(3);
        take("spins");
        w.t.random->Script({1317.0f});  // 237 degrees: 25,000
        w.wheel.Spin();
        // 1.5 s and the second inside take put the turning picture 2.5 s into the five-second
        // turn. The 4 s after it bring the time to 6.5 s, past the stop.
        w.t.Advance(1.5);
        take("turning");
        w.t.Advance(4);
        take("prize");
        if (!save) continue;
        // Compares the label that ended up under the pointer with the 25,000 that 237 degrees
        // pays, in the editions whose pictures are saved.
        EXPECT_EQ(w.TextUnderPointer(), MoneyFormatter::GetMoneyString(25000));
    }
    if (!std::getenv("VELQUOR_WHEEL_SHOTS")) fs::remove_all(dir);
}

}  // namespace
