// The own promotion on the real binary, through its automation console: the full-screen card
// in the end-of-game rotation, its close delay, and the store page a small card opens.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "Velquor.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class PromoConsole : public ::testing::Test {
 protected:
    fs::path dir;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velquor-promo-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Links() const {
        std::ifstream in(dir / "data" / "links.log");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

// A classic game lost at its first question, to its result screen.
void LoseAGame(e2e::Velquor& game) {
    game("call GameLogic.SetGameMode(classic)");
    game("call MainMenu.NewGame");
    game("call GameUI.ShowTutorial(false)");
    game("advance 3");
    game.Answer(false);
    game("call GameUI.HideEndGameButton");
    game("advance 1");
}

// The network's interstitial after a game stays until the player closes it, as a player would.
void CloseNetworkAd(e2e::Velquor& game) {
    game("advance 3.5");
    game("press AdsOverlay.CloseShowing");
    game("advance 0.5");
}

bool OwnCardShown(e2e::Velquor& game) {
    return game.State("AdvertismentLogic")["adInterstitialObjectSudoku"].get<bool>();
}

TEST_F(PromoConsole, TheOwnCardComesOnceAndClosesOnlyAfterItsDelay) {
    e2e::Velquor game(dir / "data", dir / "stderr.txt");
    game("frames 3");
    game("advance 1");
    for (int n = 1; n <= 3; ++n) {
        LoseAGame(game);
        EXPECT_FALSE(OwnCardShown(game)) << "game " << n;
        CloseNetworkAd(game);
        game("call GameUI.GoMenu");
        game("advance 1");
    }
    LoseAGame(game);
    ASSERT_TRUE(OwnCardShown(game));
    json state = game.State("AdvertismentLogic");
    EXPECT_FALSE(state["interstitialCloseButton"].get<bool>());
    EXPECT_FALSE(game("press AdvertismentLogic.HideInterstitial")["ok"].get<bool>());
    game("back");
    game("advance 0.5");
    EXPECT_TRUE(OwnCardShown(game));
    game("advance 4");
    state = game.State("AdvertismentLogic");
    EXPECT_EQ(state["timerCloseTextSudoku"], "X");
    EXPECT_TRUE(game("press AdvertismentLogic.HideInterstitial")["ok"].get<bool>());
    game("advance 0.5");
    EXPECT_FALSE(OwnCardShown(game));

    // The result under it has its small card; a tap opens the app's page in the store.
    state = game.State("AdvertismentLogic");
    std::string action, link;
    if (state["adObjectPhotoPuzzle"].get<bool>()) {
        action = "OpenUrlPhotoPuzzle";
        link = "com.velquor.photopuzzle\n";
    } else if (state["adObjectSudoku"].get<bool>()) {
        action = "OpenUrlSudoku";
        link = "com.velquor.sudoku\n";
    } else if (state["adObjectTangram"].get<bool>()) {
        action = "OpenUrlTangram";
        link = "com.velquor.tangram\n";
    }
    ASSERT_FALSE(action.empty()) << state.dump();
    json pressed = game("press AdvertismentLogic." + action);
    EXPECT_TRUE(pressed["ok"].get<bool>()) << pressed.dump();
    EXPECT_EQ(Links(), "https://velquor.app/get/" + link);

    for (int n = 5; n <= 9; ++n) {
        game("call GameUI.GoMenu");
        game("advance 1");
        LoseAGame(game);
        EXPECT_FALSE(OwnCardShown(game)) << "game " << n;
        CloseNetworkAd(game);
    }
    game.Quit();
}

}  // namespace
