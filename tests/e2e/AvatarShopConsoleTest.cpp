// The avatar shop on the real binary: money won in a game buys an avatar through the shop the
// menu's profile circle opens, the circle shows it, another owned one is chosen, an avatar the
// wallet cannot cover offers no button, and the next start still owns and shows what was
// bought.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Velquor.h"

namespace fs = std::filesystem;
using e2e::Velquor;
using nlohmann::json;

namespace {

class AvatarShopConsole : public ::testing::Test {
 protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velquor-avatars-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The cell of avatar `n` among those the grid shows now, or null.
    static json Cell(Velquor& game, int n) {
        const json shown = game.State("AvatarsGridAdapter")["shown"];
        for (const json& cell : shown)
            if (cell["avatarNo"] == n) return cell;
        return nullptr;
    }
    // The picture in the menu's profile circle.
    static std::string Circle(Velquor& game) {
        json tree = game("ui avatarImage")["tree"];
        return tree.value("sprite", "<none>");
    }
};

}  // namespace

TEST_F(AvatarShopConsole, AnAvatarBoughtWithWonMoneyIsShownAndKept) {
    const fs::path data = dir / "data";
    {
        Velquor game(data, dir / "first.err");
        // A wrong answer on question 6 keeps the 5,000 safe haven: the wallet to shop with.
        e2e::PlayTo(game, "classic", 6);
        game.Answer(false);
        game("advance 5");
        game("call GameLogic.GameOver");
        game("call GameUI.GoMenu");
        game("advance 2");
        ASSERT_EQ(game("secure newPlayerMoney")["value"], "5000");
        EXPECT_EQ(Circle(game), "Avatars/avatar_003");

        json opened = game("press AvatarHolder.ShowAvatarsSHop(true)");
        ASSERT_EQ(opened["ok"], true) << opened.dump();
        EXPECT_EQ(opened["element"], "avatarFrame") << "the profile circle opens the shop";
        game("advance 1");
        EXPECT_EQ(game.State("AvatarHolder")["moneyText"], "Your balance: 5000");
        EXPECT_EQ(game.State("AvatarsGridAdapter")["cells"], 110);
        EXPECT_EQ(Cell(game, 3)["choosen"], true);
        EXPECT_EQ(Cell(game, 4)["buy"], true);
        EXPECT_EQ(Cell(game, 4)["price"], "$1,000");

        // Avatar 5's own buy button, not the first cell's of that name.
        json bought = game("press AvatarsGridAdapter.Buy(5)");
        ASSERT_EQ(bought["ok"], true) << bought.dump();
        game("advance 0.5");
        EXPECT_EQ(game("secure avatar")["value"], 5);
        EXPECT_EQ(game("secure avatarBought5")["value"], 1);
        EXPECT_EQ(game("secure newPlayerMoney")["value"], "4000");
        EXPECT_EQ(game("secure avatarBought4")["value"], nullptr);
        EXPECT_EQ(game.State("AvatarHolder")["moneyText"], "Your balance: 4000");
        EXPECT_EQ(Cell(game, 5), (json{{"avatarNo", 5},
                                       {"picture", "Avatars/avatar_005"},
                                       {"price", ""},
                                       {"buy", false},
                                       {"choose", false},
                                       {"choosen", true}}));
        EXPECT_EQ(Circle(game), "Avatars/avatar_005");

        EXPECT_EQ(game("press AvatarsGridAdapter.Choose(2)")["ok"], true);
        EXPECT_EQ(game("secure avatar")["value"], 2);
        EXPECT_EQ(Circle(game), "Avatars/avatar_002");
        EXPECT_EQ(Cell(game, 5)["choose"], true);
        EXPECT_EQ(game("press AvatarsGridAdapter.Choose(5)")["ok"], true);
        EXPECT_EQ(Circle(game), "Avatars/avatar_005");

        // 10,000 is more than the wallet holds: the price shows and no button does.
        EXPECT_EQ(Cell(game, 11)["price"], "$10,000");
        EXPECT_EQ(Cell(game, 11)["buy"], false);
        EXPECT_EQ(game("press AvatarsGridAdapter.Buy(11)")["ok"], false);
        EXPECT_EQ(game("secure newPlayerMoney")["value"], "4000");

        // Scrolled to the end through the console, the last avatars come into view.
        EXPECT_EQ(game("call AvatarsGridAdapter.Scroll(100000)")["ok"], true);
        json grid = game.State("AvatarsGridAdapter");
        EXPECT_GT(grid["maxScroll"].get<float>(), 0);
        EXPECT_EQ(grid["scroll"], grid["maxScroll"]);
        EXPECT_EQ(Cell(game, 110)["price"], "$10,000,000");
        EXPECT_EQ(Cell(game, 1), nullptr) << "the first row has left the view";
        const fs::path shot = dir / "shop.png";
        ASSERT_EQ(game("shot " + shot.string())["ok"], true);
        EXPECT_GT(fs::file_size(shot), 10'000u);

        // Back closes the shop as its close button would.
        game("back");
        game("advance 1");
        EXPECT_EQ(game.State("AvatarHolder")["shopShown"], false);
        EXPECT_EQ(game.State("AvatarsGridAdapter")["cells"], 0);
        EXPECT_EQ(game("press AvatarsGridAdapter.Choose(1)")["ok"], false);
        game.Quit();
    }
    Velquor again(data, dir / "second.err");
    again("frames 3");
    EXPECT_EQ(Circle(again), "Avatars/avatar_005");
    json shop = again.State("AvatarsGridAdapter");
    EXPECT_EQ(shop["choosen"], 5);
    EXPECT_EQ(shop["owned"], (json{1, 2, 3, 5}));
    EXPECT_EQ(again("press AvatarHolder.ShowAvatarsSHop(true)")["ok"], true);
    again("advance 1");
    EXPECT_EQ(again.State("AvatarHolder")["moneyText"], "Your balance: 4000");
    EXPECT_EQ(Cell(again, 5)["choosen"], true);
    EXPECT_EQ(Cell(again, 3)["choose"], true);
}
