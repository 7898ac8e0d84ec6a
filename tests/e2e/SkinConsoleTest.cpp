// A colour skin bought with the money of a won game, through the real game's console: the
// skin menu offers only what the wallet pays, the purchase takes the price, the skin is worn
// on every screen at once and again at the next start.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Velquor.h"
#include "support/TempFolder.h"

namespace {

using e2e::Velquor;
using nlohmann::json;

std::string Colour(Velquor& game, const std::string& element) {
    return game("ui " + element)["tree"].value("colour", "<none>");
}

TEST(SkinConsole, ASkinBoughtWithAWonGameIsWornAndKept) {
    test_support::TempFolder dir("e2e-skins");
    {
        Velquor game(dir / "data", dir / "stderr.txt");
        game("advance 3");
        EXPECT_EQ(game("pref skin")["value"], "show");
        EXPECT_EQ(game("pref showSkin")["value"], 1);
        EXPECT_EQ(Colour(game, "background"), "#2A0F5CFF");

        e2e::PlayTo(game, "classic", 15);
        game.Answer(true);
        game("advance 3");
        ASSERT_EQ(game.State("GameUI")["resultShown"], true);
        // The level reached with the prize is announced over the result first.
        game("press GameStats.ShowLevelAlertWindow(false)");
        game("advance 1");
        const json toMenu = game("press BackAndQuit.AskLeaveGame");
        ASSERT_TRUE(toMenu["ok"]) << toMenu.dump();
        game("advance 2");
        ASSERT_EQ(game("secure newPlayerMoney")["value"], "3000000");

        ASSERT_TRUE(game("press MenuUI.ShowSettingsWindow(true)")["ok"]);
        game("advance 1");
        ASSERT_TRUE(game("press SkinsControl.ShowSkinMenu")["ok"]);
        game("advance 1");
        json skins = game.State("SkinsControl");
        EXPECT_EQ(skins["moneyText"], "Your balance: 3000000");
        EXPECT_EQ(skins["skins"]["black"]["buyShown"], true);
        EXPECT_EQ(skins["skins"]["green"]["buyShown"], false);
        // A buy button the wallet cannot pay is not there to press.
        EXPECT_FALSE(game("press SkinsControl.BuySkin(green)")["ok"]);

        ASSERT_TRUE(game("press SkinsControl.BuySkin(black)")["ok"]);
        EXPECT_EQ(game("secure newPlayerMoney")["value"], "2000000");
        EXPECT_EQ(game("pref blackSkin")["value"], 1);
        EXPECT_EQ(game("pref skin")["value"], "black");
        skins = game.State("SkinsControl");
        EXPECT_EQ(skins["appliedSkin"], "black");
        EXPECT_EQ(skins["moneyText"], "Your balance: 2000000");
        EXPECT_EQ(skins["skins"]["black"]["choosenShown"], true);
        EXPECT_EQ(skins["skins"]["show"]["chooseShown"], true);
        // The menu, the game screen and the windows above them wear it.
        EXPECT_EQ(Colour(game, "background"), "#1C1C24FF");
        EXPECT_EQ(Colour(game, "gameBackground"), "#1C1C24FF");
        EXPECT_EQ(Colour(game, "dailyButton"), "#3A3A48FF");
        EXPECT_EQ(Colour(game, "playHeader"), "#16161CFF");
        EXPECT_EQ(Colour(game, "ladderPanel"), "#262630FF");
        EXPECT_EQ(Colour(game, "mpAlertPanel"), "#262630FF");

        ASSERT_TRUE(game("press SkinsControl.HideSkinMenu")["ok"]);
        game("advance 1");
        EXPECT_EQ(game.State("SkinsControl")["skinMenuShown"], false);
    }
    Velquor again(dir / "data", dir / "stderr2.txt");
    again("advance 3");
    EXPECT_EQ(again.State("SkinsControl")["appliedSkin"], "black");
    EXPECT_EQ(Colour(again, "background"), "#1C1C24FF");
    EXPECT_EQ(again("secure newPlayerMoney")["value"], "2000000");
}

}  // namespace
