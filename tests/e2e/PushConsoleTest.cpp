// Push reminders on the real game and a real velquor-server: a new install that consents posts
// exactly two reminders, one and seven days ahead; a restart posts no more; once due they come
// into the game's tray, are shown on its banner, and opening one empties the tray and the
// service's inbox.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "Velquor.h"
#include "host/clock.h"
#include "host/push.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Parsing runs with exceptions off, so a missing or malformed file gives a discarded value instead
// of a throw.
json ReadJson(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return json::parse(s.str(), nullptr, false);
}

// Wall-clock seconds since the epoch, the same scale the tests use for the server's clock and for
// the parsed send times.
double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Each test has its own server and data folder. The server is a member, so it exists before SetUp
// runs and outlasts every game a test starts.
class PushConsole : public ::testing::Test {
 protected:
    fs::path dir;
    test_support::ServerProcess server;

    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velquor-push-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id would hold a registered device,
        // and the first start would no longer be a new install.
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(server.Running()) << server.ErrorLog();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Every call starts a new process on the same data folder, so a second call within a test is a
    // restart that finds the ids and the tray the first one left.
    std::unique_ptr<e2e::Velquor> Game() {
        auto game = std::make_unique<e2e::Velquor>(
            dir / "data", dir / "stderr.txt", "EN",
            std::vector<std::string>{"--set", "web.baseAddress=" + server.Url(), "--set",
                                     "push.pollSeconds=1"});
        (*game)("frames 3");
        return game;
    }
    // The loading scene settled the consent (a console run counts as outside the area), so
    // the registration is under way: its answer first, then the new-user step three seconds
    // after the consent and whatever the service answers.
    static void Consent(e2e::Velquor& game) {
        // Ten waits give the registration 0.2 seconds to be answered. The advance of 3.5 then
        // passes the three-second step with half a second to spare, and the last twenty waits
        // leave one second for the replies.
        for (int i = 0; i < 10; ++i) game("wait 0.02");
        game("advance 3.5");
        for (int i = 0; i < 20; ++i) game("wait 0.05");
    }

    // The reminders the service has taken, by the push manager's status lines.
    static int Posted(e2e::Velquor& game) {
        // The count starts from zero on each call and covers only the last 2000 log lines asked
        // for, so a caller can poll it until it reaches the number it expects.
        int posted = 0;
        const json log = game("log 2000");
        for (const auto& line : log["lines"])
            if (line.get<std::string>().find("[PushInit] Notification posted") != std::string::npos)
                ++posted;
        return posted;
    }

    // The service's view of the game's device: its session, from the ids the game keeps.
    std::string DeviceSession(httplib::Client& client) {
        // Registering again with the ids the game stored gives the test a session for that same
        // device, which lets it read the inbox beside the game. With no answer the session is
        // empty.
        json device = ReadJson(dir / "data" / "push-device.json");
        json ids = device["registrations"]["velquor-push-en"];
        EXPECT_TRUE(ids.is_object()) << device.dump();
        auto r = client.Post("/push/register",
                             json{{"appId", "velquor-push-en"},
                                  {"userId", ids.value("userId", "")},
                                  {"pushToken", ids.value("pushToken", "")}}
                                 .dump(),
                             "application/json");
        EXPECT_TRUE(r && r->status == 200);
        return r ? json::parse(r->body, nullptr, false).value("sessionToken", "") : "";
    }
    static json Inbox(httplib::Client& client, const std::string& session) {
        auto r = client.Post("/push/inbox", {{"Authorization", "Bearer " + session}}, "{}",
                             "application/json");
        // A request without an answer returns null, which also counts as empty, so this check is
        // what keeps a failed request from passing for an emptied inbox.
        EXPECT_TRUE(r && r->status == 200);
        return r ? json::parse(r->body, nullptr, false)["notifications"] : json();
    }
};

