// The player-account backend on a real server process, on every engine the test run has:
// logins, the profile, user data, statistics, and refusals that leave nothing stored.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/BackendClient.h"
#include "support/ServerProcess.h"

using nlohmann::json;
using test_support::BackendClient;
using test_support::ServerEngines;
using test_support::ServerProcess;

namespace {

// Each test starts a fresh server process for the engine named by its parameter and talks to it
// over HTTP, so accounts and boards begin empty and no test depends on another. A test logs in
// through `client`, whose `token` then stands for the player in the calls that follow; assigning
// or clearing that token is how the tests switch identity. Writes are judged by reading back
// through the get endpoints or the leaderboard, not by their status alone. `server.Running()` is
// asserted before the first request, so a failed start shows the server's error log instead of a
// string of failed calls.
class Backend : public ::testing::TestWithParam<std::string> {
 protected:
    // The body limit is set low enough for a small test request to pass it: the 20,000-digit value
    // sent further down exceeds 16,384 bytes, while the 4,097-character value stays under it and
    // is refused for its own length.
    ServerProcess server{GetParam(), {"--set", "bodyLimitBytes=16384"}};
    // Must stay declared after `server`: members are initialised in declaration order, and the
    // port is read from the server object.
    BackendClient client{server.Port()};

    // A games-service session of `name`, claimed with a secret of its own.
    std::string GamesSession(const std::string& name) {
        // A client of its own, so signing in here leaves the token held by the fixture's `client`
        // untouched.
        BackendClient games{server.Port()};
        auto r =
            games.Call("/games/sign-in", {{"userName", name}, {"secret", std::string(64, 'c')}});
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value. After a failed sign-in the function still returns, with an empty string
        // if the answer has no token.
        EXPECT_EQ(r.status, 200) << r.body;
        return r.body.value("sessionToken", std::string());
    }
};

// A custom id is a games-service name that leaderboards show to everyone: only that name's
// games-service session logs in with it.
TEST_P(Backend, ACustomIdLoginNeedsThatNamesGamesSession) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    const json body = {{"customId", "Nightowl"}, {"createAccount", true}, {"titleId", "EN"}};
    // This login only supplies a valid backend token for the third case, which shows that being
    // logged in to the backend does not count as a games-service session.
    ASSERT_TRUE(client.LogIn("dev-9"));
    const std::string backendToken = client.token;
    struct Case {
        const char* what;
        std::string token;
        // 401 means the token is no games-service session at all; 403 means it is a real one, but
        // for a different name than the `customId` in the body.
        int status;
    } cases[] = {
        {"no session", "", 401},
        {"a made-up token", std::string(64, 'f'), 401},
        {"a backend session, not a games one", backendToken, 401},
        {"another name's games session", GamesSession("Lark"), 403},
        {"the name's own games session", GamesSession("Nightowl"), 200},
    };
    std::string customPlayer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        client.token = c.token;
        auto r = client.Call("/backend/login", body);
        EXPECT_EQ(r.status, c.status) << r.body;
        // Just the last case answers 200, so this keeps the account made for the custom id, to
        // compare with the device account below.
        if (r.status == 200) customPlayer = r.body["playerId"];
    }
    // The same text as a device id is another account.
    client.token.clear();
    ASSERT_TRUE(client.LogIn("Nightowl"));
    EXPECT_NE(client.playerId, customPlayer);
    // Without this check the comparison above would also pass if the custom login had failed,
    // since an empty string differs from any real player id.
    EXPECT_FALSE(customPlayer.empty());
}

