// Several velquor-server processes on one PostgreSQL schema, as a deployment behind a load
// balancer runs them: whatever one instance stores or issues, every other one serves, because
// nothing lives in a process between requests. Needs the test PostgreSQL (scripts/test.sh
// starts one); without it the cases are skipped.

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/BackendClient.h"
#include "support/ServerProcess.h"

using nlohmann::json;
using test_support::BackendClient;
using test_support::ServerProcess;

namespace {

class Instances : public ::testing::Test {
 protected:
    void SetUp() override {
        const char* pg = std::getenv("VELQUOR_TEST_POSTGRES");
        if (!pg || !*pg) GTEST_SKIP() << "VELQUOR_TEST_POSTGRES is not set: no PostgreSQL to share";
        database = ServerProcess::NewPostgresSchema();
        // Both start at once on the still empty schema, so both create its tables together.
        std::thread other([this] { b = Start(); });
        a = Start();
        other.join();
        ASSERT_TRUE(a->Running()) << a->ErrorLog();
        ASSERT_TRUE(b->Running()) << b->ErrorLog();
    }

    std::unique_ptr<ServerProcess> Start() {
        return std::make_unique<ServerProcess>("postgresql", std::vector<std::string>{}, database);
    }

    static json Board(int port, const std::string& statistic) {
        BackendClient reader(port);
        EXPECT_TRUE(reader.LogIn("board-reader-" + std::to_string(port)));
        auto r = reader.Call("/backend/leaderboard/get",
                             {{"statistic", statistic}, {"startPosition", 0}, {"maxResults", 10}});
        EXPECT_EQ(r.status, 200) << r.body;
        return r.body["entries"];
    }

    std::string database;
    std::unique_ptr<ServerProcess> a, b;
};

TEST_F(Instances, BothServeTheSharedDatabase) {
    for (ServerProcess* s : {a.get(), b.get()}) {
        httplib::Client http("127.0.0.1", s->Port());
        auto r = http.Get("/health");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << r->body;
        EXPECT_EQ(json::parse(r->body)["engine"], "postgresql");
    }
    // Creating the tables together went through without a failure on either side.
    for (ServerProcess* s : {a.get(), b.get()}) {
        EXPECT_EQ(s->ErrorLog().find(R"("level":"error")"), std::string::npos) << s->ErrorLog();
        EXPECT_EQ(s->ErrorLog().find("ERROR"), std::string::npos) << s->ErrorLog();
    }
}

TEST_F(Instances, WhatOneStoresTheOtherServesWithTheSameSession) {
    BackendClient atA(a->Port());
    ASSERT_TRUE(atA.LogIn("device-shared", "EN", "Nightowl"));
    ASSERT_EQ(atA.Call("/backend/user-data/update", {{"data", {{"moneywon", "5000"}}}}).status,
              200);
    ASSERT_TRUE(atA.SetStatistic("duelwins", 7));

    // The token A issued, presented to B.
    BackendClient atB(b->Port());
    atB.token = atA.token;
    auto data = atB.Call("/backend/user-data/get", json::object());
    ASSERT_EQ(data.status, 200) << data.body;
    EXPECT_EQ(data.body["data"], json({{"moneywon", "5000"}}));
    auto stats = atB.Call("/backend/statistics/get", json::object());
    ASSERT_EQ(stats.status, 200) << stats.body;
    EXPECT_EQ(stats.body["statistics"], json::parse(R"([{"name":"duelwins","value":7}])"));

    // B writes for the same player; A reads both keys.
    ASSERT_EQ(atB.Call("/backend/user-data/update", {{"data", {{"experience", "25"}}}}).status,
              200);
    EXPECT_EQ(atA.Call("/backend/user-data/get", json::object()).body["data"],
              json({{"moneywon", "5000"}, {"experience", "25"}}));

    // The same device id logging in at B finds A's account.
    BackendClient again(b->Port());
    auto login =
        again.Call("/backend/login",
                   {{"deviceId", "device-shared"}, {"createAccount", true}, {"titleId", "EN"}});
    ASSERT_EQ(login.status, 200) << login.body;
    EXPECT_FALSE(login.body["newlyCreated"].get<bool>());
    EXPECT_EQ(login.body["playerId"], atA.playerId);

    // A player of B's on the board beside A's, the same board from either instance.
    BackendClient rival(b->Port());
    ASSERT_TRUE(rival.LogIn("device-rival", "EN", "Lark"));
    ASSERT_TRUE(rival.SetStatistic("duelwins", 9));
    for (int port : {a->Port(), b->Port()}) {
        SCOPED_TRACE(port);
        json entries = Board(port, "duelwins");
        ASSERT_EQ(entries.size(), 2u) << entries;
        EXPECT_EQ(entries[0]["displayName"], "Lark");
        EXPECT_EQ(entries[1]["displayName"], "Nightowl");
    }
}

TEST_F(Instances, ASessionOutlivesTheInstanceThatIssuedIt) {
    BackendClient atA(a->Port());
    ASSERT_TRUE(atA.LogIn("device-kept"));
    ASSERT_TRUE(atA.SetStatistic("wins", 3));
    a->Stop();

    auto later = Start();
    ASSERT_TRUE(later->Running()) << later->ErrorLog();
    for (int port : {b->Port(), later->Port()}) {
        SCOPED_TRACE(port);
        BackendClient holder(port);
        holder.token = atA.token;
        auto r = holder.Call("/backend/statistics/get", json::object());
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.body["statistics"], json::parse(R"([{"name":"wins","value":3}])"));

        BackendClient stranger(port);
        stranger.token = "not-a-token-any-instance-issued";
        EXPECT_EQ(stranger.Call("/backend/statistics/get", json::object()).status, 401);
    }
}

TEST_F(Instances, FirstLoginsOfOneIdRacingOnBothMakeOneAccount) {
    constexpr int kRounds = 5;
    constexpr int kClients = 8;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::string device = "device-race-" + std::to_string(round);
        std::vector<json> answers(kClients);
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&, i] {
                BackendClient c(i % 2 ? b->Port() : a->Port());
                answers[i] =
                    c.Call("/backend/login",
                           {{"deviceId", device}, {"createAccount", true}, {"titleId", "EN"}})
                        .body;
            });
        }
        for (auto& t : clients) t.join();
        std::set<std::string> players;
        int created = 0;
        for (const auto& answer : answers) {
            ASSERT_TRUE(answer.contains("playerId")) << answer;
            players.insert(answer["playerId"].get<std::string>());
            created += answer["newlyCreated"].get<bool>() ? 1 : 0;
        }
        EXPECT_EQ(players.size(), 1u);
        EXPECT_EQ(created, 1);
    }
}

}  // namespace
