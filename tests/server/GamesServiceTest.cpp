// The games service on a real server process: names claimed by a secret, best scores kept per
// day, week and all time across the boundaries, ranks and player-centred windows, achievement
// progress that never goes back, and refusals that store nothing.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "games/GamesRoutes.h"
#include "support/ServerProcess.h"

using test_support::ServerEngines;
using test_support::ServerProcess;

namespace {

// The tests drive a running server over HTTP: a player signs in, receives a session token, and
// sends it with each report or load. The helpers below wrap those calls and check for status 200,
// while cases that expect a refusal post directly and look at the status themselves. Tests that
// depend on days, weeks or the order of reports set the server's clock first. Each parameterised
// test has a fresh server from the fixture and runs once per engine; the last test needs no server
// and compares the built-in ids with the game's configuration file.
constexpr const char* kBank = "velquor.leaderboard.bank_total";
constexpr const char* kDaily = "velquor.leaderboard.daily_challenge";
constexpr const char* kFirst = "velquor.achievement.first_answer";
constexpr const char* kWin = "velquor.achievement.games_won_1";

// 2026-12-27 is a Sunday; the week from Monday 2026-12-28 00:00 UTC begins an hour later.
constexpr double kSunday2300 = 1798412400;
// 5400 seconds are 90 minutes, so 23:00 on Sunday becomes 00:30 on Monday, past both the day and
// the week boundary.
constexpr double kMonday0030 = kSunday2300 + 5400;
// One day less 20 minutes later: 00:10 on Tuesday, a new day inside the same week.
constexpr double kTuesday0010 = kMonday0030 + 86400 - 1200;

// Status 0 with a null body means that no HTTP response arrived, so any status check on it fails.
struct Reply {
    int status = 0;
    nlohmann::json body;
};

class Client {
 public:
    explicit Client(const ServerProcess& server) : http_("127.0.0.1", server.Port()) {}

    // Serialises the body and leaves the sending to PostText.
    Reply Post(const std::string& path, const nlohmann::json& body, const std::string& token = {}) {
        return PostText(path, body.dump(), token);
    }
    // Takes raw text so that a test can send a body that is not valid JSON.
    Reply PostText(const std::string& path, const std::string& body, const std::string& token) {
        httplib::Headers headers;
        // An empty token sends no Authorization header at all, which is how the 401 cases are
        // made.
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        auto r = http_.Post(path, headers, body, "application/json");
        if (!r) return {};
        // With exceptions off, a body that is not JSON becomes a discarded value, for which
        // is_object is false, and the test can still report the status.
        return {r->status, nlohmann::json::parse(r->body, nullptr, false)};
    }

 private:
    httplib::Client http_;
};

struct Player {
    std::string id;
    std::string token;
};

// Depends on the name alone, so a later sign-in under the same name presents the same secret. The
// dots fill it up to 40 characters: "secret-of-Ann" has 13 and gets 27 of them.
std::string SecretOf(const std::string& name) {
    std::string s = "secret-of-" + name;
    while (s.size() < 40) s += '.';
    return s;
}

// Signs in with the secret derived from the name. A failure is recorded but does not stop the
// test, because the fatal assertions cannot be used in a function that returns a value.
Player SignIn(Client& c, const std::string& name) {
    Reply r = c.Post("/games/sign-in", {{"userName", name}, {"secret", SecretOf(name)}});
    EXPECT_EQ(r.status, 200) << r.body.dump();
    // The empty player has no token, so later calls made with it go out unauthenticated.
    if (r.status != 200) return {};
    return {r.body["userId"], r.body["sessionToken"]};
}

// The score travels as text, which carries values beyond the signed 64-bit range without loss.
void Report(Client& c, const Player& p, const char* board, const std::string& score) {
    Reply r = c.Post("/games/scores/report", {{"leaderboardId", board}, {"score", score}}, p.token);
    EXPECT_EQ(r.status, 200) << r.body.dump();
}

// The caller's query must name the leaderboard; a time span, window or filter is optional.
nlohmann::json Load(Client& c, const Player& p, nlohmann::json query) {
    Reply r = c.Post("/games/scores/load", query, p.token);
    EXPECT_EQ(r.status, 200) << r.body.dump();
    return r.body;
}

// "rank:value" of each returned score.
std::vector<std::string> Rows(const nlohmann::json& answer) {
    // One text per row lets a whole board be compared at once, with order, ranks and values
    // together. An empty board gives an empty vector.
    std::vector<std::string> out;
    for (const auto& s : answer["scores"])
        out.push_back(std::to_string(s["rank"].get<int>()) + ":" + s["value"].get<std::string>());
    return out;
}

// A file that cannot be opened reads as an empty string, so callers may name files that might not
// exist.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Games : public ::testing::TestWithParam<std::string> {
 protected:
    // A fatal failure here keeps the test body from running against a server that did not start.
    void SetUp() override { ASSERT_TRUE(server.Running()) << server.ErrorLog(); }
    // Must stay above client, whose constructor asks the server for its port; members are built in
    // the order of declaration.
    ServerProcess server{GetParam()};
    Client client{server};
};