TEST_P(Backend, LoginCreatesFindsAndRefusesUnknownIds) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    // Has to run before the account is created: with `createAccount` left out, an unknown device
    // id is answered 404 and no account is made.
    auto unknown = client.Call("/backend/login", {{"deviceId", "dev-1"}, {"titleId", "EN"}});
    EXPECT_EQ(unknown.status, 404) << unknown.body;

    auto created = client.Call("/backend/login",
                               {{"deviceId", "dev-1"}, {"createAccount", true}, {"titleId", "EN"}});
    ASSERT_EQ(created.status, 200) << created.body;
    EXPECT_TRUE(created.body["newlyCreated"].get<bool>());
    std::string playerId = created.body["playerId"];
    EXPECT_FALSE(playerId.empty());
    EXPECT_FALSE(created.body["sessionToken"].get<std::string>().empty());

    // The same body again finds the account instead of making a second one: `newlyCreated` turns
    // false and the player id stays, but the session token is a new one.
    auto again = client.Call("/backend/login",
                             {{"deviceId", "dev-1"}, {"createAccount", true}, {"titleId", "EN"}});
    ASSERT_EQ(again.status, 200);
    EXPECT_FALSE(again.body["newlyCreated"].get<bool>());
    EXPECT_EQ(again.body["playerId"], playerId);
    EXPECT_NE(again.body["sessionToken"], created.body["sessionToken"]);

    struct Other {
        const char* what;
        // The same device id under another `titleId` is a separate account, so an account is found
        // by the pair of id and edition.
        json body;
    } others[] = {
        {"another edition", {{"deviceId", "dev-1"}, {"createAccount", true}, {"titleId", "RU"}}},
    };
    for (const auto& o : others) {
        SCOPED_TRACE(o.what);
        auto r = client.Call("/backend/login", o.body);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_TRUE(r.body["newlyCreated"].get<bool>());
        EXPECT_NE(r.body["playerId"], playerId);
    }

    // Both the old and the new token name the player; a made-up one names nobody.
    client.token = created.body["sessionToken"];
    // The first token still works after the second login: logging in again adds a session and does
    // not end the earlier one.
    EXPECT_EQ(client.Call("/backend/user-data/get", json::object()).status, 200);
    client.token = again.body["sessionToken"];
    EXPECT_EQ(client.Call("/backend/user-data/get", json::object()).status, 200);
    client.token = std::string(64, 'a');
    EXPECT_EQ(client.Call("/backend/user-data/get", json::object()).status, 401);
    client.token.clear();
    EXPECT_EQ(client.Call("/backend/user-data/get", json::object()).status, 401);

    // The login ids are secrets: neither the database nor the logs hold them in the clear.
    server.Stop();
    std::string logs = server.AccessLog() + server.ErrorLog();
    EXPECT_EQ(logs.find("dev-1"), std::string::npos) << logs;
    EXPECT_EQ(logs.find(created.body["sessionToken"].get<std::string>()), std::string::npos);
    // The database files are searched for SQLite alone, where they lie in the server's own folder;
    // for other engines this test checks just the logs.
    if (GetParam() == "sqlite")
        EXPECT_EQ(test_support::FolderHolds(server.Folder().Path(), "dev-1"), "");
}

TEST_P(Backend, ProfileDataAndStatisticsRoundTrip) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    client.LogIn("device-A");
    // A name outside ASCII, to show that it passes through the request, the storage and the
    // leaderboard answer unchanged; it is compared at the end of the test.
    EXPECT_EQ(client.Call("/backend/profile/display-name", {{"displayName", "Νυχτοπούλι"}}).status,
              200);
    EXPECT_EQ(client.Call("/backend/profile/avatar-url", {{"avatarUrl", "17"}}).status, 200);

    auto empty = client.Call("/backend/user-data/get", json::object());
    ASSERT_EQ(empty.status, 200);
    // A player who has stored nothing gets an empty object, not null: the two compare unequal in
    // nlohmann::json.
    EXPECT_EQ(empty.body["data"], json::object());

    ASSERT_EQ(client
                  .Call("/backend/user-data/update",
                        {{"data", {{"moneywon", "5000000"}, {"experience", "25"}}}})
                  .status,
              200);
    // An update merges. It sends `moneywon` alone, and the read below must show the new amount
    // with `experience` still at 25.
    ASSERT_EQ(
        client.Call("/backend/user-data/update", {{"data", {{"moneywon", "6000000"}}}}).status,
        200);
    auto data = client.Call("/backend/user-data/get", json::object());
    ASSERT_EQ(data.status, 200);
    // The parentheses around the expected JSON are needed: the preprocessor does not treat braces
    // as grouping, so the commas inside would split it into several macro arguments.
    EXPECT_EQ(data.body["data"], (json{{"moneywon", "6000000"}, {"experience", "25"}}));

    ASSERT_EQ(client
                  .Call("/backend/statistics/update",
                        {{"statistics",
                          {{{"name", "duelwins"}, {"value", 4}},
                           {{"name", "lowest"}, {"value", -2147483648LL}}}}})
                  .status,
              200);
    auto stats = client.Call("/backend/statistics/get", json::object());
    ASSERT_EQ(stats.status, 200);
    // JSON arrays compare element by element, so this also fixes the order of the answer:
    // `duelwins` before `lowest`.
    EXPECT_EQ(stats.body["statistics"], (json{{{"name", "duelwins"}, {"value", 4}},
                                              {{"name", "lowest"}, {"value", -2147483648LL}}}));

    auto board = client.Call("/backend/leaderboard/get",
                             {{"statistic", "duelwins"}, {"startPosition", 0}, {"maxResults", 3}});
    ASSERT_EQ(board.status, 200);
    ASSERT_EQ(board.body["entries"].size(), 1u);
    EXPECT_EQ(board.body["entries"][0]["displayName"], "Νυχτοπούλι");
    EXPECT_EQ(board.body["entries"][0]["avatarUrl"], "17");
    EXPECT_EQ(board.body["entries"][0]["playerId"], client.playerId);
}

