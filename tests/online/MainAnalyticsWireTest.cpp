// The web service client against a real HTTP server on a loopback port, through the
// desktop transport: what the service actually receives (paths, bodies, and whether the
// body came chunked or with a declared length) and how real error answers are logged.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/log.h"
#include "host/prefs.h"
#include "host/scene.h"
#include "online/MainAnalytics.h"
#include "online/MainAnalyticsProbe.h"
#include "platform/desktop/CurlHttp.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/TestHost.h"
#include "support/LoopbackServer.h"
#include "support/RefusingPort.h"

namespace {

// Holds copies rather than references, because the server's request object is gone once its
// handler returns while the tests look at these afterwards.
struct Received {
    std::string method, path, body, contentType, transferEncoding;
    // Kept as a flag so that a chunked upload, which has no declared length, can be told from one
    // that declares zero.
    bool hasContentLength = false;
};

// Each route records the request before it answers, so once the client has logged an answer the
// matching entry is already in the list.
class LoopbackService {
 public:
    LoopbackService() {
        // Every route copies this lambda, and with it the pointer to this object, so no handler
        // may run after the object starts to go away.
        auto record = [this](const httplib::Request& req) {
            // Handlers run on the server's threads while the test thread reads the list.
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(
                {req.method, req.path, req.body, req.get_header_value("Content-Type"),
                 req.get_header_value("Transfer-Encoding"), req.has_header("Content-Length")});
        };
        httplib::Server& server = server_.Server();
        server.Post("/call-back/soso.php", [record](const auto& req, auto& res) {
            record(req);
            // The question report's log line is still the one for a completed upload, so this 500
            // shows that the route's status is not treated as a failure.
            res.status = 500;
            res.set_content("broken", "text/plain");
        });
        server.Post("/call-back/userquestions.php", [record](const auto& req, auto& res) {
            record(req);
            res.set_content("ok", "text/plain");
        });
        server.Post("/rating/set_player_rating.php", [record](const auto& req, auto& res) {
            record(req);
            // Here, unlike on the question report route, the same status has to come out as an
            // error line in the log.
            res.status = 500;
            res.set_content("db down", "text/plain");
        });
        server.Post("/rating/get_data.php", [record](const auto& req, auto& res) {
            record(req);
            res.set_content(R"({"getData":[{"id":"7","playerId":"p-1","nickname":"Ода"}]})",
                            "application/json");
        });
        server.Get("/call-back/admin.php", [record](const auto& req, auto& res) {
            record(req);
            res.set_content("feedback list", "text/plain");
        });
        // Started after every route is in place, so no request can meet a half-registered server.
        server_.Start();
    }
    // Before the requests its handlers record into go.
    ~LoopbackService() { server_.Stop(); }
    int Port() const { return server_.Port(); }
    // Returns a copy made under the lock, so a test can index it freely even if another request
    // arrives.
    std::vector<Received> Requests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }

 private:
    // Declared first and so destroyed last, after the mutex and the list its handlers use. That is
    // why the destructor stops it by hand.
    test_support::LoopbackServer server_;
    std::mutex mutex_;
    std::vector<Received> received_;
};

// Runs MainAnalytics in a test host whose HTTP pointer is swapped for the real curl client, aimed
// at the loopback service.
class MainAnalyticsWireTest : public ::testing::Test {
 protected:
    void SetUp() override {
        ASSERT_GT(service.Port(), 0);
        // Transport, address and language are all set before the scene is built, so MainAnalytics
        // finds them whether it reads them on creation or later.
        t.Get().http = &curl;
        t.settings.Set("web.baseAddress", "http://127.0.0.1:" + std::to_string(service.Port()));
        t.prefs->SetString("language", "RU");
        t.NewScene("Game", [](host::Scene& s) { s.Add<MainAnalytics>("MainAnalytics"); });
        analytics = MainAnalytics::_instance;
        ASSERT_NE(analytics, nullptr);
        // Drops the lines logged during start-up, so a wait can only be satisfied by what the test
        // itself causes.
        host::Log::ClearRecent();
    }
    void TearDown() override {
        // The scene goes before the transport it borrowed.
        t.Engine().Shutdown();
        // Gives the host its own transport back, so it does not keep a pointer to the fixture's
        // client.
        t.Get().http = t.http.get();
    }

