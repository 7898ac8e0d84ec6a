// Sharing on the real binary through the automation console: a game's result shared from its
// share button lands as a picture with its text in the data folder's share folder, the share
// bonus is paid into the bank and the wallet once, a second share within the week pays
// nothing, and a start a week later offers the bonus again.

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Velquor.h"

namespace fs = std::filesystem;
using e2e::PlayTo;
using e2e::Velquor;
using nlohmann::json;

namespace {

class ShareConsole : public ::testing::Test {
 protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("velquor-share-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<fs::path> Shared(const std::string& extension) const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir / "data" / "shared", ec))
            if (e.path().extension() == extension) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// No ad comes between the result and its share button.
const std::vector<std::string> kNoAds = {"--set", "ads.fillRate=0"};

int64_t Total(Velquor& game, const char* key) {
    const json v = game("secure " + std::string(key))["value"];
    return v.is_string() ? std::stoll(v.get<std::string>()) : 0;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A lost first question, past the continue offer: the result with its share button.
void LoseToTheResult(Velquor& game) {
    PlayTo(game, "classic", 1);
    game.Answer(false);
    game("advance 5");
    const json r = game("press GameUI.HideEndGameButton");
    ASSERT_EQ(r["ok"], true) << r.dump();
    game("advance 3");
}

TEST_F(ShareConsole, AResultSharedLandsInTheShareFolderAndPaysTheBonusOnceAWeek) {
    {
        Velquor game(dir / "data", dir / "stderr1.txt", "EN", kNoAds);
        game("time set 2027-03-01T10:00:00Z");
        LoseToTheResult(game);
        const json offer = game.State("ShareSingleton");
        ASSERT_EQ(offer["shareForBonus"], true) << offer.dump();
        EXPECT_EQ(offer["shareLabel"], "Share for $100,000");
        const int64_t bank = Total(game, "newHighscore"), wallet = Total(game, "newPlayerMoney");

        json r = game("press ShareSingleton.ShareResult");
        ASSERT_EQ(r["ok"], true) << r.dump();
        game("advance 0.5");
        EXPECT_EQ(Total(game, "newHighscore"), bank + 100000);
        EXPECT_EQ(Total(game, "newPlayerMoney"), wallet + 100000);
        const std::string when = game("secure sharedforbonus")["value"].get<std::string>();
        EXPECT_EQ(when.rfind("2027-03-01T10:00:", 0), 0u) << when << ": ISO 8601";
        EXPECT_EQ(when.back(), 'Z') << when << ": in UTC";
        const json shared = game.State("ShareSingleton");
        EXPECT_EQ(shared["shareForBonus"], false);
        EXPECT_EQ(shared["shareLabel"], "Share");

        const std::vector<fs::path> pictures = Shared(".png");
        ASSERT_EQ(pictures.size(), 1u);
        const std::vector<fs::path> notes = Shared(".txt");
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(Read(notes[0]), "Velquor\n\nhttps://velquor.app/get/com.velquor.quiz.en\n");
        SDL_Surface* p = IMG_Load(pictures[0].c_str());
        ASSERT_NE(p, nullptr) << IMG_GetError();
        EXPECT_EQ(p->w, 1080);
        EXPECT_EQ(p->h, shared["lastRows"].get<int>());
        EXPECT_EQ(p->h, 1335) << "down to 25 units below the top of the result's menu button";
        EXPECT_EQ(p->format->Amask, 0u);
        SDL_FreeSurface(p);
        // The picture waits in the cache folder under its fixed name too.
        EXPECT_TRUE(fs::exists(dir / "data" / "cache" / "shared img.png"));

        r = game("press ShareSingleton.ShareResult");
        ASSERT_EQ(r["ok"], true) << r.dump();
        game("advance 0.5");
        EXPECT_EQ(Total(game, "newHighscore"), bank + 100000) << "a second share pays nothing";
        EXPECT_EQ(Shared(".png").size(), 2u);
        game.Quit();
    }
    {
        // Six days and 23 hours later: no bonus on offer, and a share pays nothing.
        Velquor game(dir / "data", dir / "stderr2.txt", "EN", kNoAds);
        game("time set 2027-03-08T09:00:00Z");
        game("advance 2");
        EXPECT_EQ(game.State("ShareSingleton")["shareForBonus"], false);
        const int64_t bank = Total(game, "newHighscore");
        LoseToTheResult(game);
        ASSERT_EQ(game("press ShareSingleton.ShareResult")["ok"], true);
        game("advance 0.5");
        EXPECT_EQ(Total(game, "newHighscore"), bank);
        game.Quit();
    }
    {
        // A week after the bonus (paid some seconds past ten) it is offered again.
        Velquor game(dir / "data", dir / "stderr3.txt", "EN", kNoAds);
        game("time set 2027-03-08T10:01:00Z");
        game("advance 2");
        const json offer = game.State("ShareSingleton");
        EXPECT_EQ(offer["shareForBonus"], true);
        EXPECT_EQ(offer["shareLabel"], "Share for $100,000");
        game.Quit();
    }
}

}  // namespace
