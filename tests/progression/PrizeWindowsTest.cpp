// The install prize, the daily reward and the rate prompt as the game builds them, with the
// shipped layouts, pressed through their buttons and drawn by the real renderer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "menu/MenuFixture.h"
#include "platform/desktop/SdlScreen.h"
#include "progression/DailyRewardSingleton.h"
#include "progression/ProducerSingleton.h"
#include "progression/RateSingleton.h"
#include "support/PictureEditions.h"
#include "support/TextsFit.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Walks the prize windows in the order the game offers them and checks what each leaves in the
// preferences. A test advances the virtual clock until a window is up, answers it by a tap, the
// back key or a direct call, then advances again so that it can close and the next can follow. The
// picture test takes the same singletons through each edition, measures the texts on one shared
// headless screen and saves screenshots for a few editions. A global environment removes the
// temporary screenshot folder at the end.
struct Prizes : menu_test::MenuScene {
    // The singletons are read once Edition has run. GoogleTest's ASSERT macros return from the
    // function and cannot be used in a constructor, so a null pointer is reported here but does
    // not stop the test.
    explicit Prizes(const std::string& edition = "EN") {
        Edition(edition);
        daily = DailyRewardSingleton::_instance;
        producer = ProducerSingleton::_instance;
        EXPECT_NE(daily, nullptr);
        EXPECT_NE(producer, nullptr);
    }
    // A failed ASSERT leaves only this helper and not the calling test. The half second gives the
    // window time to react before the caller looks.
    void Tap(const char* element) {
        std::string error;
        ASSERT_TRUE(t.Engine().Tap(element, &error)) << element << ": " << error;
        t.Advance(0.5);
    }
    // A missing element counts as not visible, so a false result alone does not show that the
    // element exists.
    bool Visible(const char* name) {
        host::Element* e = t.CurrentScene()->Root().Find(name);
        return e && e->ActiveInHierarchy();
    }
    // A missing label gives a marker text, so an expected empty string, as for rewardAmountText2,
    // also proves that the label is there.
    std::string Text(const char* name) {
        auto* l = t.CurrentScene()->Root().FindAs<host::Label>(name);
        return l ? l->Text() : "<no label>";
    }
    DailyRewardSingleton* daily = nullptr;
    ProducerSingleton* producer = nullptr;
};

// The back key on each offer does what its main button does (the rate prompt: later), and
// never asks to quit from under it.
TEST(PrizeWindows, TheBackKeyTakesEachPrizeAndPutsTheRatePromptOff) {
    Prizes p;
    p.t.Advance(1.0);
    ASSERT_TRUE(p.Shown("installPrizeWindow"));
    p.Back();
    p.t.Advance(0.5);
    EXPECT_FALSE(p.Shown("installPrizeWindow"));
    EXPECT_EQ(p.t.securePrefs->GetInt("spins"), 1);
    p.ui->ShowGame(false);
    p.ui->GoMenu();
    p.t.Advance(0.5);
    ASSERT_TRUE(p.Shown("dailyRewardWindow"));
    p.Back();
    p.t.Advance(0.5);
    EXPECT_FALSE(p.Shown("dailyRewardWindow"));
    EXPECT_EQ(p.t.securePrefs->GetString("newPlayerMoney"), "500");
    // The event is counted before StartCheck, which then finds the rate prompt due.
    p.rate->SignificantEventsHappened(1);
    p.producer->StartCheck();
    p.t.Advance(0.5);
    ASSERT_TRUE(p.Shown("rateWindow"));
    p.Back();
    p.t.Advance(0.5);
    EXPECT_FALSE(p.Shown("rateWindow"));
    EXPECT_EQ(p.t.prefs->GetInt("remindToShowRate"), 1);
    EXPECT_FALSE(p.Shown("quitWindow"));
}

TEST(PrizeWindows, TheChainOpensEachWindowAndItsButtonsWork) {
    Prizes p;
    p.t.Advance(1.0);  // two seconds after the start
    ASSERT_TRUE(p.Shown("installPrizeWindow"));
    EXPECT_FALSE(p.Shown("dailyRewardWindow"));
    p.Tap("installPrizeTake");
    EXPECT_FALSE(p.Shown("installPrizeWindow"));
    EXPECT_EQ(p.t.securePrefs->GetInt("spins"), 1);

    // Back from a game: the menu is free, the daily reward is due and a video is loaded.
    p.ui->ShowGame(false);
    p.ui->GoMenu();
    p.t.Advance(0.5);
    ASSERT_TRUE(p.Shown("dailyRewardWindow"));
    EXPECT_TRUE(p.Visible("rewardToday1"));
    EXPECT_FALSE(p.Visible("rewardToday2"));
    EXPECT_EQ(p.Text("rewardAmountText1"), "+ $500");
    EXPECT_EQ(p.Text("rewardAmountText2"), "");
    ASSERT_TRUE(p.Visible("rewardAdButton"));
    p.Tap("rewardAdButton");
    EXPECT_FALSE(p.Visible("rewardAdButton"));
    EXPECT_TRUE(p.daily->doubleAsked);
    // The video plays to its end and pays the doubling.
    ASSERT_TRUE(p.t.adNetwork->FinishShow());
    p.t.Advance(0.5);
    EXPECT_EQ(p.Text("rewardAmountText1"), "+ $1,000");
    p.Tap("rewardTakeButton");
    EXPECT_FALSE(p.Shown("dailyRewardWindow"));
    // The preference holds plain digits without the label's sign and comma: 500 doubled is 1000
    // here and + $1,000 on screen.
    EXPECT_EQ(p.t.securePrefs->GetString("newPlayerMoney"), "1000");
    EXPECT_TRUE(p.Visible("rewardTimerPill"));
    // Tap has let half a second pass, so a countdown from 24 hours already reads 23:59.
    EXPECT_EQ(p.Text("timerText"), "23:59");

    // The rate prompt once an outright win has counted.
    p.rate->SignificantEventsHappened(1);
    p.producer->StartCheck();
    p.t.Advance(0.5);
    ASSERT_TRUE(p.Shown("rateWindow"));
    p.Tap("rateLaterButton");
    EXPECT_FALSE(p.Shown("rateWindow"));
    EXPECT_EQ(p.t.prefs->GetInt("remindToShowRate"), 1);
    // Twenty-five hours cover both waits at once: the next daily reward and the postponed rate
    // prompt.
    p.t.clock.ShiftWallClock(25h);
    p.producer->StartCheck();
    p.t.Advance(0.5);
    // A day on, the next daily reward comes first while a video is ready; taking it goes on
    // to the rate prompt.
    ASSERT_TRUE(p.Shown("dailyRewardWindow"));
    p.Tap("rewardTakeButton");
    p.t.Advance(0.5);
    ASSERT_TRUE(p.Shown("rateWindow"));
    p.Tap("rateNeverButton");
    EXPECT_EQ(p.t.prefs->GetInt("dontShowRate"), 1);
}