TEST_P(Games, FirstSignInClaimsTheNameAndOnlyItsSecretSignsInAgain) {
    Reply first =
        client.Post("/games/sign-in", {{"userName", "Nightowl"}, {"secret", SecretOf("Nightowl")}});
    ASSERT_EQ(first.status, 200) << first.body.dump();
    EXPECT_TRUE(first.body["newlyCreated"].get<bool>());
    const std::string id = first.body["userId"];

    Reply again =
        client.Post("/games/sign-in", {{"userName", "Nightowl"}, {"secret", SecretOf("Nightowl")}});
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["userId"], id);
    EXPECT_FALSE(again.body["newlyCreated"].get<bool>());
    // Every sign-in opens a session of its own, and the sign-out check further down relies on the
    // two being separate.
    EXPECT_NE(again.body["sessionToken"], first.body["sessionToken"]);

    // Two groups: a claimed name with the wrong secret gives 403, whatever its letter case, and
    // malformed input gives 400. A name made only of spaces counts as empty.
    struct Case {
        const char* what;
        nlohmann::json body;
        int status;
    } cases[] = {
        {"another secret", {{"userName", "Nightowl"}, {"secret", SecretOf("Mallory")}}, 403},
        {"the name in other case",
         {{"userName", "NIGHTOWL"}, {"secret", SecretOf("Mallory")}},
         403},
        {"a short secret", {{"userName", "Fresh"}, {"secret", "short"}}, 400},
        {"no name", {{"secret", SecretOf("x")}}, 400},
        {"an empty name", {{"userName", "   "}, {"secret", SecretOf("x")}}, 400},
        {"a name of 26 characters",
         {{"userName", std::string(26, 'a')}, {"secret", SecretOf("x")}},
         400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = client.Post("/games/sign-in", c.body);
        EXPECT_EQ(r.status, c.status) << r.body.dump();
        EXPECT_TRUE(r.body["error"].is_string());
    }
    // The refused sign-in made no account: the name's own secret still signs in as before.
    Reply owner =
        client.Post("/games/sign-in", {{"userName", "nightowl"}, {"secret", SecretOf("Nightowl")}});
    // The lower-case spelling finds the same account, while the answer keeps the spelling used
    // when the name was claimed.
    EXPECT_EQ(owner.body["userId"], id);
    EXPECT_EQ(owner.body["userName"], "Nightowl");

    // Signing out ends that token alone.
    const std::string token = owner.body["sessionToken"];
    EXPECT_EQ(client.Post("/games/sign-out", nlohmann::json::object(), token).status, 200);
    EXPECT_EQ(client.Post("/games/achievements/load", nlohmann::json::object(), token).status, 401);
    // The session from the second sign-in still works, though it belongs to the same player as the
    // one just ended.
    EXPECT_EQ(
        client
            .Post("/games/achievements/load", nlohmann::json::object(), again.body["sessionToken"])
            .status,
        200);

    // Stopped first, so that nothing is still being written to the logs and database files while
    // they are read.
    server.Stop();
    std::string stored = server.AccessLog() + server.ErrorLog();
    // Only SQLite keeps its data in files here. Recent writes can still sit in the write-ahead
    // log, so that file is searched along with the main one; for the other engine the search
    // covers the logs alone.
    if (GetParam() == "sqlite") {
        for (const char* f : {"velquor-server.sqlite", "velquor-server.sqlite-wal"})
            stored += ReadFile(server.Folder() / f);
    }
    // Neither the secret nor a session token may appear in readable form in what the server stored
    // or logged.
    EXPECT_EQ(stored.find(SecretOf("Nightowl")), std::string::npos);
    EXPECT_EQ(stored.find(token), std::string::npos);
}

