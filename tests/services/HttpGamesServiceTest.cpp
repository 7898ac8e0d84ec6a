// The desktop games service against a real velquor-server over curl: the name claimed by the
// secret it keeps in the data folder, scores, users and achievements through the protocol, and
// offline as a plain signed-out state where each call fails once and nothing waits.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "ServiceTestSupport.h"
#include "platform/desktop/CurlHttp.h"
#include "platform/desktop/HttpGamesService.h"
#include "support/RefusingPort.h"
#include "support/ServerProcess.h"

namespace {

using services_test::LogRecorder;
using services_test::ReadFile;
using services_test::TempFolder;
using services_test::WriteFile;
using test_support::ServerProcess;

constexpr const char* kBank = "velquor.leaderboard.bank_total";
constexpr const char* kFirst = "velquor.achievement.first_answer";

// One player's side of the protocol: a curl client, the service built over it, and helpers that
// turn a callback into a return value. Two Games objects act as two separate players.
class Games {
 public:
    Games(const std::string& base, const std::string& folder, const std::string& name)
        : service(http, desktop::HttpGamesService::Config{base, folder, name}) {}

    // Polls as the engine does (HTTP first) until `done`, for at most five seconds.
    bool Pump(const std::function<bool()>& done) {
        // The steady clock is used because a change of the system time must not shorten or stretch
        // the limit.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the first poll, so a call that has already been answered
        // returns true without another frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            http.Poll();
            service.Poll();
        }
        return true;
    }
    // Starts the sign-in, polls until the callback has filled r, and returns it. If the time runs
    // out, the expectation fails and the caller gets a default result instead of reading an empty
    // optional. Report and Scores work the same way.
    host::GamesResult SignIn() {
        std::optional<host::GamesResult> r;
        service.Authenticate([&](const host::GamesResult& g) { r = g; });
        EXPECT_TRUE(Pump([&] { return r.has_value(); }));
        return r.value_or(host::GamesResult{});
    }
    host::GamesResult Report(const std::string& board, uint64_t score) {
        std::optional<host::GamesResult> r;
        service.ReportScore(board, score, [&](const host::GamesResult& g) { r = g; });
        EXPECT_TRUE(Pump([&] { return r.has_value(); }));
        return r.value_or(host::GamesResult{});
    }
    host::ScoresResult Scores(host::ScoreQuery q) {
        std::optional<host::ScoresResult> r;
        service.LoadScores(q, [&](const host::ScoresResult& s) { r = s; });
        EXPECT_TRUE(Pump([&] { return r.has_value(); }));
        return r.value_or(host::ScoresResult{});
    }

    // The service is constructed from http, so http must be declared first: members are built in
    // this order and destroyed in reverse.
    desktop::CurlHttp http;
    desktop::HttpGamesService service;
};