    // Frames until the log shows `line` or a few seconds of wall time have passed.
    bool RunUntilLogged(std::string_view line) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Requests advance with the frames, so sleeping alone would never bring the awaited
            // line.
            t.RunFrames(1);
            if (host::Log::Contains(line)) return true;
            // Leaves the server's threads time to answer instead of spinning through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Members are destroyed in reverse: the host first, then the client it borrowed, then the
    // server both talked to.
    LoopbackService service;
    desktop::CurlHttp curl;
    testing::TestHost t;
    MainAnalytics* analytics = nullptr;
};

TEST_F(MainAnalyticsWireTest, QuestionReportArrivesChunkedAndAnErrorStatusCountsAsDelivered) {
    // The text mixes two-byte letters, a space and both form separators: the first letter becomes
    // %D0%9E, the space a plus, & becomes %26 and = becomes %3D.
    analytics->SendBadQuestion("Ответ неверен & 2=3", 1234);
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] Form upload complete!"));
    auto got = service.Requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].path, "/call-back/soso.php");
    // Only the start is compared, which leaves room for a charset after the media type.
    EXPECT_TRUE(got[0].contentType.starts_with("application/x-www-form-urlencoded"))
        << got[0].contentType;
    EXPECT_EQ(got[0].transferEncoding, "chunked");
    EXPECT_EQ(got[0].body,
              "version=1.2.3.7&comment=%D0%9E%D1%82%D0%B2%D0%B5%D1%82+%D0%BD%D0%B5%D0%B2%D0%B5"
              "%D1%80%D0%B5%D0%BD+%26+2%3D3&questionId=1234&language=RU");
}

TEST_F(MainAnalyticsWireTest, RatingUploadDeclaresItsLengthAndLogsTheServerError) {
    analytics->SetPlayerData("p-1", "Oda");
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] UploadPlayerData error: "));
    // One upload must not log both outcomes.
    EXPECT_FALSE(host::Log::Contains("UploadPlayerData success"));
    auto got = service.Requests();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, "/rating/set_player_rating.php");
    EXPECT_TRUE(got[0].transferEncoding.empty());
    EXPECT_TRUE(got[0].hasContentLength);
    // Only the id and the nickname come from the call; MainAnalytics fills in the other four
    // fields itself.
    EXPECT_EQ(got[0].body, "playerId=p-1&nickname=Oda&xp=25&wonMoney=0&money=0&level=1");
}

TEST_F(MainAnalyticsWireTest, ReadsLogWhatTheServiceAnswers) {
    // Each call is waited for before the next is made, which is what lets the checks below rely on
    // the order of the recorded requests.
    analytics->GetPlayerData("p-1");
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] PlayerData nick: Ода"));
    MainAnalyticsProbe::GetData(*analytics);
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] feedback list"));
    analytics->SuggestQuestion("Q?", "A", "B", "C", "D");
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] Form upload complete!"));

    auto got = service.Requests();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].body, "playerId=p-1");
    EXPECT_TRUE(got[0].transferEncoding.empty());
    EXPECT_EQ(got[1].method, "GET");
    EXPECT_EQ(got[1].path, "/call-back/admin.php");
    EXPECT_EQ(got[2].transferEncoding, "chunked");
    // The field without a value is still sent, as a name followed by an equals sign.
    EXPECT_EQ(got[2].body,
              "language=RU&question=Q%3F&rightAnswer=A&wrongAnswer1=B&wrongAnswer2=C&"
              "wrongAnswer3=D&difficulty=");
}

TEST_F(MainAnalyticsWireTest, RefusedConnectionIsLoggedAndNothingElseHappens) {
    test_support::RefusingPort dead;
    ASSERT_NE(dead.Port(), 0);
    t.settings.Set("web.baseAddress", "http://127.0.0.1:" + std::to_string(dead.Port()));
    auto& scene =
        t.NewScene("Game2", [](host::Scene& s) { s.Add<MainAnalytics>("MainAnalytics"); });
    // Taken from the new scene rather than from _instance, so the test surely drives the component
    // created after the address changed.
    auto* offline = scene.Get<MainAnalytics>();
    ASSERT_NE(offline, nullptr);
    host::Log::ClearRecent();
    offline->SetPlayerData("p-1", "Oda");
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] UploadPlayerData error: "));
    // Gives a second attempt thirty frames in which to show itself before the checks.
    t.RunFrames(30);
    EXPECT_EQ(curl.Pending(), 0u);  // no retry
    // The fixture's service is still listening on the old address, so a request sent there by
    // mistake would be recorded.
    EXPECT_TRUE(service.Requests().empty());
}

}  // namespace