TEST_P(Games, BestScoresAreKeptPerDayWeekAndAllTimeAcrossTheBoundaries) {
    // The clock is set before the sign-ins. Their tokens are still used at kTuesday0010, 25 hours
    // and 10 minutes later, so the sessions must last at least that long.
    server.SetTime(kSunday2300);
    Player ann = SignIn(client, "Ann");
    Player bob = SignIn(client, "Bob");
    Report(client, ann, kBank, "500");
    Report(client, ann, kBank, "300");  // lower: the best stays
    Report(client, bob, kBank, "400");
    // Loads the bank board over one time span as seen by the given player.
    auto span = [&](const Player& p, const char* timeSpan) {
        return Rows(Load(client, p, {{"leaderboardId", kBank}, {"timeSpan", timeSpan}}));
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(span(ann, "daily"), (V{"1:500", "2:400"}));
    EXPECT_EQ(span(ann, "weekly"), (V{"1:500", "2:400"}));

    server.SetTime(kMonday0030);  // a new day and a new week
    EXPECT_EQ(span(ann, "daily"), V{});
    EXPECT_EQ(span(ann, "weekly"), V{});
    EXPECT_EQ(span(ann, "allTime"), (V{"1:500", "2:400"}));
    // Both scores are below the players' all-time bests of 400 and 500, yet they count as the best
    // of the new day and week and leave the all-time board alone.
    Report(client, bob, kBank, "100");
    Report(client, ann, kBank, "50");
    EXPECT_EQ(span(ann, "daily"), (V{"1:100", "2:50"}));
    EXPECT_EQ(span(ann, "weekly"), (V{"1:100", "2:50"}));
    EXPECT_EQ(span(bob, "allTime"), (V{"1:500", "2:400"}));

    server.SetTime(kTuesday0010);  // a new day of the same week
    // 70 beats Ann's 50 from Monday and becomes her weekly best, still behind Bob's 100. On the
    // daily board she stands alone, as Bob has not reported on Tuesday.
    Report(client, ann, kBank, "70");
    EXPECT_EQ(span(ann, "daily"), (V{"1:70"}));
    EXPECT_EQ(span(ann, "weekly"), (V{"1:100", "2:70"}));
    // The answer also carries the caller's own entry beside the rows.
    auto own = Load(client, ann, {{"leaderboardId", kBank}, {"timeSpan", "weekly"}});
    EXPECT_EQ(own["localUserScore"]["rank"], 2);
    EXPECT_EQ(own["localUserScore"]["value"], "70");
    // Other leaderboards are apart.
    EXPECT_EQ(Rows(Load(client, ann, {{"leaderboardId", kDaily}})), V{});

    // The whole unsigned 64-bit range, formatted in groups of three.
    Report(client, bob, kDaily, "18446744073709551615");
    auto top = Load(client, bob, {{"leaderboardId", kDaily}});
    EXPECT_EQ(top["scores"][0]["formattedValue"], "18,446,744,073,709,551,615");
}

TEST_P(Games, PlayerCentredWindowsRanksAndFilters) {
    std::vector<Player> players;
    for (int i = 1; i <= 12; ++i) {
        // Each player reports one second after the one before, which gives equal scores a definite
        // order.
        server.SetTime(kMonday0030 + i);
        players.push_back(SignIn(client, "P" + std::to_string(i)));
        // P1 has 1200, P12 has 100; P12 reaches P11's score later, so it ranks below.
        Report(client, players.back(), kBank, std::to_string(i == 12 ? 200 : (13 - i) * 100));
    }
    using V = std::vector<std::string>;
    const Player& seventh = players[6];  // 600, rank 7
    // A centred window of five takes two rows on either side: rank 7 gives 5 to 9. At an edge it
    // slides instead of shrinking, so rank 1 gives 1 to 5 and rank 12 gives 8 to 12. The players
    // are held by reference, so the vector must not grow after this point.
    struct Case {
        const char* what;
        const Player& who;
        // Leaves out the leaderboard id, which the loop adds to a copy.
        nlohmann::json query;
        V rows;
        // The rank of the first row returned, counted on the whole board even when a filter hides
        // the rows between.
        int rangeStart;
    } cases[] = {
        {"top 3", seventh, {{"start", "top"}, {"rowCount", 3}}, {"1:1200", "2:1100", "3:1000"}, 1},
        {"centred on rank 7",
         seventh,
         {{"start", "player"}, {"rowCount", 5}},
         {"5:800", "6:700", "7:600", "8:500", "9:400"},
         5},
        {"centred near the top",
         players[0],
         {{"start", "player"}, {"rowCount", 5}},
         {"1:1200", "2:1100", "3:1000", "4:900", "5:800"},
         1},
        {"centred at the bottom, ties by the earlier reach",
         players[11],
         {{"start", "player"}, {"rowCount", 5}},
         {"8:500", "9:400", "10:300", "11:200", "12:200"},
         8},
        {"filtered to two players keeps their public ranks",
         seventh,
         {{"userIds", {players[2].id, players[9].id, "nobody"}}},
         {"3:1000", "10:300"},
         3},
        {"the social collection is the player alone",
         seventh,
         {{"collection", "social"}},
         {"7:600"},
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nlohmann::json q = c.query;
        q["leaderboardId"] = kBank;
        auto answer = Load(client, c.who, q);
        EXPECT_EQ(Rows(answer), c.rows);
        EXPECT_EQ(answer["rangeStart"], c.rangeStart);
        EXPECT_EQ(answer["rangeCount"], c.rows.size());
        // The caller's own score comes back even when it is outside the rows, as for rank 7 in the
        // top 3.
        EXPECT_EQ(answer["localUserScore"]["userId"], c.who.id);
    }

    // The answer follows the order of the request, P4 before P1, and an unknown id is dropped
    // without an error.
    Reply users =
        client.Post("/games/users/load", {{"userIds", {players[3].id, "nobody", players[0].id}}},
                    seventh.token);
    ASSERT_EQ(users.status, 200);
    ASSERT_EQ(users.body["users"].size(), 2u);
    EXPECT_EQ(users.body["users"][0]["userName"], "P4");
    EXPECT_EQ(users.body["users"][1]["userName"], "P1");
    EXPECT_EQ(users.body["users"][1]["imageUrl"], "");
}

TEST_P(Games, AchievementProgressNeverGoesBackAndOneHundredUnlocks) {
    Player ann = SignIn(client, "Ann");
    // Returns the stored state after the report, which can differ from the percentage sent.
    auto report = [&](const char* id, double percent) {
        Reply r = client.Post("/games/achievements/report",
                              {{"achievementId", id}, {"percent", percent}}, ann.token);
        EXPECT_EQ(r.status, 200) << r.body.dump();
        return r.body;
    };
    EXPECT_EQ(report(kFirst, 40)["percent"], 40.0);
    // A lower report is accepted with 200 but leaves the stored 40 in place.
    EXPECT_EQ(report(kFirst, 20)["percent"], 40.0);
    EXPECT_FALSE(report(kFirst, 40)["unlocked"].get<bool>());
    EXPECT_TRUE(report(kWin, 100)["unlocked"].get<bool>());
    // Even a report of 0 cannot lock an achievement again.
    EXPECT_TRUE(report(kWin, 0)["unlocked"].get<bool>());

    Reply all = client.Post("/games/achievements/load", nlohmann::json::object(), ann.token);
    ASSERT_EQ(all.status, 200);
    // The list holds every known achievement, including those the player has never reported.
    ASSERT_EQ(all.body["achievements"].size(), 21u);
    for (const auto& a : all.body["achievements"]) {
        SCOPED_TRACE(a.dump());
        // 40 for the first, 100 for the second and 0 for the rest; only 100 may read as unlocked.
        double expected = a["achievementId"] == kFirst ? 40 : a["achievementId"] == kWin ? 100 : 0;
        EXPECT_EQ(a["percent"].get<double>(), expected);
        EXPECT_EQ(a["unlocked"].get<bool>(), expected == 100);
    }
    // Another player's progress is their own.
    Player bob = SignIn(client, "Bob");
    Reply theirs = client.Post("/games/achievements/load", nlohmann::json::object(), bob.token);
    for (const auto& a : theirs.body["achievements"]) EXPECT_EQ(a["percent"].get<double>(), 0);
}

// Sends malformed, out-of-range, unauthenticated and foreign requests, then loads both players'
// data to see that nothing changed.
TEST_P(Games, RefusedWritesStoreNothing) {
    Player ann = SignIn(client, "Ann");
    Player bob = SignIn(client, "Bob");
    struct Case {
        const char* what;
        const char* path;
        // Raw text rather than a JSON value, since one case is not JSON at all and others depend
        // on the exact spelling of a number.
        std::string body;
        std::string token;
        // 400 is for bad content, 401 for a missing session, and 403 for a valid session that
        // names another player.
        int status;
    } cases[] = {
        {"an unknown leaderboard", "/games/scores/report",
         R"({"leaderboardId":"velquor.leaderboard.nope","score":"5"})", ann.token, 400},
        {"an unknown achievement", "/games/achievements/report",
         R"({"achievementId":"velquor.achievement.nope","percent":100})", ann.token, 400},
        {"a negative score", "/games/scores/report",
         R"({"leaderboardId":"velquor.leaderboard.bank_total","score":-5})", ann.token, 400},
        {"a score of letters", "/games/scores/report",
         R"({"leaderboardId":"velquor.leaderboard.bank_total","score":"12a"})", ann.token, 400},
        {"a score past 64 bits", "/games/scores/report",
         R"({"leaderboardId":"velquor.leaderboard.bank_total","score":"18446744073709551616"})",
         ann.token, 400},
        {"progress over 100", "/games/achievements/report",
         R"({"achievementId":"velquor.achievement.first_answer","percent":101})", ann.token, 400},
        {"progress as text", "/games/achievements/report",
         R"({"achievementId":"velquor.achievement.first_answer","percent":"100"})", ann.token, 400},
        {"not JSON", "/games/scores/report", "{leaderboardId:", ann.token, 400},
        {"a JSON list", "/games/achievements/report", "[1,2]", ann.token, 400},
        {"no token", "/games/scores/report",
         R"({"leaderboardId":"velquor.leaderboard.bank_total","score":"5"})", "", 401},
        {"a score for another player", "/games/scores/report",
         R"({"leaderboardId":"velquor.leaderboard.bank_total","score":"5","userId":")" + bob.id +
             R"("})",
         ann.token, 403},
        {"progress for another player", "/games/achievements/report",
         R"({"achievementId":"velquor.achievement.first_answer","percent":100,"userId":")" +
             bob.id + R"("})",
         ann.token, 403},
        {"an unknown time span", "/games/scores/load",
         R"({"leaderboardId":"velquor.leaderboard.bank_total","timeSpan":"monthly"})", ann.token,
         400},
        {"too many rows", "/games/scores/load",
         R"({"leaderboardId":"velquor.leaderboard.bank_total","rowCount":1000})", ann.token, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = client.PostText(c.path, c.body, c.token);
        EXPECT_EQ(r.status, c.status) << r.body.dump();
        // The type is checked first because a discarded or non-object body cannot be indexed by
        // name.
        EXPECT_TRUE(r.body.is_object() && r.body["error"].is_string()) << r.body.dump();
    }
    // Bob is checked as well, since two of the refused writes named him as the player.
    for (const Player* p : {&ann, &bob}) {
        EXPECT_EQ(Rows(Load(client, *p, {{"leaderboardId", kBank}})), std::vector<std::string>{});
        Reply all = client.Post("/games/achievements/load", nlohmann::json::object(), p->token);
        for (const auto& a : all.body["achievements"]) EXPECT_EQ(a["percent"].get<double>(), 0);
    }
}