TEST(HttpGamesService, TheFirstSignInClaimsTheNameWithASecretKeptInTheDataFolder) {
    ServerProcess server;
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    // Each folder holds one secret, so two folders behave like two different owners competing for
    // one name.
    TempFolder mine, thief;
    std::string userId;
    {
        // The block ends this client before the next one starts, so the later sign-in can rely
        // only on what the folder and the server kept.
        Games games(server.Url(), mine.Path(), "Nightowl");
        EXPECT_FALSE(games.service.IsAuthenticated());
        host::GamesResult r = games.SignIn();
        ASSERT_TRUE(r.success) << r.error;
        EXPECT_TRUE(games.service.IsAuthenticated());
        userId = games.service.LocalUser().userId;
        EXPECT_EQ(games.service.LocalUser().userName, "Nightowl");
        EXPECT_FALSE(games.service.SessionToken().empty());
    }
    const std::string secretPath = mine / desktop::HttpGamesService::kSecretFileName;
    std::string secret = ReadFile(secretPath);
    EXPECT_EQ(secret.size(), 65u) << "64 hex digits and a newline";
    struct stat st {};
    ASSERT_EQ(::stat(secretPath.c_str(), &st), 0);
    // The mask drops the file type bits that stat also puts in st_mode and leaves the permissions
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "only the player reads the secret";

    {
        // The same folder signs in again as the same player.
        Games again(server.Url(), mine.Path(), "Nightowl");
        ASSERT_TRUE(again.SignIn().success);
        EXPECT_EQ(again.service.LocalUser().userId, userId);
    }
    {
        // Another folder under the same name has another secret: refused.
        LogRecorder log;
        // The recorder is created before the client, so it also catches anything logged while the
        // client is being built.
        Games other(server.Url(), thief.Path(), "Nightowl");
        host::GamesResult r = other.SignIn();
        EXPECT_FALSE(r.success);
        EXPECT_NE(r.error.find("claimed"), std::string::npos) << r.error;
        EXPECT_FALSE(other.service.IsAuthenticated());
        EXPECT_TRUE(other.service.LocalUser().userId.empty());
        EXPECT_EQ(log.Count("claimed"), 1) << "the failure is logged once";
    }
    {
        // A damaged secret is kept as it is and signs nobody in.
        WriteFile(secretPath, "not a secret");
        LogRecorder log;
        Games damaged(server.Url(), mine.Path(), "Nightowl");
        EXPECT_FALSE(damaged.SignIn().success);
        EXPECT_EQ(ReadFile(secretPath), "not a secret");
        EXPECT_TRUE(log.AnyContains("is damaged"));
    }
    // The server is stopped before its access log is read. The search uses the 64 digits without
    // the newline, because a secret written in the middle of a log line would not be followed by
    // one.
    server.Stop();
    EXPECT_EQ(server.AccessLog().find(secret.substr(0, 64)), std::string::npos);
}

TEST(HttpGamesService, ScoresUsersAndAchievementsGoThroughTheServer) {
    ServerProcess server;
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    TempFolder a, b;
    Games ann(server.Url(), a.Path(), "Ann");
    Games bob(server.Url(), b.Path(), "Bob");
    ASSERT_TRUE(ann.SignIn().success);
    ASSERT_TRUE(bob.SignIn().success);
    // This is 2^64 - 1, the largest uint64_t. It fails the later comparison if any step goes
    // through a signed integer or a double, since a double would round it to 18446744073709551616.
    EXPECT_TRUE(ann.Report(kBank, 18446744073709551615ull).success);
    EXPECT_TRUE(bob.Report(kBank, 2500).success);
    // Ann is signed in here, so the refusal has to be about the board name and not about the
    // session.
    host::GamesResult unknown = ann.Report("velquor.leaderboard.nope", 1);
    EXPECT_FALSE(unknown.success);
    EXPECT_NE(unknown.error.find("unknown leaderboard"), std::string::npos) << unknown.error;

    host::ScoreQuery q;
    q.leaderboardId = kBank;
    // Five rows around Bob are asked for but only two players have scores, so the range is cut to
    // ranks 1 and 2: rangeStart is 1 and rangeCount is 2.
    q.start = host::LeaderboardStart::PlayerCentered;
    q.rowCount = 5;
    q.timeSpan = host::LeaderboardTimeSpan::Daily;
    host::ScoresResult seen = bob.Scores(q);
    ASSERT_TRUE(seen.success) << seen.error;
    ASSERT_EQ(seen.scores.size(), 2u);
    EXPECT_EQ(seen.scores[0].userId, ann.service.LocalUser().userId);
    EXPECT_EQ(seen.scores[0].value, 18446744073709551615ull);
    EXPECT_EQ(seen.scores[0].formattedValue, "18,446,744,073,709,551,615");
    EXPECT_EQ(seen.scores[1].rank, 2);
    // Bob made the request, so the local score is his 2500 and not Ann's leading one.
    ASSERT_TRUE(seen.localUserScore.has_value());
    EXPECT_EQ(seen.localUserScore->value, 2500u);
    EXPECT_EQ(seen.rangeStart, 1);
    EXPECT_EQ(seen.rangeCount, 2);

    std::optional<host::UsersResult> users;
    // An id the server does not know is left out of the answer and does not fail the whole
    // request, so two ids give one user.
    bob.service.LoadUsers({ann.service.LocalUser().userId, "nobody"},
                          [&](const host::UsersResult& r) { users = r; });
    ASSERT_TRUE(bob.Pump([&] { return users.has_value(); }));
    ASSERT_EQ(users->users.size(), 1);
    EXPECT_EQ(users->users[0].userName, "Ann");

    std::optional<host::GamesResult> reported;
    ann.service.UnlockAchievement(kFirst, [&](const host::GamesResult& r) { reported = r; });
    ASSERT_TRUE(ann.Pump([&] { return reported.has_value(); }));
    EXPECT_TRUE(reported->success) << reported->error;
    std::optional<host::AchievementsResult> all;
    ann.service.LoadAchievements([&](const host::AchievementsResult& r) { all = r; });
    ASSERT_TRUE(ann.Pump([&] { return all.has_value(); }));
    // Locked achievements are listed too. The loop then checks that kFirst is unlocked and the
    // other 20 are not.
    ASSERT_EQ(all->achievements.size(), 21u);
    for (const auto& p : all->achievements)
        EXPECT_EQ(p.unlocked, p.achievementId == kFirst) << p.achievementId;

    // Signed out, nothing is sent and the old token no longer works at the server.
    ann.service.SignOut();
    EXPECT_FALSE(ann.service.IsAuthenticated());
    EXPECT_TRUE(ann.service.SessionToken().empty());
    host::GamesResult after = ann.Report(kBank, 1);
    EXPECT_FALSE(after.success);
    EXPECT_NE(after.error.find("not signed in"), std::string::npos);
    // Lets whatever the service still counts as pending finish first, so that the check of the
    // HTTP client below sees its final state.
    ann.Pump([&] { return ann.service.Pending() == 0; });
    EXPECT_EQ(ann.http.Pending(), 0u);
}

