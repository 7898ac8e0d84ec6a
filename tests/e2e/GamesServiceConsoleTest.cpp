// Two real games, each on its own data folder, on one real velquor-server: the sign-in from
// the menu's leaderboard button, scores reported only once signed in and seen by the other
// game, and an achievement reached in play at the server and in the achievements window.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "Velquor.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kBank = "velquor.leaderboard.bank_total";
constexpr const char* kDaily = "velquor.leaderboard.daily_challenge";
constexpr const char* kOriginal = "velquor.leaderboard.mode_original";
constexpr const char* kTime = "velquor.leaderboard.mode_time";
constexpr const char* kDuels = "velquor.leaderboard.duels_won";

class GamesServiceConsole : public ::testing::Test {
 protected:
    fs::path dir;
    test_support::ServerProcess server;

    void SetUp() override {
        ASSERT_TRUE(server.Running()) << server.ErrorLog();
        dir = fs::temp_directory_path() /
              ("velquor-games-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::unique_ptr<e2e::Velquor> Game(const std::string& name, int seed = 3) {
        auto game = std::make_unique<e2e::Velquor>(
            dir / name, dir / (name + "-stderr.txt"), "EN",
            std::vector<std::string>{"--seed", std::to_string(seed), "--set",
                                     "web.baseAddress=" + server.Url(), "--set",
                                     "gamesService.playerName=" + name, "--set",
                                     "ping.target=127.0.0.1", "--set", "ads.fillRate=0"});
        (*game)("frames 3");
        (*game)("advance 1");
        return game;
    }

    // Runs the frame loop in real time until the games service's answers are in.
    static bool WaitFor(e2e::Velquor& game, const std::function<bool()>& done) {
        for (int i = 0; i < 40; ++i) {
            if (done()) return true;
            game("wait 0.1");
        }
        return done();
    }

    // The daily-challenge boards, from the menu's podium: the weekly duel window opens first
    // (once the backend has logged in), and its Daily Challenge button leads on.
    static void OpenDailyBoards(e2e::Velquor& game) {
        EXPECT_TRUE(game("tap leaderboardButton")["ok"]);
        game("advance 1");
        if (game.State("LeaderboardsGP")["gcAlertShown"] == true) return;
        EXPECT_TRUE(game("tap weeklyDailyBoards")["ok"]);
        game("advance 1");
    }

    // Signed out, the daily-challenge boards ask for a sign-in; its Sign In signs in.
    static void SignIn(e2e::Velquor& game) {
        OpenDailyBoards(game);
        EXPECT_EQ(game.State("LeaderboardsGP")["gcAlertShown"], true);
        EXPECT_TRUE(game("tap gcAlertSignIn")["ok"]);
        ASSERT_TRUE(
            WaitFor(game, [&] { return game.State("LeaderboardsGP")["signedIn"] == true; }));
        game("advance 1");
        EXPECT_EQ(game("pref useplaygames")["value"], 1);
    }

    // A game taking the money at `rung` in `mode`, then back to the menu with its reports out.
    static void PlayAndTake(e2e::Velquor& game, const char* mode, int rung) {
        e2e::PlayTo(game, mode, rung);
        game("call GameLogic.TakeMoney");
        game("advance 3");
        EXPECT_EQ(game.State("GameUI")["resultShown"], true) << mode;
        EXPECT_TRUE(game("call GameUI.GoMenu")["ok"]);
        game("advance 2");
        game("wait 0.3");
    }

    // A player of the test's own who reads the boards as the games do.
    json Board(const std::string& token, const char* board) {
        httplib::Client c("127.0.0.1", server.Port());
        auto r = c.Post("/games/scores/load", {{"Authorization", "Bearer " + token}},
                        json{{"leaderboardId", board}, {"timeSpan", "allTime"}}.dump(),
                        "application/json");
        return r ? json::parse(r->body, nullptr, false) : json();
    }
    json SignInAs(const std::string& name, const std::string& secret) {
        httplib::Client c("127.0.0.1", server.Port());
        auto r = c.Post("/games/sign-in", json{{"userName", name}, {"secret", secret}}.dump(),
                        "application/json");
        return r ? json::parse(r->body, nullptr, false) : json();
    }
    static std::string SecretOf(const fs::path& folder) {
        std::ifstream in(folder / "games-service-secret");
        std::string s;
        std::getline(in, s);
        return s;
    }
    std::set<std::string> Names(const json& answer, const std::string& token) {
        std::vector<std::string> ids;
        for (const auto& s : answer["scores"]) ids.push_back(s["userId"]);
        httplib::Client c("127.0.0.1", server.Port());
        auto r = c.Post("/games/users/load", {{"Authorization", "Bearer " + token}},
                        json{{"userIds", ids}}.dump(), "application/json");
        std::set<std::string> names;
        if (!r) return names;
        const json users = json::parse(r->body);
        for (const auto& u : users["users"]) names.insert(u["userName"].get<std::string>());
        return names;
    }
};

TEST_F(GamesServiceConsole, TwoGamesOnOneServerSeeEachOtherAndReportOnlyWhenSignedIn) {
    auto ann = Game("Ann");
    auto bob = Game("Bob");
    EXPECT_EQ((*ann).State("LeaderboardsGP")["signedIn"], false) << "never signed in: not at start";

    // Signed out, a game's end reports nothing.
    PlayAndTake(*ann, "original", 3);
    std::string observer = SignInAs("Observer", std::string(64, 'a'))["sessionToken"];
    ASSERT_FALSE(observer.empty());
    EXPECT_TRUE(Board(observer, kOriginal)["scores"].empty());
    EXPECT_TRUE(Board(observer, kBank)["scores"].empty());

    SignIn(*ann);
    SignIn(*bob);
    for (e2e::Velquor* game : {ann.get(), bob.get()}) {
        PlayAndTake(*game, "original", 3);
        PlayAndTake(*game, "time", 2);
        PlayAndTake(*game, "daily", 2);
    }
    for (const char* board : {kBank, kOriginal, kTime, kDaily}) {
        SCOPED_TRACE(board);
        json answer = Board(observer, board);
        ASSERT_EQ(answer["scores"].size(), 2u) << answer.dump();
        EXPECT_EQ(Names(answer, observer), (std::set<std::string>{"Ann", "Bob"}));
    }
    // Ann's bank holds her signed-out game too: the bank total is what is reported.
    json bank = Board(observer, kBank);
    std::string annBank = (*ann)("secure newHighscore")["value"];
    bool found = false;
    for (const auto& s : bank["scores"]) found |= s["value"] == annBank;
    EXPECT_TRUE(found) << bank.dump() << " " << annBank;

    // Bob's own window lists both players of today's daily challenge.
    OpenDailyBoards(*bob);
    ASSERT_TRUE(WaitFor(
        *bob, [&] { return (*bob).State("LeaderboardsGP")["window"]["loading"] == false; }));
    json window = (*bob).State("LeaderboardsGP")["window"];
    EXPECT_EQ(window["shown"], true);
    std::set<std::string> rows;
    for (const auto& r : window["rows"])
        if (r["filled"] == true) rows.insert(r["name"].get<std::string>().substr(3));
    EXPECT_EQ(rows, (std::set<std::string>{"Ann", "Bob"})) << window.dump();
    EXPECT_EQ(window["badgeShown"], false) << "no change of place at the first look";
}

TEST_F(GamesServiceConsole, AnAchievementReachedInPlayShowsAtTheServerAndInTheWindow) {
    auto ann = Game("Ann");
    SignIn(*ann);
    e2e::PlayTo(*ann, "classic", 2);  // one right answer: the first answer's achievement
    (*ann)("wait 0.3");
    json me = SignInAs("Ann", SecretOf(dir / "Ann"));
    ASSERT_TRUE(me["sessionToken"].is_string()) << me.dump();
    httplib::Client c("127.0.0.1", server.Port());
    auto r = c.Post("/games/achievements/load",
                    {{"Authorization", "Bearer " + me["sessionToken"].get<std::string>()}}, "{}",
                    "application/json");
    ASSERT_TRUE(r);
    std::set<std::string> unlocked;
    const json answer = json::parse(r->body);
    for (const auto& a : answer["achievements"])
        if (a["unlocked"] == true) unlocked.insert(a["achievementId"].get<std::string>());
    EXPECT_EQ(unlocked, (std::set<std::string>{"velquor.achievement.first_answer"})) << r->body;

    (*ann)("call GameLogic.GameOver");
    (*ann)("advance 3");
    (*ann)("call GameUI.GoMenu");
    (*ann)("advance 2");
    EXPECT_TRUE((*ann)("call AchievementsWindow.Show(true)")["ok"]);
    ASSERT_TRUE(
        WaitFor(*ann, [&] { return (*ann).State("AchievementsWindow")["loaded"] == true; }));
    json w = (*ann).State("AchievementsWindow");
    EXPECT_EQ(w["signedIn"], true);
    EXPECT_EQ(w["unlockedCount"], 1);
    EXPECT_EQ(w["rows"][0]["name"], "oneQuestion");
    EXPECT_EQ(w["rows"][0]["unlocked"], true);
}

// The duel's board: the duels won, reported when a duel is won by a signed-in player.
TEST_F(GamesServiceConsole, ADuelWonReachesTheDuelsBoard) {
    auto ann = Game("Ann", 14);
    SignIn(*ann);
    auto duel = [&](bool giveUp) {
        EXPECT_TRUE((*ann)("press MainMenu.NewMpGame()")["ok"]);
        for (int i = 0; i < 60; ++i) {
            (*ann)("advance 0.25");
            const std::string status = (*ann).State("MultiplayerLogic")["mpStatus"];
            if (status != "searching opponents" && !status.empty()) break;
        }
        if (giveUp) {
            (*ann)("press GameUI.ShowMoneyProgress");
            (*ann)("advance 0.5");
            (*ann)("press GameLogic.ShowTakeMoneyAlert");
            (*ann)("advance 0.5");
            (*ann)("press GameLogic.TakeMoney");
            (*ann)("advance 3");
        } else {
            for (int i = 0; i < 2000; ++i) {
                if ((*ann).State("MultiplayerLogic")["mpStatus"] == "") break;
                json logic = (*ann).State("GameLogic");
                if (logic["answerNow"] == true)
                    (*ann)("call GameLogic.ChooseAnswer(" +
                           std::to_string(logic["correctAnswer"].get<int>()) + ")");
                (*ann)("advance 0.5");
            }
            (*ann)("advance 3");
        }
        (*ann)("press MultiplayerLogic.CloseResult");
        (*ann)("advance 2");
    };
    // As the duel's own case plays it: two given up, then one against a bot that plays on.
    duel(true);
    duel(true);
    duel(false);
    ASSERT_EQ((*ann).State("GameStats")["numberOfMultiplayerWon"], 1);
    (*ann)("wait 0.3");
    std::string observer = SignInAs("Observer", std::string(64, 'b'))["sessionToken"];
    json board = Board(observer, kDuels);
    ASSERT_EQ(board["scores"].size(), 1u) << board.dump();
    EXPECT_EQ(board["scores"][0]["value"], "1");
    EXPECT_EQ(Names(board, observer), std::set<std::string>{"Ann"});
}

}  // namespace
