// The desktop push client against a real velquor-server: nothing before consent, registration
// kept for the next start, notifications delivered into the tray at the server's time, opened
// with their data, and an unreachable service failing each request once without waiting.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "ServiceTestSupport.h"
#include "host/clock.h"
#include "platform/desktop/CurlHttp.h"
#include "platform/desktop/HttpPush.h"
#include "support/RefusingPort.h"
#include "support/ServerProcess.h"

namespace {

using nlohmann::json;

// 22 December 2026 10:00:00 UTC.
constexpr double kStart = 1797933600;
// Long enough for any answer on the loopback to have come.
constexpr std::chrono::milliseconds kQuiet(300);

// Each test builds its clients through this fixture, and they share one server, one data folder
// and one HTTP object, so a second client made in the same test behaves like the next start of the
// game. Two clocks are kept apart: the server's time decides what is due, and realTime decides
// when the client asks.
class HttpPushTest : public ::testing::Test {
 protected:
    HttpPushTest() { server.SetTime(kStart); }

    // The clock lambda reads realTime through this, so assigning the member moves the time of
    // clients already built. Nothing is sent or initialised here, which leaves a test free to set
    // consent before Init.
    std::unique_ptr<desktop::HttpPush> Make(const std::string& base) {
        desktop::HttpPush::Config c;
        c.baseAddress = base;
        c.dataFolder = folder.Path();
        c.pollSeconds = 5;
        c.now = [this] { return realTime; };
        return std::make_unique<desktop::HttpPush>(http, c);
    }
    // The consent requirement is set before Init, so with consent false the client is initialised
    // while still barred from the service.
    std::unique_ptr<desktop::HttpPush> Started(bool consent = true) {
        auto push = Make(server.Url());
        push->SetRequiresUserPrivacyConsent(true);
        push->Init("velquor-push-en");
        if (consent) push->ProvideUserConsent(true);
        return push;
    }
    // Polls as the frame loop does until `done` or the time is up.
    bool Pump(desktop::HttpPush& push, const std::function<bool()>& done,
              std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        // The limit runs on the real steady clock and not on realTime, so a test can freeze the
        // client's time and still wait for the network. Tests that expect silence pass kQuiet and
        // take the false return as success.
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            http.Poll();
            push.Poll();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // The callback may come during any later poll, so the answer is held in an optional until Pump
    // sees it. On a timeout the test is marked failed but goes on with empty ids.
    host::PushIds Ids(desktop::HttpPush& push) {
        std::optional<host::PushIds> ids;
        push.IdsAvailable([&](const host::PushIds& i) { ids = i; });
        EXPECT_TRUE(Pump(push, [&] { return ids.has_value(); })) << "no ids";
        return ids.value_or(host::PushIds{});
    }
    host::PushPostResult Post(desktop::HttpPush& push, const json& body) {
        std::optional<host::PushPostResult> result;
        push.PostNotification(body.dump(), [&](const host::PushPostResult& r) { result = r; });
        EXPECT_TRUE(Pump(push, [&] { return result.has_value(); })) << "no answer";
        return result.value_or(host::PushPostResult{});
    }
    // The braces decide the JSON shape: lists of pairs that begin with a string become objects,
    // while {userId} becomes an array of one. The time goes from seconds to whole milliseconds
    // before it is formatted.
    static json Body(const std::string& userId, const std::string& text, double at) {
        host::TimePoint t(std::chrono::milliseconds(static_cast<int64_t>(at * 1000)));
        return {{"contents", {{"en", text}}},
                {"include_player_ids", {userId}},
                {"send_after", host::FormatSendAfter(t)}};
    }

    test_support::ServerProcess server;
    services_test::TempFolder folder;
    desktop::CurlHttp http;
    services_test::LogRecorder log;
    // Compared with pollSeconds, so a step of more than 5 makes the next ask due.
    double realTime = 0;
};

TEST_F(HttpPushTest, NothingReachesTheServiceBeforeConsentAndTheDeviceStaysItself) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    auto push = Started(false);
    bool answered = false;
    // This callback is registered before consent and must survive the wait, because the same one
    // is expected to fire once consent is given.
    push->IdsAvailable([&](const host::PushIds&) { answered = true; });
    // Silence can only be shown by waiting, so this runs for the full 300 ms and must end without
    // an answer.
    EXPECT_FALSE(Pump(
        *push, [&] { return answered; }, kQuiet));
    // The post is refused but still answered, since Post itself fails the test when no callback
    // comes.
    EXPECT_FALSE(Post(*push, {{"contents", {{"en", "x"}}}}).success);
    EXPECT_EQ(server.AccessLog().find("/push/"), std::string::npos) << server.AccessLog();

    push->ProvideUserConsent(true);
    ASSERT_TRUE(Pump(*push, [&] { return answered; }));
    host::PushIds ids = Ids(*push);
    EXPECT_EQ(ids.userId.size(), 32u);
    EXPECT_FALSE(ids.pushToken.empty());

    // The ids are kept for the user alone, and the next start registers as the same device.
    const std::string deviceFile = folder / desktop::HttpPush::kDeviceFileName;
    struct stat st {};
    ASSERT_EQ(::stat(deviceFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The first client is gone before the second starts, so the equal user id cannot come from its
    // memory.
    push.reset();
    auto again = Started();
    EXPECT_EQ(Ids(*again).userId, ids.userId);
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find(ids.pushToken), std::string::npos) << "the push token logged: " << line;
}

TEST_F(HttpPushTest, ANotificationComesIntoTheTrayAtItsTimeAndOpensWithItsData) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    auto push = Started();
    std::vector<host::OpenedNotification> opened;
    push->SetNotificationOpenedHandler(
        [&](const host::OpenedNotification& n) { opened.push_back(n); });
    const std::string me = Ids(*push).userId;

