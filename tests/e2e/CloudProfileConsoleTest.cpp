// The cloud profile of the real game against a real velquor-server on a loopback port: the
// first start's account and upload, a restore on a new data folder, two games meeting on the
// weekly duel leaderboard with their place changes, and a game with no server at all.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "Velquor.h"
#include "support/BackendClient.h"
#include "support/RefusingPort.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::BackendClient;
using test_support::ServerProcess;

namespace {

class CloudConsole : public ::testing::Test {
 protected:
    fs::path dir;
    ServerProcess server;

    void SetUp() override {
        ASSERT_TRUE(server.Running()) << server.ErrorLog();
        dir = fs::temp_directory_path() /
              ("velquor-cloud-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::unique_ptr<e2e::Velquor> Game(const std::string& name, const std::string& base = {}) {
        auto game = std::make_unique<e2e::Velquor>(
            dir / name, dir / (name + "-stderr.txt"), "EN",
            std::vector<std::string>{"--set",
                                     "web.baseAddress=" + (base.empty() ? server.Url() : base)});
        (*game)("frames 3");
        return game;
    }

    // Real time passes for the requests to go and come back; false when `done` never held.
    static bool WaitFor(e2e::Velquor& game, const std::function<bool()>& done) {
        for (int i = 0; i < 200; ++i) {
            if (done()) return true;
            game("wait 0.05");
        }
        return done();
    }
    static bool LoggedIn(e2e::Velquor& game) {
        return WaitFor(
            game, [&] { return game.State("CloudProfileSingleton")["loginAnswered"] == true; });
    }
    // The game's player at the server, logged in with the device id of its data folder.
    BackendClient Same(const std::string& name) {
        std::ifstream in(dir / name / "device-id");
        std::string id;
        in >> id;
        BackendClient c(server.Port());
        EXPECT_TRUE(c.LogIn(id)) << "device id " << id;
        return c;
    }
    static int64_t Secure(e2e::Velquor& game, const std::string& key) {
        json v = game("secure " + key)["value"];
        if (v.is_string()) return std::stoll(v.get<std::string>());
        return v.is_number() ? v.get<int64_t>() : -1;
    }
    // Opens the weekly window from the menu's button and waits for its rows.
    static json OpenWeekly(e2e::Velquor& game) {
        EXPECT_TRUE(game("tap leaderboardButton")["ok"]);
        WaitFor(game, [&] {
            json ui = game.State("LeaderboardUi");
            for (const auto& row : ui["rows"])
                if (row["shown"] == true) return ui["loading"] == false;
            return false;
        });
        game("wait 0.3");
        return game.State("LeaderboardUi");
    }
    static void CloseWeekly(e2e::Velquor& game) {
        EXPECT_TRUE(game("back")["ok"]);
        game("advance 1");
    }
    // A player's display name once the game has set it.
    static std::string NameAtServer(e2e::Velquor& game, BackendClient& c) {
        for (int i = 0; i < 200; ++i) {
            if (!c.SetStatistic("duelwins", 0)) return {};
            auto top = c.Call("/backend/leaderboard/around-player",
                              {{"statistic", "duelwins"}, {"maxResults", 1}});
            for (const auto& e : top.body["entries"])
                if (e["playerId"] == c.playerId && !e["displayName"].get<std::string>().empty())
                    return e["displayName"];
            game("wait 0.05");
        }
        return {};
    }
    static const json* MyRow(const json& ui) {
        for (const auto& row : ui["rows"])
            if (row["shown"] == true && row["local"] == true) return &row;
        return nullptr;
    }
};

TEST_F(CloudConsole, AFirstStartCreatesAnAccountAndUploadsItsZeros) {
    auto game = Game("first");
    ASSERT_TRUE(LoggedIn(*game));
    json cloud = game->State("CloudProfileSingleton");
    EXPECT_EQ(cloud["newlyCreated"], true);
    const std::string playerId = cloud["localPlayerId"];
    ASSERT_FALSE(playerId.empty());
    EXPECT_EQ((*game)("pref norvelid")["value"], playerId);

    BackendClient at = Same("first");
    EXPECT_EQ(at.playerId, playerId);
    json expected = {{"dailychallengemoney", "0"},
                     {"originalmoney", "0"},
                     {"timebasedmoney", "0"},
                     {"moneywon", "0"},
                     {"duelwins", "0"},
                     {"experience", "25"}};
    ASSERT_TRUE(WaitFor(*game, [&] {
        return at.Call("/backend/user-data/get", json::object()).body["data"] == expected;
    })) << at.Call("/backend/user-data/get", json::object()).body;
    game->Quit();
}

TEST_F(CloudConsole, AGreaterBankAtTheServerIsRestoredIntoBankAndWallet) {
    // A returning player's device: its id is in a new data folder, its backup at the server.
    const std::string deviceId = "5b0c1d2e3f405162738495a6b7c8d9e0";
    BackendClient before(server.Port());
    ASSERT_TRUE(before.LogIn(deviceId, "EN", "Nightowl"));
    ASSERT_EQ(before
                  .Call("/backend/user-data/update",
                        {{"data", {{"moneywon", "5000000"}, {"experience", "25"}}}})
                  .status,
              200);
    fs::create_directories(dir / "returning");
    std::ofstream(dir / "returning" / "device-id") << deviceId << "\n";

    auto game = Game("returning");
    ASSERT_TRUE(LoggedIn(*game));
    EXPECT_EQ(game->State("CloudProfileSingleton")["newlyCreated"], false);
    EXPECT_EQ(game->State("CloudProfileSingleton")["localPlayerId"], before.playerId);
    ASSERT_TRUE(WaitFor(*game, [&] { return Secure(*game, "newHighscore") == 5000000; }));
    EXPECT_EQ(Secure(*game, "newPlayerMoney"), 5000000);
    // The keys the backup lacked were uploaded from the device; the bank stays the greater.
    ASSERT_TRUE(WaitFor(*game, [&] {
        return before.Call("/backend/user-data/get", json::object()).body["data"].size() == 6;
    }));
    EXPECT_EQ(before.Call("/backend/user-data/get", json::object()).body["data"]["moneywon"],
              "5000000");
    game->Quit();

    // The restore was stored: the next start shows it without the server.
    auto again = Game("returning", "http://127.0.0.1:1");
    EXPECT_EQ(Secure(*again, "newHighscore"), 5000000);
    again->Quit();
}

TEST_F(CloudConsole, TwoGamesMeetOnTheWeeklyBoardAndSeeTheirPlacesChange) {
    auto a = Game("a");
    auto b = Game("b");
    ASSERT_TRUE(LoggedIn(*a));
    ASSERT_TRUE(LoggedIn(*b));
    BackendClient atA = Same("a");
    BackendClient atB = Same("b");
    // The names the games gave their new accounts, as the server has them.
    const std::string alpha = NameAtServer(*a, atA), bravo = NameAtServer(*b, atB);
    ASSERT_NE(alpha, bravo);
    // Nine rivals with 100 down to 20 wins; B with 15 is tenth and A with 30 eighth.
    std::vector<BackendClient> rivals;
    for (int i = 0; i < 9; ++i) {
        rivals.emplace_back(server.Port());
        ASSERT_TRUE(
            rivals.back().LogIn("rival-" + std::to_string(i), "EN", "Rival" + std::to_string(i)));
        ASSERT_TRUE(rivals.back().SetStatistic("duelwins", 100 - 10 * i));
    }
    ASSERT_TRUE(atA.SetStatistic("duelwins", 75));  // between rivals 2 and 3: place 4, then
    ASSERT_TRUE(atA.SetStatistic("duelwins", 35));  // below rival 6 (40): place 8
    ASSERT_TRUE(atB.SetStatistic("duelwins", 15));

    // The window's minute between loads passes on the game's clock, set outright.
    EXPECT_TRUE((*a)("time set 2027-01-05T10:00:00Z")["ok"]);
    json ui = OpenWeekly(*a);
    EXPECT_EQ(ui["topName"], "1. Rival0");
    const json* mine = MyRow(ui);
    ASSERT_NE(mine, nullptr) << ui;
    EXPECT_EQ((*mine)["name"], "8. " + alpha);
    EXPECT_EQ((*mine)["badge"], "") << "no earlier place";
    bool seesBravo = false;
    for (const auto& row : ui["rows"])
        seesBravo |= row["shown"] == true && row["name"] == "11. " + bravo;
    EXPECT_TRUE(seesBravo) << ui;
    EXPECT_EQ((*a)("pref weeklyDuelPlace")["value"], 8);
    CloseWeekly(*a);

    json seenByB = OpenWeekly(*b);
    bool seesAlpha = false;
    for (const auto& row : seenByB["rows"])
        seesAlpha |= row["shown"] == true && row["name"] == "8. " + alpha;
    EXPECT_TRUE(seesAlpha) << seenByB;
    CloseWeekly(*b);

    // A climbs to fifth: the window, reloaded after its minute, shows +3; then back to 8th.
    ASSERT_TRUE(atA.SetStatistic("duelwins", 65));
    EXPECT_TRUE((*a)("time set 2027-01-05T10:01:05Z")["ok"]);
    ui = OpenWeekly(*a);
    mine = MyRow(ui);
    ASSERT_NE(mine, nullptr) << ui;
    EXPECT_EQ((*mine)["name"], "5. " + alpha);
    EXPECT_EQ((*mine)["badge"], "+3");
    CloseWeekly(*a);

    ASSERT_TRUE(atA.SetStatistic("duelwins", 35));
    EXPECT_TRUE((*a)("time set 2027-01-05T10:02:10Z")["ok"]);
    ui = OpenWeekly(*a);
    mine = MyRow(ui);
    ASSERT_NE(mine, nullptr) << ui;
    EXPECT_EQ((*mine)["badge"], "-3");
    CloseWeekly(*a);
    a->Quit();
    b->Quit();
}

TEST_F(CloudConsole, WithoutAServerTheGameStartsPlaysAndSaysSoOnce) {
    test_support::RefusingPort refused;
    auto game = Game("offline", "http://127.0.0.1:" + std::to_string(refused.Port()));
    ASSERT_TRUE(LoggedIn(*game));
    EXPECT_EQ(game->State("CloudProfileSingleton")["localPlayerId"], "");
    e2e::PlayTo(*game, "classic", 2);
    EXPECT_EQ(game->State("GameLogic")["questionNo"], 2) << "the first answer was taken";
    EXPECT_TRUE((*game)("call GameUI.GoMenu")["ok"]);
    (*game)("advance 2");
    // The leaderboard button asks for a sign-in instead of a window.
    EXPECT_TRUE((*game)("tap leaderboardButton")["ok"]);
    EXPECT_EQ(game->State("LeaderboardsGP")["gcAlertShown"], true);
    json log = (*game)("log 400");
    int failures = 0;
    for (const auto& line : log["lines"])
        failures += line.get<std::string>().find("CloudProfileSingleton") != std::string::npos &&
                    line.get<std::string>().find("failed") != std::string::npos;
    EXPECT_EQ(failures, 1) << log;
    game->Quit();
}

}  // namespace
