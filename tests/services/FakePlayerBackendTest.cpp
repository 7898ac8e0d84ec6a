/*
 * Exercises an in-memory player backend that takes a call at once but holds its answer back until
 * Poll(). A test scripts accounts, outages or leaderboards on the fake, queues one or more calls,
 * polls, and then reads the results its Answer holders kept. The fake's own records, such as
 * logins and leaderboardCalls, show what was asked of it, refused calls included. An answer may be
 * read only after the Poll() that delivers it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/testing/FakePlayerBackend.h"

namespace {

// Keeps the latest result given to a callback. An empty value means the callback has not run yet,
// which a failed result could not show.
template <typename R>
struct Answer {
    std::optional<R> value;
    // The lambda captures this, so the Answer must stay in place and alive until the Poll() that
    // runs the callback. A second run replaces the first result.
    auto Keep() {
        return [this](const R& r) { value = r; };
    }
};

TEST(FakePlayerBackend, LoginCreatesAnAccountOnceAndTheSessionStartsWithTheAnswer) {
    testing::FakePlayerBackend backend;
    Answer<host::LoginResult> first, second, refused;
    backend.LoginWithDeviceId("device-1", true, first.Keep());
    EXPECT_FALSE(first.value) << "never inside the call";
    EXPECT_FALSE(backend.IsLoggedIn());
    backend.Poll();
    ASSERT_TRUE(first.value);
    EXPECT_TRUE(first.value->success);
    EXPECT_TRUE(first.value->newlyCreated);
    EXPECT_TRUE(backend.IsLoggedIn());
    EXPECT_EQ(backend.PlayerId(), first.value->playerId);

    // The device id may create an account but must find the one made above. The custom id has no
    // account and may not create one. A single Poll() answers both.
    backend.LoginWithDeviceId("device-1", true, second.Keep());
    backend.LoginWithCustomId("Nightowl", false, refused.Keep());
    backend.Poll();
    EXPECT_FALSE(second.value->newlyCreated);
    EXPECT_EQ(second.value->playerId, first.value->playerId);
    EXPECT_FALSE(refused.value->success) << "no account and none to be created";
    ASSERT_EQ(backend.logins.size(), 3u);
    EXPECT_FALSE(backend.logins[2].withDeviceId);
    EXPECT_EQ(backend.logins[2].id, "Nightowl");
}

TEST(FakePlayerBackend, DataStatisticsAndProfileNeedALoginAndRoundTrip) {
    testing::FakePlayerBackend backend;
    // AddAccount returns a reference to the stored account, so the data set through it is what the
    // backend later serves.
    auto& returning = backend.AddAccount("Nightowl", "P-42");
    returning.data = {{"moneywon", "5000000"}};

    Answer<host::BackendResult> early;
    backend.UpdateUserData({{"moneywon", "1"}}, early.Keep());
    backend.Poll();
    EXPECT_FALSE(early.value->success);
    EXPECT_EQ(backend.FindAccount("Nightowl")->data.at("moneywon"), "5000000");

    Answer<host::LoginResult> login;
    // Creation is allowed here, yet newlyCreated must be false because AddAccount has already made
    // the account.
    backend.LoginWithCustomId("Nightowl", true, login.Keep());
    backend.Poll();
    EXPECT_FALSE(login.value->newlyCreated);
    EXPECT_EQ(login.value->playerId, "P-42");

    Answer<host::BackendResult> update, stats, name;
    Answer<host::UserDataResult> data;
    Answer<host::StatisticsResult> read;
    // The writes and the reads are queued together and answered by one Poll(), so the reads must
    // reflect the writes called before them.
    backend.UpdateUserData({{"duelwins", "3"}}, update.Keep());
    backend.UpdatePlayerStatistics({{"duelwins", 4}}, stats.Keep());
    backend.UpdateDisplayName("Nightowl", name.Keep());
    backend.GetUserData(data.Keep());
    backend.GetPlayerStatistics(read.Keep());
    backend.Poll();

    EXPECT_TRUE(update.value->success && stats.value->success && name.value->success);
    // Updates merge by key: duelwins is added, and moneywon is still 5000000 because the write
    // made before the login was refused.
    EXPECT_EQ(data.value->data, (host::UserData{{"duelwins", "3"}, {"moneywon", "5000000"}}));
    ASSERT_EQ(read.value->statistics.size(), 1u);
    EXPECT_EQ(read.value->statistics[0].value, 4);
    EXPECT_EQ(backend.Current()->displayName, "Nightowl");
    EXPECT_EQ(backend.userDataUpdates.size(), 2u) << "the refused call is recorded too";
}

TEST(FakePlayerBackend, OfflineAndScriptedFailuresFailEveryCallWithTheirError) {
    testing::FakePlayerBackend backend;
    backend.SetOffline(true, "no route");
    Answer<host::LoginResult> offline;
    backend.LoginWithDeviceId("d", true, offline.Keep());
    backend.Poll();
    EXPECT_FALSE(offline.value->success);
    EXPECT_EQ(offline.value->error, "no route");

    backend.SetOffline(false);
    // One failure is scripted for two identical calls, so the first gets the error and the second
    // logs in.
    backend.FailNextCalls(1, "HTTP 500");
    Answer<host::LoginResult> failed, ok;
    backend.LoginWithDeviceId("d", true, failed.Keep());
    backend.LoginWithDeviceId("d", true, ok.Keep());
    backend.Poll();
    EXPECT_EQ(failed.value->error, "HTTP 500");
    EXPECT_TRUE(ok.value->success);
}

TEST(FakePlayerBackend, LeaderboardsAnswerPerVersionAndAroundThePlayer) {
    testing::FakePlayerBackend backend;
    host::LeaderboardResult current;
    current.version = 42;
    current.entries = {{"P-1", "Top", 12, 0, "3"}};
    host::LeaderboardResult previous;
    previous.version = 41;
    previous.entries = {{"P-9", "LastWeek", 30, 0, "5"}};
    host::LeaderboardResult around;
    around.version = 42;
    around.entries = {{"P-1", "Top", 12, 0, "3"}, {"P-2", "Me", 4, 1, "1"}};
    // The board stored under nullopt answers requests that name no version, while the older one
    // has to be asked for as 41.
    backend.SetLeaderboard("duelwins", std::nullopt, current);
    backend.SetLeaderboard("duelwins", 41, previous);
    backend.SetLeaderboardAroundPlayer("duelwins", around);

    Answer<host::LoginResult> login;
    backend.LoginWithDeviceId("d", true, login.Keep());
    backend.Poll();
    Answer<host::LeaderboardResult> top, last, near;
    backend.GetLeaderboard("duelwins", 0, 3, std::nullopt, top.Keep());
    backend.GetLeaderboard("duelwins", 0, 1, 41, last.Keep());
    backend.GetLeaderboardAroundPlayer("duelwins", 10, near.Keep());
    backend.Poll();

    EXPECT_EQ(top.value->version, 42);
    EXPECT_EQ(last.value->entries[0].displayName, "LastWeek");
    EXPECT_EQ(near.value->entries.size(), 2u);
    // Both kinds of request share one record in call order: index 1 is the request for version 41
    // and index 2 the one around the player.
    ASSERT_EQ(backend.leaderboardCalls.size(), 3u);
    EXPECT_EQ(backend.leaderboardCalls[1].version, 41);
    EXPECT_TRUE(backend.leaderboardCalls[2].aroundPlayer);
    EXPECT_EQ(backend.leaderboardCalls[2].maxResults, 10);
}

}  // namespace