TEST_F(PushConsole, ANewInstallPostsTwoRemindersARestartNoneAndTheyArriveInTheTray) {
    // Taken before the first start, so the reminders' send times can be measured from it.
    const double start = NowSeconds();
    {
        auto game = Game();
        json before = game->State("PushInit");
        EXPECT_EQ(before["appId"], "velquor-push-en") << before.dump();
        Consent(*game);
        EXPECT_EQ(game->State("PushInit")["tavrinnew"], true);
        // Polls for up to ten seconds and stops at the second post. A surplus reminder that came
        // later would still show in the inbox counts below.
        for (int i = 0; i < 200 && Posted(*game) < 2; ++i) (*game)("wait 0.05");
        EXPECT_EQ(Posted(*game), 2);
        game->Quit();
    }
    {
        // Nothing is checked during the restart itself: a reminder posted here would raise the
        // inbox counts below.
        auto again = Game();
        Consent(*again);
        again->Quit();
    }
    httplib::Client client("127.0.0.1", server.Port());
    const std::string session = DeviceSession(client);
    // Two minutes past the first day is beyond the 60-second tolerance used below, while the
    // seven-day reminder is still far from due. Reading the inbox does not empty it, so the second
    // read must return both.
    server.SetTime(start + 86400 + 120);
    json due = Inbox(client, session);
    ASSERT_EQ(due.size(), 1u) << due.dump();
    server.SetTime(start + 7 * 86400 + 120);
    due = Inbox(client, session);
    ASSERT_EQ(due.size(), 2u) << due.dump() << "\n" << server.AccessLog();

    const json dictionary =
        ReadJson(fs::path(VELQUOR_SOURCE_DATA_DIR) / "Localisation" / "DictionaryEN.json");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const json& body = due[i]["body"];
        // The exact size makes an added or dropped field fail, though only the contents and the
        // send time are compared by value.
        EXPECT_EQ(body.size(), 3u) << body.dump();
        EXPECT_EQ(body["contents"], json({{"en", dictionary["dailyChallengePush"]}}));
        host::TimePoint at;
        ASSERT_TRUE(host::ParseSendAfter(body["send_after"].get<std::string>(), at));
        const double seconds = std::chrono::duration<double>(at.time_since_epoch()).count();
        // The reminders are expected in order of their due time: index 0 at start + 86400 seconds,
        // index 1 at start + 604800.
        const double days = i == 0 ? 1 : 7;
        EXPECT_NEAR(seconds, start + days * 86400, 60) << body["send_after"];
    }

    // Both are due: the running game fetches them into its tray and shows the banner.
    auto game = Game();
    Consent(*game);
    json tray;
    // Each round advances half a second, so a one-second poll falls due every second round. The
    // loop ends early once both reminders are in the tray.
    for (int i = 0; i < 100; ++i) {
        game->operator()("advance 0.5");
        game->operator()("wait 0.02");
        tray = game->State("PushTray");
        if (tray["notifications"].size() == 2) break;
    }
    ASSERT_EQ(tray["notifications"].size(), 2u) << tray.dump();
    EXPECT_EQ(tray["shown"], true);
    EXPECT_EQ(tray["text"], dictionary["dailyChallengePush"]);
    const fs::path shot = dir / "tray.png";
    ASSERT_EQ((*game)("shot " + shot.string())["ok"], true);
    // TearDown deletes the test's folder, so the picture outlives the run only when this variable
    // names an existing folder to copy it to.
    if (const char* keep = std::getenv("VELQUOR_PUSH_SHOTS"))
        fs::copy_file(shot, fs::path(keep) / "push_tray_EN.png",
                      fs::copy_options::overwrite_existing);
    EXPECT_TRUE(Inbox(client, session).empty()) << "acknowledged once in the tray";

    ASSERT_EQ((*game)("press PushTray.Open")["ok"], true);
    game->operator()("frames 2");
    tray = game->State("PushTray");
    EXPECT_TRUE(tray["notifications"].empty()) << tray.dump();
    EXPECT_EQ(tray["shown"], false);
    json log = (*game)("log 400")["lines"];
    EXPECT_NE(log.dump().find("[Push] notification: "), std::string::npos);
    game->Quit();
    // Read after the game has quit, so it checks what a next start would find on disk and not just
    // the running state.
    EXPECT_TRUE(ReadJson(dir / "data" / "push-tray.json")["notifications"].empty());
}

TEST_F(PushConsole, WithTheServiceDownTheGamePlaysOnQuietly) {
    // The port is noted first, so the game can be pointed at an address where the server has just
    // stopped listening.
    const int port = server.Port();
    server.Stop();
    auto game = std::make_unique<e2e::Velquor>(
        dir / "data", dir / "stderr.txt", "EN",
        std::vector<std::string>{"--set",
                                 "web.baseAddress=http://127.0.0.1:" + std::to_string(port),
                                 "--set", "push.pollSeconds=1"});
    (*game)("frames 3");
    Consent(*game);
    // The call itself succeeds without a registered device; the refusal appears only in the state
    // read below.
    ASSERT_EQ((*game)("call PushInit.SetBonusReminder")["ok"], true);
    for (int i = 0; i < 20; ++i) (*game)("wait 0.05");
    (*game)("advance 30");
    EXPECT_EQ(game->State("PushInit")["extraMessage"], "ERROR: Device is not registered.");
    json log = (*game)("log 2000")["lines"];
    int failures = 0;
    for (const auto& line : log)
        if (line.get<std::string>().find("[Push] /push/") != std::string::npos) ++failures;
    // The exact count also shows that neither the 30 seconds advanced nor the one-second poll
    // setting adds another failed request to the log.
    EXPECT_EQ(failures, 3) << "one registration at consent, one for each ids request: "
                           << log.dump();
    game->Quit();
}

}  // namespace
