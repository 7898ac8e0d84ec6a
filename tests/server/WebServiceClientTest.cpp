// The game's own client of the web service (MainAnalytics over the desktop transport) against
// a real velquor-server: what it sends is what the server stores, the rating upload carries
// the games-service session, and the outcomes it logs follow the server's real answers.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "WebServiceServer.h"
#include "host/log.h"
#include "host/prefs.h"
#include "host/scene.h"
#include "host/secure_prefs.h"
#include "online/MainAnalytics.h"
#include "online/MainAnalyticsProbe.h"
#include "platform/desktop/CurlHttp.h"
#include "platform/testing/FakeGamesService.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/TestHost.h"

namespace {

constexpr const char* kAdmin = "client-test-admin-token";

// A signed-in games service whose session the server knows.
class SignedInGames : public testing::FakeGamesService {
 public:
    std::string token;
    std::string SessionToken() const override { return token; }
};

class WebServiceClient : public ::testing::TestWithParam<std::string> {
 protected:
    void SetUp() override {
        ASSERT_TRUE(server.Process().Running()) << server.Process().ErrorLog();
        t.Get().http = &curl;
        t.Get().gamesService = &games;
        t.settings.Set("web.baseAddress", server.Process().Url());
        t.prefs->SetString("language", "GR");
        ASSERT_EQ(t.securePrefs->Open("test-pass-13c", "salt-10chr"), "");
        t.securePrefs->SetString("xp", "900");
        t.securePrefs->SetString("newHighscore", "125000");
        t.securePrefs->SetString("newPlayerMoney", "4000");
        t.NewScene("Game", [](host::Scene& s) { s.Add<MainAnalytics>("MainAnalytics"); });
        analytics = MainAnalytics::_instance;
        ASSERT_NE(analytics, nullptr);
        host::Log::ClearRecent();
    }
    void TearDown() override {
        t.Engine().Shutdown();
        t.Get().http = t.http.get();
        t.Get().gamesService = t.gamesService.get();
    }

    bool RunUntilLogged(std::string_view line) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            t.RunFrames(1);
            if (host::Log::Contains(line)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    nlohmann::json Feedback() {
        httplib::Client c("127.0.0.1", server.Process().Port());
        auto r =
            c.Get("/call-back/admin.php", {{"Authorization", std::string("Bearer ") + kAdmin}});
        EXPECT_TRUE(r && r->status == 200);
        return r ? nlohmann::json::parse(r->body) : nlohmann::json();
    }

    test_support::WebServiceServer server{GetParam(),
                                          {"--set", std::string("adminToken=") + kAdmin}};
    desktop::CurlHttp curl;
    SignedInGames games;
    testing::TestHost t;
    MainAnalytics* analytics = nullptr;
};

TEST_P(WebServiceClient, ReportsAndSuggestionsReachTheStore) {
    analytics->SendBadQuestion("Η σωστή απάντηση είναι η Αθήνα & όχι η Σπάρτη", 4321);
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] Form upload complete!"));
    host::Log::ClearRecent();
    bool reached = false;
    analytics->SuggestQuestion("Πόσα πόδια έχει η αράχνη;", "Οκτώ", "Έξι", "Δέκα", "Τέσσερα",
                               [&](bool ok) { reached = ok; });
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] Form upload complete!"));
    EXPECT_TRUE(reached);

    auto f = Feedback();
    ASSERT_EQ(f["reports"].size(), 1u);
    EXPECT_EQ(f["reports"][0]["comment"], "Η σωστή απάντηση είναι η Αθήνα & όχι η Σπάρτη");
    EXPECT_EQ(f["reports"][0]["questionId"], 4321);
    EXPECT_EQ(f["reports"][0]["language"], "GR");
    EXPECT_EQ(f["reports"][0]["version"], "1.2.3.7");
    ASSERT_EQ(f["suggestions"].size(), 1u);
    EXPECT_EQ(f["suggestions"][0]["question"], "Πόσα πόδια έχει η αράχνη;");
    EXPECT_EQ(f["suggestions"][0]["wrongAnswer3"], "Τέσσερα");

    // The client's feedback read gets the admin answer only with the token it does not have.
    host::Log::ClearRecent();
    MainAnalyticsProbe::GetData(*analytics);
    ASSERT_TRUE(RunUntilLogged("no valid admin token"));
}

TEST_P(WebServiceClient, RatingUploadCarriesTheSessionAndReadsBack) {
    // Signed out: the server refuses, and the client logs the error.
    analytics->SetPlayerData("g-77", "Ελένη");
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] UploadPlayerData error: "));
    EXPECT_FALSE(host::Log::Contains("UploadPlayerData success"));

    games.token = server.Issue("games", "g-77");
    host::Log::ClearRecent();
    analytics->SetPlayerData("g-77", "Ελένη");
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] UploadPlayerData success: {\"stored\":true}"));

    analytics->GetPlayerData("g-77");
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] PlayerData nick: Ελένη"));
    analytics->GetPlayersData(0, 10, "wonMoney", "all");
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] PlayerData won: Ελένη : 125000"));
    analytics->GetPlayersData(0, 10, "level", "week");
    // Level 6 is the curve's level of 900 xp.
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] PlayerData level: Ελένη : 6"));

    httplib::Client c("127.0.0.1", server.Process().Port());
    auto r = c.Post("/rating/get_data.php", "playerId=g-77", "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    auto row = nlohmann::json::parse(r->body)["getData"][0];
    EXPECT_EQ(row["xp"], "900");
    EXPECT_EQ(row["wonMoney"], "125000");
    EXPECT_EQ(row["level"], "6");

    // Someone else's session cannot set this player's row.
    games.token = server.Issue("games", "g-other");
    host::Log::ClearRecent();
    analytics->SetPlayerData("g-77", "Impostor");
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] UploadPlayerData error: "));
    analytics->GetPlayerData("g-77");
    ASSERT_TRUE(RunUntilLogged("[MainAnalytics] PlayerData nick: Ελένη"));

    // The token is never logged, on either side.
    for (const auto& line : host::Log::Recent(2000))
        EXPECT_EQ(line.find(games.token), std::string::npos) << line;
    server.Process().Stop();
    EXPECT_EQ(server.Process().AccessLog().find(games.token), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, WebServiceClient,
                         ::testing::ValuesIn(test_support::ServerEngines()));

}  // namespace
