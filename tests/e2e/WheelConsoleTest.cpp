// The bonus wheel on the real binary through the automation console: the spin a won game's
// level-up grants, turned from the menu's wheel button and paid into the bank and the wallet
// of the encrypted store, which a later run reads back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Velquor.h"

namespace fs = std::filesystem;
using e2e::PlayTo;
using e2e::Velquor;
using nlohmann::json;

namespace {

// Runs a won classic game in one process, spends a spin it earned, and then opens the same data
// folder in a second process to compare balances and spins. The fixture gives the test an empty
// folder that holds both the store and the standard error files, and deletes it afterwards. Steps
// go through console commands in strict order, since a press answers ok only when the game accepts
// it at that moment, and time moves on between them by explicit advances.
class WheelConsole : public ::testing::Test {
 protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("velquor-wheel-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

// The console returns stored amounts as decimal strings. A value that is not a string, such as the
// null left by an error answer, counts as 0.
int64_t Total(Velquor& game, const char* key) {
    const json v = game("secure " + std::string(key))["value"];
    return v.is_string() ? std::stoll(v.get<std::string>()) : 0;
}

TEST_F(WheelConsole, ALevelUpsSpinIsTurnedFromTheMenuAndPaidIntoBankAndWallet) {
    // These two outlive the first game's scope because the second run is checked against them.
    int64_t bank = 0;
    int gained = 0;
    {
        Velquor game(dir / "data", dir / "stderr.txt");
        EXPECT_EQ(game.State("Roulette")["spins"], 0);
        // PlayTo answers questions 1 to 14 and leaves question 15 open, so the next answer wins
        // the top prize.
        PlayTo(game, "classic", 15);
        game.Answer(true);
        ASSERT_EQ(Total(game, "newHighscore"), 3000000);
        // The top prize's card stands alone for a while; then the level-up alert shows.
        game("advance 4");
        gained = game.State("GameStats")["spinsToAdd"].get<int>();
        ASSERT_GT(gained, 0);
        ASSERT_EQ(game("press GameStats.ShowLevelAlertWindow(false)")["ok"], true);
        game("advance 1");
        EXPECT_EQ(game.State("Roulette")["spins"], gained) << "each level gained grants a spin";
        EXPECT_EQ(game.State("Roulette")["menuSpinsNoText"], std::to_string(gained));
        EXPECT_EQ(game.State("Roulette")["menuButtonTrigger"], "Show");
        EXPECT_EQ(game("press BackAndQuit.AskLeaveGame")["ok"], true)
            << "the result leads to the menu";
        game("advance 1");

        ASSERT_EQ(game("tap rouletteButton")["ok"], true);
        game("advance 1");
        json wheel = game.State("Roulette");
        EXPECT_EQ(wheel["rouletteWindowShown"], true);
        EXPECT_EQ(wheel["spinButtonShown"], true);
        EXPECT_EQ(wheel["cancelButtonShown"], false);
        EXPECT_EQ(game("press Roulette.CloseRouletteWindow")["ok"], true) << "the close button";
        game("advance 1");
        ASSERT_EQ(game("press Roulette.ShowRouletteWindow")["ok"], true);
        game("advance 1");

        ASSERT_EQ(game("press Roulette.Spin")["ok"], true);
        game("advance 4");
        wheel = game.State("Roulette");
        EXPECT_EQ(wheel["isAnimationRunning"], true) << "four seconds in, it still turns";
        // The spin is charged when the wheel starts, and neither opening of the window cost one.
        EXPECT_EQ(wheel["spins"], gained - 1);
        EXPECT_EQ(game("press Roulette.Spin")["ok"], false) << "no spin button while it turns";
        game("advance 1.5");
        wheel = game.State("Roulette");
        ASSERT_EQ(wheel["prizeWindowShown"], true);
        const int prize = wheel["rewardAmount"].get<int>();
        EXPECT_GE(prize, 500);
        EXPECT_EQ(Total(game, "newHighscore"), 3000000) << "paid when taken";

        ASSERT_EQ(game("press Roulette.TakeReward")["ok"], true);
        game("advance 1");
        // A prize of 500 would make both totals 3000500; the wallet matches the bank because this
        // fresh store has spent nothing.
        bank = 3000000 + prize;
        EXPECT_EQ(Total(game, "newHighscore"), bank);
        EXPECT_EQ(Total(game, "newPlayerMoney"), bank);
        wheel = game.State("Roulette");
        EXPECT_EQ(wheel["owedPrize"], 0);
        // With 3 levels gained, 2 spins remain and the spin button returns; with 1, none remain
        // and the cancel button takes its place.
        EXPECT_EQ(wheel["spinButtonShown"], gained > 1);
        EXPECT_EQ(wheel["cancelButtonShown"], gained == 1);
        EXPECT_EQ(game("press Roulette.TakeReward")["ok"], false) << "the prize is paid once";
        EXPECT_EQ(Total(game, "newHighscore"), bank);
        EXPECT_EQ(game("press Roulette.CloseRouletteWindow")["ok"], true) << "the close button";
        game("advance 1");
        EXPECT_EQ(game.State("Roulette")["rouletteWindowShown"], false);
        // Quit waits for the process to end, so the next run opens the folder only after this one
        // has let go of it.
        game.Quit();
    }
    Velquor again(dir / "data", dir / "stderr2.txt");
    again("frames 3");
    EXPECT_EQ(Total(again, "newHighscore"), bank);
    EXPECT_EQ(Total(again, "newPlayerMoney"), bank);
    EXPECT_EQ(again.State("Roulette")["spins"], gained - 1);
    again.Quit();
}

}  // namespace
