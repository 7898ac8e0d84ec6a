// Duels against the bot on the real binary, through its automation console, with a web
// service of the test's own on a loopback port as the connection the duel verifies, and the
// loopback address as the watchdog's ping target.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "Velquor.h"
#include "support/LoopbackServer.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class DuelConsole : public ::testing::Test {
 protected:
    fs::path dir;
    test_support::LoopbackServer web;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velquor-duel-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        web.Server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ok", "text/plain");
        });
        web.Server().Post(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ok", "text/plain");
        });
        ASSERT_TRUE(web.Start());
    }
    void TearDown() override { fs::remove_all(dir); }

    // The game on this case's data folder, with the bot's choices seeded by `seed`.
    std::unique_ptr<e2e::Velquor> Game(int seed) {
        auto game = std::make_unique<e2e::Velquor>(
            dir / "data", dir / "stderr.txt", "EN",
            std::vector<std::string>{
                "--seed", std::to_string(seed), "--set",
                "web.baseAddress=http://127.0.0.1:" + std::to_string(web.Port()), "--set",
                "ping.target=127.0.0.1"});
        (*game)("frames 3");
        (*game)("advance 1");
        return game;
    }

    // The menu's DUEL, then the search: true once the first question is dealt.
    static bool StartDuel(e2e::Velquor& game) {
        json pressed = game("press MainMenu.NewMpGame()");
        EXPECT_TRUE(pressed["ok"]) << pressed.dump();
        EXPECT_EQ(game.State("MultiplayerLogic")["mpStatus"], "searching opponents");
        for (int i = 0; i < 60; ++i) {
            game("advance 0.25");
            const std::string status = game.State("MultiplayerLogic")["mpStatus"];
            if (status != "searching opponents" && !status.empty()) return true;
        }
        return false;
    }

    // Plays the match to its end: each question answered as `answer` says (right, wrong, or
    // none), as soon as it shows. Returns the questions it saw.
    static int PlayOut(e2e::Velquor& game, const std::function<int(int, int)>& answer) {
        int seen = 0;
        for (int i = 0; i < 2000; ++i) {
            json mp = game.State("MultiplayerLogic");
            if (mp["mpStatus"] == "") break;
            json logic = game.State("GameLogic");
            if (logic["answerNow"] == true) {
                const int q = logic["questionNo"];
                seen = std::max(seen, q);
                const int pick = answer(q, logic["correctAnswer"].get<int>());
                if (pick > 0) game("call GameLogic.ChooseAnswer(" + std::to_string(pick) + ")");
            }
            game("advance 0.5");
        }
        game("advance 3");
        return seen;
    }

    static int64_t Secure(e2e::Velquor& game, const std::string& key) {
        json v = game("secure " + key)["value"];
        return v.is_string()   ? std::stoll(v.get<std::string>())
               : v.is_number() ? v.get<int64_t>()
                               : 0;
    }
    static int Counter(e2e::Velquor& game, const char* name) {
        return game.State("GameStats")[name].get<int>();
    }
    // The player takes the money through the duel's ladder window.
    static void TakeMoney(e2e::Velquor& game) {
        EXPECT_TRUE(game("press GameUI.ShowMoneyProgress")["ok"]);
        game("advance 0.5");
        EXPECT_TRUE(game("press GameLogic.ShowTakeMoneyAlert")["ok"]);
        game("advance 0.5");
        EXPECT_TRUE(game("press GameLogic.TakeMoney")["ok"]);
        game("advance 3");
    }
    static void CloseResult(e2e::Velquor& game) {
        EXPECT_TRUE(game("press MultiplayerLogic.CloseResult")["ok"]);
        game("advance 2");
    }
};

// Two duels given up at once (each recorded as lost, nothing paid), then one against a bot
// that plays by its ordinary tables, all twelve questions answered right and won on money.
// The seed is one whose bot lasts all twelve questions of the shipped EN bank; a change of
// the bank may call for another.
TEST_F(DuelConsole, AFullTwelveQuestionDuelIsWonPaidAndRecorded) {
    auto game = Game(2);
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE("given up " + std::to_string(k));
        ASSERT_TRUE(StartDuel(*game));
        TakeMoney(*game);
        EXPECT_EQ(game->State("MultiplayerLogic")["mpStatus"], "");
        EXPECT_EQ(Counter(*game, "numberOfMultiplayerPlayed"), k);
        EXPECT_EQ(Secure(*game, "newPlayerMoney"), 0);
        EXPECT_EQ(Secure(*game, "looseStreak"), k);
        CloseResult(*game);
    }
    ASSERT_TRUE(StartDuel(*game));
    EXPECT_EQ(game->State("MultiplayerLogic")["firstBot"]["shouldLoose"], false);
    const int seen = PlayOut(*game, [](int, int right) { return right; });
    EXPECT_EQ(seen, 12);
    json mp = game->State("MultiplayerLogic");
    EXPECT_EQ(mp["playerWonMoney"], 2'028'500);
    EXPECT_GE(mp["firstBot"]["livesLeft"].get<int>(), 0);
    EXPECT_LT(mp["firstBot"]["moneyWon"].get<int>(), 2'028'500);
    EXPECT_EQ(Secure(*game, "newHighscore"), 2'028'500);
    EXPECT_EQ(Secure(*game, "newPlayerMoney"), 2'028'500);
    EXPECT_EQ(Counter(*game, "numberOfMultiplayerPlayed"), 3);
    EXPECT_EQ(Counter(*game, "numberOfMultiplayerWon"), 1);
    EXPECT_EQ(Secure(*game, "looseStreak"), 0);
    EXPECT_EQ(Secure(*game, "weeklyDuelWins"), 1);
    CloseResult(*game);
    EXPECT_EQ(game->State("GameUI")["gameWindowShown"], false);
}