TEST(PrizeWindows, WithoutAVideoTheRewardWindowHasNoDoublingButton) {
    Prizes p;
    p.t.prefs->SetInt("firstTime", 1);
    p.daily->CheckForReward();
    p.t.Advance(0.5);
    ASSERT_TRUE(p.Shown("dailyRewardWindow"));
    p.daily->TakeReward();
    p.t.Advance(0.5);
    // Moving the stored time to an hour ago makes the next reward due without touching the clock.
    p.t.securePrefs->SetString("rewardTime",
                               DailyRewardSingleton::FormatRewardTime(p.t.clock.UtcNow() - 1h));
    // The video source is swapped before CheckForReward, so the window opens with nothing to offer
    // for doubling.
    p.daily->video = &DoubleRewardVideo::None();
    p.daily->CheckForReward();
    p.t.Advance(0.5);
    ASSERT_TRUE(p.Shown("dailyRewardWindow"));
    EXPECT_FALSE(p.Visible("rewardAdButton"));
    EXPECT_FALSE(p.Visible("rewardTimerPill")) << "nothing left to count down while it is due";
}

// A folder named by the variable is created and kept. Otherwise the process id keeps the temporary
// folders of simultaneous runs apart, and repeated calls in one process give the same path.
fs::path ShotDir() {
    if (const char* keep = std::getenv("VELQUOR_PRIZE_SHOTS")) {
        fs::create_directories(keep);
        return keep;
    }
    fs::path p = fs::temp_directory_path() / ("velquor_prizeshots_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

// TearDown runs after the last test. ShotDir creates the folder again if it is missing, so the
// removal also works when no picture was saved, and the error_code overload reports a failed
// removal without throwing.
class ShotDirCleanup : public ::testing::Environment {
 public:
    void TearDown() override {
        if (std::getenv("VELQUOR_PRIZE_SHOTS")) return;
        std::error_code ec;
        fs::remove_all(ShotDir(), ec);
    }
};
// The variable exists to run the registration during static initialisation, before the tests
// start. GoogleTest owns the environment and deletes it.
const auto* const kShotCleanup = ::testing::AddGlobalTestEnvironment(new ShotDirCleanup);

using test_support::ExpectTextsFit;

TEST(PrizePictures, EveryPrizeWindowIsDrawnAndItsTextsFitInEveryEdition) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    desktop::SdlScreen screen(o);
    const std::vector<std::string> shot = {"EN", "RU", "GR", "HU", "VIE"};
    for (const std::string& edition : test_support::PictureEditions()) {
        const char* code = edition.c_str();
        SCOPED_TRACE(code);
        const bool save = std::find(shot.begin(), shot.end(), code) != shot.end();
        Prizes p(code);
        // Waits a second so that the window has settled, then measures it and, for the listed
        // editions, draws it. For EN and install the picture is prize_EN_install.png. A failed
        // ASSERT leaves only the lambda.
        auto take = [&](const std::string& name) {
            p.t.Advance(1.0);
            ExpectTextsFit(screen, p.t.CurrentScene()->Root(), std::string(code) + " " + name);
            if (!save) return;
            ASSERT_TRUE(screen.Render(p.t.CurrentScene()->Root(), true));
            ASSERT_TRUE(screen.SaveScreenshot(
                (ShotDir() / (std::string("prize_") + code + "_" + name + ".png")).string()));
        };
        // The second that take waits is also what brings up the install prize.
        take("install");
        p.producer->HidePrizeForInstall();
        // Day 7 with everything before it: the widest amounts of the cycle.
        p.t.securePrefs->SetInt("dayNo", 7);
        p.t.securePrefs->SetString("rewardTime",
                                   DailyRewardSingleton::FormatRewardTime(p.t.clock.UtcNow() - 1h));
        p.producer->StartCheck();
        take("daily7");
        p.daily->ShowAdForDouble();
        p.daily->DoubleReward();
        take("daily7_doubled");
        p.daily->TakeReward();
        take("menu_countdown");
        p.t.securePrefs->SetInt("dayNo", 3);
        p.t.securePrefs->SetString("rewardTime",
                                   DailyRewardSingleton::FormatRewardTime(p.t.clock.UtcNow() - 1h));
        p.daily->CheckForReward();
        take("daily3");
        p.daily->TakeReward();
        // Called directly, so the prompt needs neither a counted event nor a StartCheck.
        p.rate->ShowRateUs();
        take("rate");
    }
}

}  // namespace