// Every refusal: the status, a JSON reason, and nothing of the request stored.
TEST_P(Backend, MalformedRequestsAreRefusedAndStoreNothing) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    // One known value is stored in each place a refused request could touch: name, avatar, user
    // data and statistic. The reads at the end expect exactly these, so any part of a refused
    // write would show.
    client.LogIn("device-B");
    ASSERT_EQ(client.Call("/backend/profile/display-name", {{"displayName", "Kept"}}).status, 200);
    ASSERT_EQ(client.Call("/backend/profile/avatar-url", {{"avatarUrl", "3"}}).status, 200);
    ASSERT_EQ(client.Call("/backend/user-data/update", {{"data", {{"moneywon", "10"}}}}).status,
              200);
    ASSERT_EQ(client
                  .Call("/backend/statistics/update",
                        {{"statistics", {{{"name", "duelwins"}, {"value", 1}}}}})
                  .status,
              200);

    // Each key and statistic here is acceptable by itself, so the count alone can cause the
    // refusal: 65 keys is one more than the 64 that the caps test fills.
    json manyKeys = json::object();
    for (int i = 0; i < 65; ++i) manyKeys["k" + std::to_string(i)] = "v";
    json manyStats = json::array();
    for (int i = 0; i < 33; ++i)
        manyStats.push_back({{"name", "s" + std::to_string(i)}, {"value", 1}});

    // Several bodies pair a good entry with a bad one, such as `moneywon` "99" beside a numeric
    // value, or `duelwins` 9 beside 2147483648. Storing entries one by one until the bad one is
    // met would leave the 99 or the 9 behind, and the final reads would find it. The length and
    // count cases sit just past a limit where they can, so changing a limit in the server means
    // changing them too. Brace depth matters: `{{"name", "duelwins"}}` becomes an object, and one
    // more pair of braces makes a list holding it.
    struct Case {
        const char* what;
        const char* path;
        json body;
        int status;
    } cases[] = {
        {"both ids",
         "/backend/login",
         {{"deviceId", "a"}, {"customId", "b"}, {"createAccount", true}},
         400},
        {"no id", "/backend/login", {{"createAccount", true}}, 400},
        {"an empty id", "/backend/login", {{"deviceId", ""}, {"createAccount", true}}, 400},
        {"a number as id", "/backend/login", {{"deviceId", 12}, {"createAccount", true}}, 400},
        {"createAccount not a flag",
         "/backend/login",
         {{"deviceId", "new"}, {"createAccount", "yes"}},
         400},
        {"an overlong edition",
         "/backend/login",
         {{"deviceId", "new"}, {"createAccount", true}, {"titleId", std::string(40, 'E')}},
         400},
        {"an empty name", "/backend/profile/display-name", {{"displayName", ""}}, 400},
        {"26 characters",
         "/backend/profile/display-name",
         {{"displayName", std::string(26, 'x')}},
         400},
        {"a name that is a number", "/backend/profile/display-name", {{"displayName", 5}}, 400},
        {"an avatar URL of 257",
         "/backend/profile/avatar-url",
         {{"avatarUrl", std::string(257, '1')}},
         400},
        {"no avatar URL", "/backend/profile/avatar-url", json::object(), 400},
        {"data not an object", "/backend/user-data/update", {{"data", json::array({"x"})}}, 400},
        {"a number value",
         "/backend/user-data/update",
         {{"data", {{"moneywon", "99"}, {"x", 5}}}},
         400},
        {"a key of 65",
         "/backend/user-data/update",
         {{"data", {{"moneywon", "99"}, {std::string(65, 'k'), "v"}}}},
         400},
        {"a value of 4097",
         "/backend/user-data/update",
         {{"data", {{"moneywon", "99"}, {"big", std::string(4097, 'v')}}}},
         400},
        {"65 keys", "/backend/user-data/update", {{"data", manyKeys}}, 400},
        {"statistics not a list",
         "/backend/statistics/update",
         {{"statistics", {{"name", "duelwins"}}}},
         400},
        {"a value past 32 bits",
         "/backend/statistics/update",
         {{"statistics",
           {{{"name", "duelwins"}, {"value", 9}}, {{"name", "other"}, {"value", 2147483648LL}}}}},
         400},
        {"a real value",
         "/backend/statistics/update",
         {{"statistics", {{{"name", "duelwins"}, {"value", 2.5}}}}},
         400},
        {"a nameless statistic",
         "/backend/statistics/update",
         {{"statistics", {{{"value", 9}}}}},
         400},
        {"33 statistics", "/backend/statistics/update", {{"statistics", manyStats}}, 400},
        {"maxResults 0",
         "/backend/leaderboard/get",
         {{"statistic", "duelwins"}, {"startPosition", 0}, {"maxResults", 0}},
         400},
        {"maxResults 101",
         "/backend/leaderboard/get",
         {{"statistic", "duelwins"}, {"startPosition", 0}, {"maxResults", 101}},
         400},
        {"a negative start",
         "/backend/leaderboard/get",
         {{"statistic", "duelwins"}, {"startPosition", -1}, {"maxResults", 3}},
         400},
        {"a negative version",
         "/backend/leaderboard/get",
         {{"statistic", "duelwins"}, {"startPosition", 0}, {"maxResults", 3}, {"version", -1}},
         400},
        {"no statistic", "/backend/leaderboard/around-player", {{"maxResults", 10}}, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = client.Call(c.path, c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        // `contains` comes first because indexing a missing key with `[]` would add a null entry
        // to the body instead of reporting its absence.
        EXPECT_TRUE(r.body.contains("error") && r.body["error"].is_string()) << r.body;
    }
    // The same writes without a session are 401.
    std::string token = client.token;
    client.token.clear();
    EXPECT_EQ(client.Call("/backend/user-data/update", {{"data", {{"moneywon", "77"}}}}).status,
              401);
    EXPECT_EQ(client.Call("/backend/profile/display-name", {{"displayName", "Thief"}}).status, 401);
    client.token = token;

    // A plain HTTP client, because `BackendClient::Call` is given parsed JSON here and the next
    // request needs a body cut off in the middle. The session header therefore has to be added by
    // hand.
    httplib::Client raw("127.0.0.1", server.Port());
    httplib::Headers auth{{"Authorization", "Bearer " + token}};
    auto notJson = raw.Post("/backend/user-data/update", auth, "{\"data\":", "application/json");
    // The result is false when no response arrived at all, and reading `status` through it would
    // then be invalid, hence ASSERT.
    ASSERT_TRUE(notJson);
    EXPECT_EQ(notJson->status, 400);
    auto tooLarge = raw.Post("/backend/user-data/update", auth,
                             json{{"data", {{"moneywon", std::string(20000, '9')}}}}.dump(),
                             "application/json");
    ASSERT_TRUE(tooLarge);
    // The value is also longer than a stored value may be, so 413 rather than 400 shows that the
    // body size is judged before the content.
    EXPECT_EQ(tooLarge->status, 413);

    // Still "10": not the "99" of the table, the "77" sent without a session, or the long run of
    // nines.
    EXPECT_EQ(client.Call("/backend/user-data/get", json::object()).body["data"],
              (json{{"moneywon", "10"}}));
    EXPECT_EQ(client.Call("/backend/statistics/get", json::object()).body["statistics"],
              (json{{{"name", "duelwins"}, {"value", 1}}}));
    auto board = client.Call("/backend/leaderboard/get",
                             {{"statistic", "duelwins"}, {"startPosition", 0}, {"maxResults", 3}});
    ASSERT_EQ(board.body["entries"].size(), 1u);
    EXPECT_EQ(board.body["entries"][0]["displayName"], "Kept");
    EXPECT_EQ(board.body["entries"][0]["avatarUrl"], "3");
    // The device id "new" was used by two refused logins. Asking without `createAccount` keeps
    // this check from making the account itself.
    EXPECT_EQ(client.Call("/backend/login", {{"deviceId", "new"}}).status, 404)
        << "no refused login made an account";
}

// The caps count what a player already holds: a call that would pass them is refused whole,
// its keys and statistics stored nowhere, and what was held stays.
TEST_P(Backend, CapsCountWhatIsHeldAndARefusedCallStoresNoneOfIt) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    client.LogIn("device-C");
    json sixty = json::object();
    for (int i = 0; i < 60; ++i) sixty["k" + std::to_string(i)] = "v";
    ASSERT_EQ(client.Call("/backend/user-data/update", {{"data", sixty}}).status, 200);
    // Six keys, but `k0` is already held, so five are new: 60 + 5 = 65, one over the cap of 64.
    // The rewrite of `k0` would be allowed alone; it is there to show that it is dropped with the
    // rest, so the read below must equal `sixty`, with `k0` still "v".
    json five = {{"k0", "changed"}, {"n1", "x"}, {"n2", "x"},
                 {"n3", "x"},       {"n4", "x"}, {"n5", "x"}};
    EXPECT_EQ(client.Call("/backend/user-data/update", {{"data", five}}).status, 400);
    json held = client.Call("/backend/user-data/get", json::object()).body["data"];
    EXPECT_EQ(held, sixty);
    // Rewriting held keys and adding up to the cap is fine.
    json four = {{"k0", "changed"}, {"n1", "x"}, {"n2", "x"}, {"n3", "x"}, {"n4", "x"}};
    EXPECT_EQ(client.Call("/backend/user-data/update", {{"data", four}}).status, 200);
    EXPECT_EQ(client.Call("/backend/user-data/get", json::object()).body["data"].size(), 64u);

    json thirty = json::array();
    for (int i = 0; i < 30; ++i)
        thirty.push_back({{"name", "s" + std::to_string(i)}, {"value", i}});
    ASSERT_EQ(client.Call("/backend/statistics/update", {{"statistics", thirty}}).status, 200);
    // Three new names on top of the 30 held make 33, the count also refused in a single call. `s0`
    // was stored with value 0, so finding 99 afterwards would mean that part of the refused call
    // was kept.
    json more = {{{"name", "s0"}, {"value", 99}},
                 {{"name", "t1"}, {"value", 1}},
                 {{"name", "t2"}, {"value", 1}},
                 {{"name", "t3"}, {"value", 1}}};
    EXPECT_EQ(client.Call("/backend/statistics/update", {{"statistics", more}}).status, 400);
    json stats = client.Call("/backend/statistics/get", json::object()).body["statistics"];
    // The size shows that none of `t1` to `t3` was added; the loop then checks that the held `s0`
    // was not overwritten.
    ASSERT_EQ(stats.size(), 30u);
    for (const auto& s : stats)
        if (s["name"] == "s0") EXPECT_EQ(s["value"], 0);
}

