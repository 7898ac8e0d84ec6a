// The start-up prizes on the real binary, through its automation console: the install prize
// of a first start, and a daily reward doubled and taken, each across restarts of the game
// on the same data folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "Velquor.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class PrizesConsole : public ::testing::Test {
 protected:
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velquor-prizes-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A start of the game at `utc`, run past the start-up chain's two seconds.
    std::unique_ptr<e2e::Velquor> Start(const std::string& utc) {
        auto game = std::make_unique<e2e::Velquor>(
            dir / "data", dir / "stderr.txt", "EN",
            std::vector<std::string>{"--set", "web.baseAddress=http://127.0.0.1:9"});
        EXPECT_EQ((*game)("time set " + utc)["ok"], true);
        (*game)("advance 3");
        return game;
    }
};

TEST_F(PrizesConsole, AFirstStartOffersTheInstallPrizeOnce) {
    {
        auto game = Start("2027-03-01T09:00:00Z");
        EXPECT_EQ(game->State("ProducerSingleton")["prizeWindowShown"], true);
        EXPECT_EQ(game->State("DailyRewardSingleton")["rewardWindowShown"], false);
        EXPECT_EQ((*game)("press ProducerSingleton.HidePrizeForInstall")["ok"], true);
        (*game)("advance 1");
        EXPECT_EQ(game->State("ProducerSingleton")["prizeWindowShown"], false);
        EXPECT_EQ((*game)("secure spins")["value"], 1);
        EXPECT_EQ((*game)("pref firstTime")["value"], 1);
        EXPECT_EQ(game->State("Roulette")["spins"], 1);
        game->Quit();
    }
    // The next start greets with the daily reward instead.
    auto game = Start("2027-03-01T10:00:00Z");
    EXPECT_EQ(game->State("ProducerSingleton")["prizeWindowShown"], false);
    EXPECT_EQ(game->State("DailyRewardSingleton")["rewardWindowShown"], true);
    EXPECT_EQ((*game)("press ProducerSingleton.HidePrizeForInstall")["ok"], false);
    EXPECT_EQ((*game)("secure spins")["value"], 1);
    game->Quit();
}

TEST_F(PrizesConsole, ADailyRewardDoubledAndTakenPaysAndWaitsADay) {
    {
        auto game = Start("2027-03-01T09:00:00Z");
        (*game)("press ProducerSingleton.HidePrizeForInstall");
        game->Quit();
    }
    {
        auto game = Start("2027-03-01T09:30:00Z");
        json daily = game->State("DailyRewardSingleton");
        ASSERT_EQ(daily["rewardWindowShown"], true);
        EXPECT_EQ(daily["dayNo"], 1);
        EXPECT_EQ(daily["adButtonShown"], true);
        ASSERT_EQ((*game)("press DailyRewardSingleton.ShowAdForDouble")["ok"], true);
        EXPECT_EQ(game->State("AdsSingleton")["forReward"], true) << "the video plays";
        EXPECT_EQ(game->State("DailyRewardSingleton")["adButtonShown"], false);
        // The video plays to its end and pays the doubling.
        (*game)("advance 6");
        daily = game->State("DailyRewardSingleton");
        EXPECT_EQ(daily["rewardAmount"], 1000);
        EXPECT_EQ(daily["dayTexts"][0], "+ $1,000");
        ASSERT_EQ((*game)("press DailyRewardSingleton.TakeReward")["ok"], true);
        (*game)("advance 1");
        daily = game->State("DailyRewardSingleton");
        EXPECT_EQ(daily["rewardWindowShown"], false);
        EXPECT_EQ(daily["timerText"], "23:59");
        EXPECT_EQ((*game)("secure newHighscore")["value"], "1000");
        EXPECT_EQ((*game)("secure newPlayerMoney")["value"], "1000");
        EXPECT_EQ((*game)("secure dayNo")["value"], 2);
        // The chain went on to the rate prompt, whose first check only starts its wait.
        EXPECT_TRUE((*game)("pref launchDay")["value"].is_string());
        EXPECT_EQ(game->State("RateSingleton")["windowShown"], false);
        game->Quit();
    }
    {
        auto game = Start("2027-03-02T09:00:30Z");
        EXPECT_EQ(game->State("DailyRewardSingleton")["rewardWindowShown"], false);
        // Taken at 09:30:03: at the countdown's next minute, 28 minutes and some seconds left.
        (*game)("advance 58");
        EXPECT_EQ(game->State("DailyRewardSingleton")["timerText"], "00:28");
        game->Quit();
    }
    auto game = Start("2027-03-02T09:31:00Z");
    const json daily = game->State("DailyRewardSingleton");
    EXPECT_EQ(daily["rewardWindowShown"], true);
    EXPECT_EQ(daily["dayNo"], 2);
    EXPECT_EQ(daily["dayTexts"][1], "+ 1");
    game->Quit();
}

}  // namespace
