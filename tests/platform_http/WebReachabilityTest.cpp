// Reachability by asking the web service: with the real client against loopback (any HTTP
// answer verifies, no answer does not), and with the scripted client for when checks happen,
// forced offline and what is not a verdict.

#include <gtest/gtest.h>

#include <string>

#include "HttpTestSupport.h"
#include "platform/desktop/CurlHttp.h"
#include "platform/desktop/WebReachability.h"
#include "platform/testing/FakeHttp.h"

namespace {

using desktop::WebReachability;
using host::ReachabilityStatus;
using http_test::LogLines;
using http_test::LoopbackServer;
using http_test::PollUntil;
using http_test::RefusingPort;
using Response = testing::FakeHttp::Response;

TEST(WebReachability, AnyHttpAnswerVerifiesAndNoAnswerDoesNot) {
    LoopbackServer server;  // no routes: every request is answered 404
    server.Server().Get("/broken",
                        [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    ASSERT_TRUE(server.Start());
    RefusingPort refusing;
    struct Case {
        std::string name;
        std::string url;
        ReachabilityStatus expected;
    };
    const Case cases[] = {
        {"404 from the base address", server.Url("/"), ReachabilityStatus::Verified},
        {"500 from the service", server.Url("/broken"), ReachabilityStatus::Verified},
        {"refused", "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/",
         ReachabilityStatus::NotReachable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop::CurlHttp http;
        WebReachability reachability(http, c.url);
        EXPECT_EQ(reachability.Status(), ReachabilityStatus::Pending);
        ASSERT_TRUE(PollUntil(
            [&] {
                http.Poll();
                reachability.Poll();
            },
            [&] { return reachability.Status() != ReachabilityStatus::Pending; }));
        EXPECT_EQ(reachability.Status(), c.expected);
        EXPECT_EQ(reachability.IsVerified(), c.expected == ReachabilityStatus::Verified);
    }
}

class ScriptedReachability : public ::testing::Test {
 protected:
    WebReachability::Options Options() {
        WebReachability::Options o;
        o.verifiedRecheckSeconds = 10;
        o.failedRecheckSeconds = 3;
        o.now = [this] { return now; };
        return o;
    }
    // One frame: a caller waiting for the verdict reads it, then the client polls, as the
    // engine does, then the reachability.
    void Frame(double seconds = 0) {
        now += seconds;
        if (waiting) reachability.Status();
        http.Poll();
        reachability.Poll();
    }
    size_t Checks() const { return http.RequestsTo(kProbe).size(); }

    static constexpr const char* kProbe = "https://service.example";
    double now = 100;
    bool waiting = true;
    testing::FakeHttp http;
    WebReachability reachability{http, kProbe, Options()};
};

TEST_F(ScriptedReachability, ChecksAtOnceThenMoreOftenWhileUnreachable) {
    EXPECT_EQ(Checks(), 0u);
    Frame();
    ASSERT_EQ(Checks(), 1u);
    EXPECT_EQ(http.Last()->method, "GET");
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::Pending);

    // Unreachable: asked again 3 seconds later.
    ASSERT_TRUE(http.Respond(0, Response::NetworkError("Could not resolve host")));
    Frame();
    Frame();
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::NotReachable);
    Frame(2.9);
    EXPECT_EQ(Checks(), 1u);
    Frame(0.2);
    ASSERT_EQ(Checks(), 2u);

    // Back: the verdict holds for 10 seconds before the next check.
    ASSERT_TRUE(http.Respond(1, Response::Status(404)));
    Frame();
    Frame();
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::Verified);
    Frame(9.9);
    EXPECT_EQ(Checks(), 2u);
    Frame(0.2);
    EXPECT_EQ(Checks(), 3u);

    // A verdict stands while the next check is out.
    Frame(50);
    EXPECT_EQ(Checks(), 3u);
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::Verified);
}