// A token names one player: nothing in a request can reach another player's data.
TEST_P(Backend, OnePlayersTokenNeverReachesAnothersData) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    // Two clients of the same server, each keeping its own token and player id, so both sessions
    // are live at once.
    BackendClient alice(server.Port()), bob(server.Port());
    alice.LogIn("alice-device");
    bob.LogIn("bob-device");
    ASSERT_EQ(alice.Call("/backend/user-data/update", {{"data", {{"moneywon", "900"}}}}).status,
              200);
    // Naming Alice in the body changes nothing: the session alone says who writes.
    ASSERT_EQ(bob.Call("/backend/user-data/update",
                       {{"playerId", alice.playerId}, {"data", {{"moneywon", "1"}}}})
                  .status,
              200);
    EXPECT_EQ(alice.Call("/backend/user-data/get", json::object()).body["data"]["moneywon"], "900");
    // Reading follows the same rule: asking with Alice's id returns Bob's "1", not her "900".
    EXPECT_EQ(
        bob.Call("/backend/user-data/get", {{"playerId", alice.playerId}}).body["data"]["moneywon"],
        "1");
}

// Runs each test above once per name returned by `ServerEngines()`; that name reaches the fixture
// through `GetParam()`.
INSTANTIATE_TEST_SUITE_P(Engines, Backend, ::testing::ValuesIn(ServerEngines()));

}  // namespace