// Three wrong answers lose the match: nothing is paid without a safe haven reached.
TEST_F(DuelConsole, ADuelLostOnLives) {
    auto game = Game(3);
    ASSERT_TRUE(StartDuel(*game));
    PlayOut(*game, [](int, int right) { return right % 4 + 1; });
    json mp = game->State("MultiplayerLogic");
    EXPECT_EQ(mp["playerLives"], -1);
    EXPECT_EQ(Secure(*game, "newPlayerMoney"), 0);
    EXPECT_EQ(Secure(*game, "newHighscore"), 0);
    EXPECT_EQ(Counter(*game, "numberOfMultiplayerPlayed"), 1);
    EXPECT_EQ(Counter(*game, "numberOfMultiplayerWon"), 0);
    EXPECT_EQ(Secure(*game, "looseStreak"), 1);
}

// The connection gone for 16 seconds during a match loses it as disconnected, with the safe
// money; gone for 10 seconds, the match survives, its queue is replayed and play goes on.
TEST_F(DuelConsole, ConnectionDrops) {
    for (const int away : {16, 10}) {
        SCOPED_TRACE(std::to_string(away) + " s away");
        fs::remove_all(dir / "data");
        auto game = Game(5);
        ASSERT_TRUE(StartDuel(*game));
        // Questions 1 to 3 right: 3,500 are safe.
        for (int q = 1; q <= 3; ++q) {
            for (int i = 0; i < 80 && game->State("GameLogic")["answerNow"] != true; ++i)
                (*game)("advance 0.25");
            const int right = game->State("GameLogic")["correctAnswer"];
            (*game)("call GameLogic.ChooseAnswer(" + std::to_string(right) + ")");
            for (int i = 0; i < 160 && game->State("GameLogic")["questionNo"] == q; ++i)
                (*game)("advance 0.25");
        }
        ASSERT_EQ(game->State("MultiplayerLogic")["playerSafeMoney"], 3500);
        EXPECT_TRUE((*game)("net down")["ok"]);
        // The duel notices at its next test of the connection (a deal, or the bot's answer).
        for (int i = 0; i < 80 && game->State("MultiplayerLogic")["hasInternet"] == true; ++i)
            (*game)("advance 0.25");
        ASSERT_FALSE(game->State("MultiplayerLogic")["hasInternet"]);
        for (int i = 0; i < away * 4; ++i) (*game)("advance 0.25");
        if (away == 16) {
            // The countdown's look after its 15 seconds finds the time up.
            (*game)("advance 1");
            json mp = game->State("MultiplayerLogic");
            EXPECT_EQ(mp["mpStatus"], "");
            EXPECT_EQ(Secure(*game, "newPlayerMoney"), 3500);
            EXPECT_EQ(Counter(*game, "numberOfMultiplayerPlayed"), 1);
            EXPECT_EQ(Counter(*game, "numberOfMultiplayerWon"), 0);
            EXPECT_TRUE((*game)("net up")["ok"]);
            continue;
        }
        EXPECT_FALSE(game->State("MultiplayerLogic")["hasInternet"]);
        EXPECT_TRUE((*game)("net up")["ok"]);
        for (int i = 0; i < 16 && !game->State("MultiplayerLogic")["hasInternet"]; ++i)
            (*game)("advance 0.25");
        json mp = game->State("MultiplayerLogic");
        EXPECT_TRUE(mp["hasInternet"]);
        EXPECT_EQ(mp["offlineQueue"], json::array());
        EXPECT_NE(mp["mpStatus"], "");
        EXPECT_FALSE(game->State("InternetChecker")["countToDisconnectEnumRunning"]);
        // The match goes on well past both countdowns, and ends when the player gives up.
        (*game)("advance 20");
        EXPECT_NE(game->State("MultiplayerLogic")["mpStatus"], "");
        TakeMoney(*game);
        EXPECT_EQ(game->State("MultiplayerLogic")["mpStatus"], "");
        EXPECT_EQ(Secure(*game, "newPlayerMoney"), 3500);
        EXPECT_EQ(Counter(*game, "numberOfMultiplayerPlayed"), 1);
        EXPECT_EQ(Counter(*game, "numberOfMultiplayerWon"), 0);
    }
}

}  // namespace