// Ten minutes of 30 frames a second on the virtual clock, with the service down throughout.
TEST_F(ScriptedReachability, AsksOnlyWhileSomeoneWaitsAndLogsEachChangeOnce) {
    LogLines log;
    http.AnswerOthers(Response::NetworkError("Connection refused"));
    auto minutes = [&](double count) {
        for (int i = 0; i < static_cast<int>(count * 60 * 30); ++i) Frame(1.0 / 30);
    };
    struct Phase {
        const char* name;
        bool waiting;
        double minutes;
        size_t fewest;
        size_t most;
    };
    // A waiter gets a check at once and then one each 3 s after the last answer (at most 200
    // in ten minutes, 20 a minute); once it stops reading, checks go on for the 15 s of
    // interest (5 more at most) and stop.
    const Phase phases[] = {
        {"nobody asks", false, 10, 0, 0},
        {"a duel waits", true, 10, 190, 200},
        {"the duel is over", false, 10, 194, 205},
    };
    size_t before = 0;
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.name);
        waiting = p.waiting;
        minutes(p.minutes);
        EXPECT_GE(Checks(), p.fewest);
        EXPECT_LE(Checks(), p.most);
        if (!p.waiting) {
            EXPECT_LE(Checks() - before, 5u);
        }
        before = Checks();
    }
    EXPECT_EQ(log.Count("[Reachability] internet not reachable"), 1);

    // The service returns: one line for the change, none for the checks that confirm it.
    http.AnswerOthers(Response::Ok());
    waiting = true;
    minutes(1);
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::Verified);
    EXPECT_EQ(log.Count("[Reachability] internet connection verified"), 1);
    EXPECT_EQ(log.Count("[Reachability] internet not reachable"), 1);
}

TEST_F(ScriptedReachability, RefreshChecksAgainWithoutWaiting) {
    http.AnswerOthers(Response::Ok());
    Frame();
    Frame();
    Frame();
    ASSERT_EQ(reachability.Status(), ReachabilityStatus::Verified);
    ASSERT_EQ(Checks(), 1u);
    reachability.Refresh();
    Frame();
    EXPECT_EQ(Checks(), 2u);
}

TEST_F(ScriptedReachability, ForcedOfflineIsImmediateAndEndsWithAFreshCheck) {
    LogLines log;
    http.AnswerOthers(Response::Ok());
    Frame();
    Frame();
    Frame();
    ASSERT_EQ(reachability.Status(), ReachabilityStatus::Verified);

    reachability.Refresh();
    Frame();  // a check is out when the network is switched off
    ASSERT_EQ(Checks(), 2u);
    host::RequestPtr inFlight = http.Last()->request;
    reachability.SetForcedOffline(true);
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::NotReachable);
    EXPECT_TRUE(inFlight->aborted);
    for (int i = 0; i < 5; ++i) Frame(30);
    EXPECT_EQ(Checks(), 2u);
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::NotReachable);
    EXPECT_EQ(log.Count("[Reachability] forced offline"), 1);

    reachability.SetForcedOffline(false);
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::Pending);
    Frame();
    EXPECT_EQ(Checks(), 3u);
    Frame();
    Frame();
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::Verified);
}

TEST_F(ScriptedReachability, ARequestAbortedByOthersIsNoVerdict) {
    http.AnswerOthers(Response::Ok());
    Frame();
    Frame();
    Frame();
    ASSERT_EQ(reachability.Status(), ReachabilityStatus::Verified);
    reachability.Refresh();
    Frame();
    http.Abort(http.Last()->request);
    Frame();
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::Verified);
    // Tried again soon, as after a failure.
    Frame(3.1);
    EXPECT_EQ(Checks(), 3u);
}

TEST(WebReachability, WithoutAnAddressNothingIsEverVerified) {
    LogLines log;
    testing::FakeHttp http;
    WebReachability reachability(http, "");
    EXPECT_EQ(log.Count("[Reachability]"), 1);
    for (int i = 0; i < 3; ++i) reachability.Poll();
    reachability.SetForcedOffline(true);
    reachability.SetForcedOffline(false);
    reachability.Poll();
    EXPECT_TRUE(http.Requests().empty());
    EXPECT_EQ(reachability.Status(), ReachabilityStatus::NotReachable);
}

}  // namespace