TEST(HttpGamesService, OfflineEveryCallFailsOnceLoggedAndNothingWaits) {
    test_support::RefusingPort refusing;
    ASSERT_NE(refusing.Port(), 0);
    TempFolder folder;
    LogRecorder log;
    Games games("http://127.0.0.1:" + std::to_string(refusing.Port()), folder.Path(), "Nightowl");
    auto start = std::chrono::steady_clock::now();
    host::GamesResult r = games.SignIn();
    // The bound is shorter than the five seconds of Pump, so the sign-in must fail on the refused
    // connection itself and not by running out of time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(r.success);
    EXPECT_NE(r.error.find("unreachable"), std::string::npos) << r.error;
    EXPECT_EQ(log.Count("GamesService] /games/sign-in"), 1);
    EXPECT_FALSE(games.service.IsAuthenticated());

    // Signed out: the calls fail without a request, each logged once.
    host::GamesResult report = games.Report(kBank, 10);
    EXPECT_FALSE(report.success);
    EXPECT_EQ(log.Count("GamesService] /games/scores/report"), 1);
    EXPECT_EQ(games.http.Pending(), 0u);

    // Records only the outcome of the connection; error stays empty until OnRoomConnected has run.
    // The other callbacks play no part here and do nothing.
    struct Listener : host::RoomListener {
        std::optional<std::string> error;
        void OnRoomConnected(bool, const std::string& e) override { error = e; }
        void OnLeftRoom() override {}
        void OnParticipantLeft(const host::RoomParticipant&) override {}
        void OnPeersConnected(const std::vector<std::string>&) override {}
        void OnPeersDisconnected(const std::vector<std::string>&) override {}
        void OnRealTimeMessageReceived(bool, const std::string&, const host::Bytes&) override {}
    };
    // The test keeps its own share of the listener, so error can still be read whatever the
    // service does with its copy.
    auto listener = std::make_shared<Listener>();
    games.service.CreateQuickGame(1, 1, 0, listener);
    EXPECT_FALSE(listener->error.has_value()) << "delivered from Poll, never inside the call";
    ASSERT_TRUE(games.Pump([&] { return listener->error.has_value(); }));
    EXPECT_EQ(*listener->error, "real-time rooms are not available");

    // No address at all is signed out too.
    Games none("", folder.Path(), "");
    EXPECT_FALSE(none.SignIn().success);
    EXPECT_FALSE(none.service.PlayerName().empty()) << "the system's user name stands in";
}

}  // namespace