    json tomorrow = Body(me, "A new Daily Challenge is waiting for you.", kStart + 86400);
    tomorrow["data"] = {{"url", "https://example.org/daily"}};
    host::PushPostResult posted = Post(*push, tomorrow);
    ASSERT_TRUE(posted.success) << posted.error;
    EXPECT_TRUE(json::parse(posted.response)["id"].is_string());
    // Due six days after the first one, this stays undelivered until the end, where it gives
    // ClearNotifications something to clear.
    ASSERT_TRUE(Post(*push, Body(me, "seven days", kStart + 7 * 86400)).success);

    // Asked at its pace: nothing is due yet.
    realTime = 10;
    // At 10 the 5 second interval has passed, so the client may ask, but the server still stands
    // at kStart and both notifications lie ahead.
    Pump(
        *push, [] { return false; }, kQuiet);
    EXPECT_TRUE(push->Tray().empty());

    server.SetTime(kStart + 86400);
    realTime = 20;
    ASSERT_TRUE(Pump(*push, [&] { return push->Tray().size() == 1; }));
    // A copy, because the client is destroyed and the tray emptied before its id is used for the
    // last time.
    host::TrayNotification n = push->Tray()[0];
    EXPECT_EQ(n.body, "A new Daily Challenge is waiting for you.");
    EXPECT_EQ(n.additionalData.at("url"), "https://example.org/daily");
    EXPECT_EQ(log.Matching("[Push] notification: A new Daily Challenge").size(), 1u);

    // Acknowledged: the next asks bring it no second time, also after a restart.
    realTime = 30;
    ASSERT_TRUE(Pump(*push, [&] { return push->Pending() == 0 && realTime == 30; }));
    push.reset();
    push = Started();
    // Handlers belong to the client object, so the restarted one needs its own. It appends to the
    // same vector.
    push->SetNotificationOpenedHandler(
        [&](const host::OpenedNotification& o) { opened.push_back(o); });
    Ids(*push);
    realTime = 40;
    Pump(
        *push, [&] { return false; }, kQuiet);
    ASSERT_EQ(push->Tray().size(), 1u) << "kept in the tray across the restart, not doubled";

    EXPECT_FALSE(push->Open("no-such-id"));
    ASSERT_TRUE(push->Open(n.notificationId));
    EXPECT_TRUE(push->Tray().empty());
    // Pumping keeps the test independent of whether the handler runs inside Open or on a later
    // poll.
    ASSERT_TRUE(Pump(*push, [&] { return !opened.empty(); }));
    EXPECT_EQ(opened[0].notificationId, n.notificationId);
    EXPECT_EQ(opened[0].additionalData.at("url"), "https://example.org/daily");

    server.SetTime(kStart + 7 * 86400);
    realTime = 50;
    ASSERT_TRUE(Pump(*push, [&] { return push->Tray().size() == 1; }));
    push->ClearNotifications();
    EXPECT_TRUE(push->Tray().empty());
    push.reset();
    EXPECT_TRUE(Started()->Tray().empty()) << "clearing is kept";
}

TEST_F(HttpPushTest, TheServiceRefusesANotificationForAnotherDevice) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    auto push = Started();
    Ids(*push);
    // The send time is already reached and the client is registered, which leaves the recipient as
    // the reason for the refusal.
    host::PushPostResult r = Post(*push, Body("someone-else", "hi", kStart));
    EXPECT_FALSE(r.success);
    EXPECT_NE(r.error.find("HTTP 403"), std::string::npos) << r.error;
    EXPECT_TRUE(json::parse(r.response)["error"].is_string()) << r.response;
}

TEST_F(HttpPushTest, WithoutAServiceEachRequestFailsOnceAndNothingWaits) {
    test_support::RefusingPort refusing;
    auto push = Make("http://127.0.0.1:" + std::to_string(refusing.Port()));
    push->Init("velquor-push-en");
    // A failed registration still answers the ids callback, with an empty token, so a caller
    // waiting for ids is not left hanging.
    host::PushIds ids = Ids(*push);
    EXPECT_TRUE(ids.pushToken.empty());
    EXPECT_EQ(log.Matching("[Push] /push/register").size(), 1u);

    host::PushPostResult r = Post(*push, {{"contents", {{"en", "x"}}}});
    EXPECT_FALSE(r.success);
    // Even with no server to answer, the response parses as JSON. It carries an "errors" array,
    // unlike the "error" string in the server's own refusal.
    EXPECT_TRUE(json::parse(r.response)["errors"].is_array()) << r.response;
    // Not registered: the inbox is not asked, however long the game runs.
    for (realTime = 0; realTime < 60; realTime += 5)
        Pump(*push, [&] { return push->Pending() == 0; });
    // The loop stepped the clock from 0 to 55, twelve polling intervals, so a client that asked
    // while unregistered would have logged further failures.
    EXPECT_EQ(push->Pending(), 0u);
    EXPECT_EQ(log.Matching("[Push] /push/").size(), 1u) << "one failed registration, nothing else";

    // Without an application id nothing is asked at all.
    services_test::TempFolder other;
    // The address is that of the fixture's server, so the missing application id is the only
    // difference from a normal start. A single Poll without Pump must then be enough for the
    // answer.
    desktop::HttpPush none(http, {server.Url(), other.Path(), 5, [] { return 0.0; }});
    none.Init("");
    std::optional<host::PushIds> noIds;
    none.IdsAvailable([&](const host::PushIds& i) { noIds = i; });
    none.Poll();
    ASSERT_TRUE(noIds);
    EXPECT_TRUE(noIds->pushToken.empty());
}

}  // namespace