TEST_P(Games, RoomsShareTheSessionsAndAreNotAvailableYet) {
    Player ann = SignIn(client, "Ann");
    Reply signedIn = client.Post("/games/rooms/quick-match", {{"variant", 0}}, ann.token);
    EXPECT_EQ(signedIn.status, 501);
    EXPECT_EQ(signedIn.body["error"], "real-time rooms are not available");
    // Without a token the answer is 401 and not 501, so the session is checked before
    // availability.
    EXPECT_EQ(client.Post("/games/rooms/quick-match", {{"variant", 0}}).status, 401);
}

TEST_P(Games, ConfiguredIdsReplaceTheDefaults) {
    // A second server beside the fixture's, since ids are given at start. One list is written as
    // JSON and the other separated by commas; both forms must be understood.
    ServerProcess custom(GetParam(), {"--set", "games.leaderboardIds=[\"board.a\"]", "--set",
                                      "games.achievementIds=ach.a,ach.b"});
    ASSERT_TRUE(custom.Running()) << custom.ErrorLog();
    Client c(custom);
    Player ann = SignIn(c, "Ann");
    EXPECT_EQ(
        c.Post("/games/scores/report", {{"leaderboardId", "board.a"}, {"score", "1"}}, ann.token)
            .status,
        200);
    // A default id is now unknown: the configured list replaces the defaults and is not added to
    // them.
    EXPECT_EQ(c.Post("/games/scores/report", {{"leaderboardId", kBank}, {"score", "1"}}, ann.token)
                  .status,
              400);
    Reply all = c.Post("/games/achievements/load", nlohmann::json::object(), ann.token);
    EXPECT_EQ(all.body["achievements"].size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Engines, Games, ::testing::ValuesIn(ServerEngines()));

// A plain test without an engine parameter, as it only compares lists. An id added to the
// configuration file must also be added to the server's defaults, or this fails.
TEST(GamesDefaults, AreTheIdsTheGameShipsWith) {
    std::ifstream in(std::string(VELQUOR_SOURCE_DATA_DIR) + "/config/games_service.json");
    auto config = nlohmann::json::parse(in);
    std::vector<std::string> boards, achievements;
    // Only the values are collected; the keys in the file play no part in the comparison.
    for (auto& [k, v] : config["gamesService"]["leaderboards"].items()) boards.push_back(v);
    for (auto& [k, v] : config["gamesService"]["achievements"].items()) achievements.push_back(v);
    // Sorts a copy, so order does not matter but a missing, extra or repeated id still shows.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(boards), sorted(server::GamesRoutes::DefaultLeaderboardIds()));
    EXPECT_EQ(sorted(achievements), sorted(server::GamesRoutes::DefaultAchievementIds()));
}

}  // namespace
