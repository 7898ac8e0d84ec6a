// The desktop's language list on the real binary: Escape reaches the menu through the
// console's back event, and a flag ends the run and starts the game again on that edition,
// in that edition's own data folder, with the console still attached.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Velquor.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using e2e::Velquor;

namespace {

TEST(EditionRestart, AFlagStartsTheGameAgainOnItsEditionInItsOwnFolder) {
    test_support::TempFolder home("edition-restart");
    const fs::path en = fs::path(home.Path()) / "EN";
    Velquor game(en, fs::path(home.Path()) / "stderr.txt", "EN");
    game("advance 3");
    // The first start's prize first (Escape would take it); then Escape on the bare menu
    // asks to quit, and a second one answers no.
    ASSERT_EQ(game("press ProducerSingleton.HidePrizeForInstall")["ok"], true);
    game("advance 1");
    game("back");
    EXPECT_EQ(game.State("BackAndQuit")["quitAsked"], true);
    game("back");
    EXPECT_EQ(game.State("BackAndQuit")["quitAsked"], false);
    game("call MainMenu.TakeTenMills");

    ASSERT_EQ(game("tap langButton")["ok"], true);
    game("advance 1");
    ASSERT_EQ(game("tap langDE")["ok"], true);
    game("advance 1");  // the run ends; the next one starts on the same console
    game("advance 3");
    EXPECT_EQ(game.State("Localisation")["curLang"], "DE");
    EXPECT_TRUE(fs::exists(fs::path(home.Path()) / "DE" / "prefs.sqlite"));
    EXPECT_EQ(game("secure newHighscore")["value"], nullptr)
        << "the German edition has its own bank, not the English one's";
    game.Quit();

    // The English bank is where it was.
    Velquor again(en, fs::path(home.Path()) / "stderr-again.txt", "EN");
    again("advance 2");
    EXPECT_EQ(again("secure newHighscore")["value"], "1000000000");
}

}  // namespace
