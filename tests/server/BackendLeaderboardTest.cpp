// The weekly leaderboards of the player-account backend on a real server process: order and
// ties, pages from the top, the page around a player, editions kept apart, and the week's
// version turning over on the server's clock.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/BackendClient.h"
#include "support/ServerProcess.h"

using nlohmann::json;
using test_support::BackendClient;
using test_support::ServerEngines;
using test_support::ServerProcess;

namespace {

// Monday 1 January 2024 00:00 UTC starts version 0.
constexpr double kEpochWeek = 1704067200.0;
constexpr double kWeek = 7 * 24 * 3600.0;

std::vector<std::string> Names(const json& answer) {
    std::vector<std::string> names;
    for (const auto& e : answer["entries"]) names.push_back(e["displayName"]);
    return names;
}

std::vector<int> Positions(const json& answer) {
    std::vector<int> positions;
    for (const auto& e : answer["entries"]) positions.push_back(e["position"]);
    return positions;
}

class BackendLeaderboard : public ::testing::TestWithParam<std::string> {
 protected:
    void SetUp() override {
        ASSERT_TRUE(server.Running()) << server.ErrorLog();
        server.SetTime(kEpochWeek + 41 * kWeek + 3600);  // Monday 01:00 of version 41
    }

    // Players P0..P(n-1), each with its own value set in this order.
    std::vector<BackendClient> Players(const std::vector<int>& values,
                                       const std::string& title = "EN") {
        std::vector<BackendClient> players;
        for (size_t i = 0; i < values.size(); ++i) {
            players.emplace_back(server.Port());
            EXPECT_TRUE(players.back().LogIn(title + "-dev-" + std::to_string(i), title,
                                             "P" + std::to_string(i)));
            EXPECT_TRUE(players.back().SetStatistic("duelwins", values[i]));
        }
        return players;
    }

    json Top(BackendClient& c, int start, int count, std::optional<int> version = std::nullopt) {
        json body = {{"statistic", "duelwins"}, {"startPosition", start}, {"maxResults", count}};
        if (version) body["version"] = *version;
        auto a = c.Call("/backend/leaderboard/get", body);
        EXPECT_EQ(a.status, 200) << a.body;
        return a.body;
    }

    json Around(BackendClient& c, int count) {
        auto a = c.Call("/backend/leaderboard/around-player",
                        {{"statistic", "duelwins"}, {"maxResults", count}});
        EXPECT_EQ(a.status, 200) << a.body;
        return a.body;
    }

    ServerProcess server{GetParam()};
};

TEST_P(BackendLeaderboard, OrdersByValueThenByWhoReachedItFirst) {
    auto p = Players({5, 9, 5, 7, 5});
    json top = Top(p[0], 0, 10);
    EXPECT_EQ(top["version"], 41);
    EXPECT_EQ(Names(top), (std::vector<std::string>{"P1", "P3", "P0", "P2", "P4"}));
    EXPECT_EQ(Positions(top), (std::vector<int>{0, 1, 2, 3, 4}));

    // P0 climbs to 7 after P3 got there: P3 stays ahead. Sending an unchanged value keeps
    // P2's turn among the fives.
    ASSERT_TRUE(p[0].SetStatistic("duelwins", 7));
    ASSERT_TRUE(p[2].SetStatistic("duelwins", 5));
    EXPECT_EQ(Names(Top(p[4], 0, 10)), (std::vector<std::string>{"P1", "P3", "P0", "P2", "P4"}));
    ASSERT_TRUE(p[4].SetStatistic("duelwins", 6));
    ASSERT_TRUE(p[2].SetStatistic("duelwins", 6));
    EXPECT_EQ(Names(Top(p[4], 0, 10)), (std::vector<std::string>{"P1", "P3", "P0", "P4", "P2"}));

    json page = Top(p[0], 1, 2);
    EXPECT_EQ(Names(page), (std::vector<std::string>{"P3", "P0"}));
    EXPECT_EQ(Positions(page), (std::vector<int>{1, 2}));
    EXPECT_TRUE(Top(p[0], 9, 3)["entries"].empty());
    EXPECT_EQ(Top(p[0], 0, 1)["entries"][0]["value"], 9);
}

TEST_P(BackendLeaderboard, AroundPlayerCentresWhereTheBoardAllows) {
    // Twenty players, P0 the leader down to P19 last.
    std::vector<int> values;
    for (int i = 0; i < 20; ++i) values.push_back(100 - i);
    auto p = Players(values);

    struct Case {
        int player;
        int count;
        int firstPosition;
    } cases[] = {
        {10, 10, 5},   // the middle: five above, four below
        {0, 10, 0},    // the leader: the top of the board
        {2, 10, 0},    // near the top: cannot start above the leader
        {19, 10, 10},  // the last: the board's last ten
        {17, 10, 10},  // near the end: still ten entries
        {7, 1, 7},     // only the player
        {7, 100, 0},   // more than the board: all of it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("P" + std::to_string(c.player) + " asking " + std::to_string(c.count));
        json around = Around(p[c.player], c.count);
        EXPECT_EQ(around["version"], 41);
        const auto& entries = around["entries"];
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0]["position"], c.firstPosition);
        EXPECT_EQ(entries.size(), static_cast<size_t>(std::min(c.count, 20)));
        bool found = false;
        for (const auto& e : entries) {
            found |= e["playerId"] == p[c.player].playerId;
            EXPECT_EQ(e["displayName"], "P" + std::to_string(e["position"].get<int>()));
        }
        EXPECT_TRUE(found);
    }

    // A player with no value this week gets the top of the board.
    BackendClient newcomer(server.Port());
    ASSERT_TRUE(newcomer.LogIn("newcomer"));
    json top = Around(newcomer, 3);
    EXPECT_EQ(Names(top), (std::vector<std::string>{"P0", "P1", "P2"}));
}

TEST_P(BackendLeaderboard, EachWeekStartsANewVersionAndKeepsTheLastOne) {
    auto p = Players({3, 8});
    auto ru = Players({50}, "RU");
    EXPECT_EQ(Names(Top(p[0], 0, 10)), (std::vector<std::string>{"P1", "P0"}))
        << "the RU edition's board is its own";

    // Sunday 23:59:59 is still version 41; Monday 00:00 UTC starts 42, empty.
    server.SetTime(kEpochWeek + 42 * kWeek - 1);
    EXPECT_EQ(Top(p[0], 0, 3)["version"], 41);
    server.SetTime(kEpochWeek + 42 * kWeek);
    json fresh = Top(p[0], 0, 3);
    EXPECT_EQ(fresh["version"], 42);
    EXPECT_TRUE(fresh["entries"].empty());
    EXPECT_TRUE(p[0].Call("/backend/statistics/get", json::object()).body["statistics"].empty());
    EXPECT_TRUE(Around(p[0], 10)["entries"].empty());

    ASSERT_TRUE(p[0].SetStatistic("duelwins", 1));
    EXPECT_EQ(Names(Top(p[0], 0, 3)), (std::vector<std::string>{"P0"}));
    json last = Top(p[0], 0, 1, 41);
    EXPECT_EQ(last["version"], 41);
    EXPECT_EQ(Names(last), (std::vector<std::string>{"P1"}));
    EXPECT_EQ(last["entries"][0]["value"], 8);

    // Before the first week everything is version 0.
    server.SetTime(kEpochWeek - 10 * kWeek);
    EXPECT_EQ(Top(p[0], 0, 3)["version"], 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, BackendLeaderboard, ::testing::ValuesIn(ServerEngines()));

}  // namespace
