/*
 * Drives the web client against a fake HTTP transport and in-memory stores, checking what each
 * call sends and what it logs once an answer comes. The fixture puts the service address into the
 * settings and then builds a scene with one client, which forms its URLs from that address as it
 * starts. Tests call the client, inspect the recorded request or supply a response, let frames run
 * and search the recent log. That log is shared, so it is cleared before the step whose lines are
 * to be counted. The JSON parser is tested at the end without a scene.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/log.h"
#include "host/scene.h"
#include "online/MainAnalytics.h"
#include "online/MainAnalyticsProbe.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemorySecurePrefs.h"
#include "platform/testing/TestHost.h"

namespace {

using testing::FakeHttp;

// Has no trailing slash, because the expected URLs append paths that begin with one. It also
// serves as the prefix by which the fake matches requests to answers.
constexpr const char* kBase = "https://svc.velquor.test";

// Matches plain substrings and keeps the log's order. A short fragment catches more than it seems
// to: "PlayerData" also finds "UploadPlayerData" lines.
std::vector<std::string> LinesWith(std::string_view fragment) {
    std::vector<std::string> out;
    for (auto& line : host::Log::Recent(2000))
        if (line.find(fragment) != std::string::npos) out.push_back(line);
    return out;
}

class MainAnalyticsTest : public ::testing::Test {
 protected:
    void SetUp() override {
        t.settings.Set("web.baseAddress", kBase);
        t.prefs->SetString("language", "RU");
        // Values for the in-memory store only; the game's own come from settings.
        ASSERT_EQ(t.securePrefs->Open("test-pass-13c", "salt-10chr"), "");
        // Comes after the settings and both stores are ready, since the client reads its address
        // while the scene is built.
        analytics = &Build();
        // Whatever the client logged at start is dropped, so a test that expects no tagged lines
        // sees just its own.
        host::Log::ClearRecent();
    }

    // Replaces the current scene and with it the former client. After a second call the fixture's
    // analytics pointer is stale, so tests that build again must use the returned reference.
    MainAnalytics& Build(const std::string& sceneName = "Game") {
        auto& scene =
            t.NewScene(sceneName, [](host::Scene& s) { s.Add<MainAnalytics>("MainAnalytics"); });
        auto* a = scene.Get<MainAnalytics>();
        EXPECT_NE(a, nullptr);
        return *a;
    }

    testing::TestHost t;
    MainAnalytics* analytics = nullptr;
};

// One call and the request it should produce. The call also receives the host, so that a case can
// fill the stores before it sends.
struct RequestCase {
    const char* name;
    std::function<void(testing::TestHost&, MainAnalytics&)> call;
    const char* method;
    std::string url;
    // An ordered list of pairs, so the order of the fields is compared as well as their values.
    host::Form form;
    bool chunked;
};

TEST_F(MainAnalyticsTest, EveryRequestHasItsMethodAddressFieldsAndTransferMode) {
    const std::string base = kBase;
    const RequestCase cases[] = {
        {"player's complaint on question 1234 of the Russian edition",
         [](auto&, MainAnalytics& a) { a.SendBadQuestion("Ответ неверен", 1234); },
         "POST",
         base + "/call-back/soso.php",
         {{"version", "1.2.3.7"},
          {"comment", "Ответ неверен"},
          {"questionId", "1234"},
          {"language", "RU"}},
         true},
        {"automatic integrity report",
         [](auto&, MainAnalytics& a) { a.SendBadQuestion("[DEBUG] Right answer is 0: 77", 0); },
         "POST",
         base + "/call-back/soso.php",
         {{"version", "1.2.3.7"},
          {"comment", "[DEBUG] Right answer is 0: 77"},
          {"questionId", "0"},
          {"language", "RU"}},
         true},
        {"suggested question",
         [](auto&, MainAnalytics& a) { a.SuggestQuestion("Q?", "Right", "W1", "W2", "W3"); },
         "POST",
         base + "/call-back/userquestions.php",
         {{"language", "RU"},
          {"question", "Q?"},
          {"rightAnswer", "Right"},
          {"wrongAnswer1", "W1"},
          {"wrongAnswer2", "W2"},
          {"wrongAnswer3", "W3"},
          {"difficulty", ""}},
         true},
        {"rating upload on a fresh install",
         [](auto&, MainAnalytics& a) { a.SetPlayerData("g-42", "Oda"); },
         "POST",
         base + "/rating/set_player_rating.php",
         {{"playerId", "g-42"},
          {"nickname", "Oda"},
          {"xp", "25"},
          {"wonMoney", "0"},
          {"money", "0"},
          {"level", "1"}},
         false},
        {"rating upload of a seasoned player",
         [](testing::TestHost& t, MainAnalytics& a) {
             // With 10000 xp the level sent is 20. The money won is the largest signed 64-bit
             // value and must go out digit for digit, which a detour through a floating-point or
             // 32-bit number would spoil.
             t.securePrefs->SetString("xp", "10000");
             t.securePrefs->SetString("newHighscore", "9223372036854775807");
             t.securePrefs->SetString("newPlayerMoney", "1500");
             a.SetPlayerData("g-42", "Oda");
         },
         "POST",
         base + "/rating/set_player_rating.php",
         {{"playerId", "g-42"},
          {"nickname", "Oda"},
          {"xp", "10000"},
          {"wonMoney", "9223372036854775807"},
          {"money", "1500"},
          {"level", "20"}},
         false},
        {"player data read",
         [](auto&, MainAnalytics& a) { a.GetPlayerData("g-42"); },
         "POST",
         base + "/rating/get_data.php",
         {{"playerId", "g-42"}},
         false},
        {"score list read",
         [](auto&, MainAnalytics& a) { a.GetPlayersData(10, 25, "wonMoney", "week"); },
         "POST",
         base + "/rating/get_scores.php",
         {{"type", "wonMoney"}, {"timestamp", "week"}, {"start", "10"}, {"limit", "25"}},
         false},
        {"feedback read",
         [](auto&, MainAnalytics& a) { MainAnalyticsProbe::GetData(a); },
         "GET",
         base + "/call-back/admin.php",
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t.http->ClearRecorded();
        // Empties the store before each case. The fresh-install upload therefore shows the
        // defaults (25 xp, no money, level 1), and the seasoned player's values do not reach the
        // cases after it.
        t.securePrefs->Values().clear();
        // The request is checked straight after the call with no frame in between, so the client
        // has to send it before the call returns.
        c.call(t, *analytics);
        ASSERT_EQ(t.http->Requests().size(), 1u);
        const auto& r = t.http->Requests()[0];
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.url, c.url);
        // Compares decoded fields; the exact bytes of the encoding are covered by the next test.
        EXPECT_EQ(FakeHttp::ParseForm(r.body), c.form);
        // The transfer mode is compared for requests that carry a form. The GET has to have an
        // empty body instead.
        if (std::string_view(c.method) == "POST")
            EXPECT_EQ(r.chunkedTransfer, c.chunked);
        else
            EXPECT_TRUE(r.body.empty());
    }
}

TEST_F(MainAnalyticsTest, FormIsUrlEncodedUtf8) {
    // The comment holds the characters that would break a form if sent raw. The space becomes a
    // plus, the ampersand %26, the equals sign %3D, the plus %2B, the percent sign %25, the line
    // break %0A, and the Cyrillic letter its two UTF-8 bytes, %D0%81. The negative id goes out
    // with its sign.
    analytics->SendBadQuestion("a b&c=d+e%\nЁ", -7);
    ASSERT_NE(t.http->Last(), nullptr);
    EXPECT_EQ(t.http->Last()->body,
              "version=1.2.3.7&comment=a+b%26c%3Dd%2Be%25%0A%D0%81&questionId=-7&language=RU");
}

TEST_F(MainAnalyticsTest, LevelComesFromTheWiredSourceWhenThereIsOne) {
    // The stored 25 xp would give level 1, so a 17 in the form can have come from this function
    // alone.
    analytics->currentLevel = [] { return 17; };
    t.securePrefs->SetString("xp", "25");
    analytics->SetPlayerData("g-42", "Oda");
    auto form = FakeHttp::ParseForm(t.http->Last()->body);
    ASSERT_EQ(form.size(), 6u);
    EXPECT_EQ(form[5], (std::pair<std::string, std::string>{"level", "17"}));
}

TEST_F(MainAnalyticsTest, LevelFromXpFollowsTheLevelCurve) {
    // The pairs fit a curve where level n begins at 25 times n squared: level 2 at 100, level 3 at
    // 225, level 20 at 10000. The values 99 and 224 sit one below a step. Anything under level 1
    // is raised to 1, and so are negative, empty and non-numeric texts.
    const std::pair<const char*, int> cases[] = {
        {"25", 1},    {"0", 1},      {"99", 1},  {"100", 2}, {"224", 2},  {"225", 3},
        {"2500", 10}, {"10000", 20}, {"abc", 1}, {"", 1},    {"-400", 1}, {"1000000", 200},
    };
    for (auto& [xp, level] : cases) {
        SCOPED_TRACE(xp);
        EXPECT_EQ(MainAnalytics::LevelFromXp(xp), level);
    }
}

// The expected lines are compared whole and in order, while the absent fragments are searched for
// in the entire recent log, tagged or not.
struct OutcomeCase {
    const char* name;
    std::function<void(MainAnalytics&)> call;
    FakeHttp::Response response;
    std::vector<std::string> expected;  // log lines, in order
    std::vector<std::string> absent;    // fragments that must not be logged
};

TEST_F(MainAnalyticsTest, OutcomesAreLoggedAndChangeNothing) {
    // The second entry has just a nickname. It must not make the parse fail, and its name must not
    // be logged.
    const std::string playersJson =
        R"({"getData":[{"id":"3","playerId":"g-42","nickname":"Ода","xp":"900"},)"
        R"({"nickname":"second"}]})";
    const std::string scoresJson =
        R"({"getScores":[{"nickname":"Ann","wonMoney":"3000000","level":"12"},)"
        R"({"nickname":"Bo","wonMoney":"500","level":"2"}]})";
    const auto report = [](MainAnalytics& a) { a.SendBadQuestion("typo", 9); };
    const auto suggest = [](MainAnalytics& a) { a.SuggestQuestion("Q", "R", "A", "B", "C"); };
    const auto upload = [](MainAnalytics& a) { a.SetPlayerData("g-42", "Oda"); };
    const auto read = [](MainAnalytics& a) { a.GetPlayerData("g-42"); };
    // Builds a call for one score type. The type decides which field is logged per player: the
    // money for "wonMoney", the level for "level", nothing for others.
    const auto scores = [](const char* type) {
        return [type](MainAnalytics& a) { a.GetPlayersData(0, 10, type, "all"); };
    };
    const auto feedback = [](MainAnalytics& a) { MainAnalyticsProbe::GetData(a); };

    // The calls differ in what counts as a failure. A report or a suggestion is delivered once
    // there is an answer, even a 500 or 404, and fails just without network. Uploads and reads of
    // player data log an error status as an error. The feedback read logs the body whatever the
    // status.
    const OutcomeCase cases[] = {
        {"report delivered",
         report,
         FakeHttp::Response::Ok("ok"),
         {"[MainAnalytics] Form upload complete!"},
         {}},
        {"report with an error status still counts as delivered",
         report,
         FakeHttp::Response::Status(500, "oops"),
         {"[MainAnalytics] Form upload complete!"},
         {}},
        {"report without network",
         report,
         FakeHttp::Response::NetworkError(),
         {"[MainAnalytics] Couldn't connect to server"},
         {"Form upload complete!"}},
        {"suggestion with an error status",
         suggest,
         FakeHttp::Response::Status(404),
         {"[MainAnalytics] Form upload complete!"},
         {}},
        {"suggestion without network",
         suggest,
         FakeHttp::Response::NetworkError("timed out"),
         {"[MainAnalytics] timed out"},
         {"Form upload complete!"}},
        {"rating upload accepted",
         upload,
         FakeHttp::Response::Ok("saved 1 row"),
         {"[MainAnalytics] UploadPlayerData success: saved 1 row"},
         {"error"}},
        {"rating upload answered 500",
         upload,
         FakeHttp::Response::Status(500, "db down"),
         {"[MainAnalytics] UploadPlayerData error: HTTP/1.1 500 Internal Server Error"},
         {"success"}},
        {"rating upload without network",
         upload,
         FakeHttp::Response::NetworkError(),
         {"[MainAnalytics] UploadPlayerData error: Couldn't connect to server"},
         {"success"}},
        {"player data read names the first entry",
         read,
         FakeHttp::Response::Ok(playersJson),
         {"[MainAnalytics] PlayerData nick: Ода"},
         {"second"}},
        {"player data read of an empty list",
         read,
         FakeHttp::Response::Ok(R"({"getData":[]})"),
         {},
         {"PlayerData"}},
        {"player data read that is not JSON",
         read,
         FakeHttp::Response::Ok("<html>"),
         {},
         {"PlayerData nick"}},
        {"player data read failed",
         read,
         FakeHttp::Response::Status(404),
         {"[MainAnalytics] PlayerData error: HTTP/1.1 404 Not Found"},
         {"nick"}},
        {"scores by money",
         scores("wonMoney"),
         FakeHttp::Response::Ok(scoresJson),
         {"[MainAnalytics] PlayerData won: Ann : 3000000",
          "[MainAnalytics] PlayerData won: Bo : 500"},
         {"PlayerData level"}},
        {"scores by level",
         scores("level"),
         FakeHttp::Response::Ok(scoresJson),
         {"[MainAnalytics] PlayerData level: Ann : 12", "[MainAnalytics] PlayerData level: Bo : 2"},
         {"PlayerData won"}},
        {"scores of another type log nothing",
         scores("xp"),
         FakeHttp::Response::Ok(scoresJson),
         {},
         {"PlayerData"}},
        {"scores of an empty list",
         scores("wonMoney"),
         FakeHttp::Response::Ok(R"({"getScores":[]})"),
         {},
         {"PlayerData"}},
        {"scores not the expected JSON",
         scores("wonMoney"),
         FakeHttp::Response::Ok(R"({"getScores":"Ann"})"),
         {},
         {"PlayerData"}},
        {"scores failed",
         scores("wonMoney"),
         FakeHttp::Response::NetworkError(),
         {"[MainAnalytics] GetPlayersScores error: Couldn't connect to server"},
         {"PlayerData"}},
        {"feedback read logs the body",
         feedback,
         FakeHttp::Response::Ok("three new reports"),
         {"[MainAnalytics] three new reports"},
         {"error"}},
        {"feedback read never fails",
         feedback,
         FakeHttp::Response::Status(503, "maintenance"),
         {"[MainAnalytics] maintenance"},
         {"error"}},
    };

    // Gives the upload cases stored values to read, and the comparison below something that a
    // stray write would change.
    t.securePrefs->SetString("xp", "400");
    t.securePrefs->SetString("newHighscore", "123");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        t.http->ClearRecorded();
        // All cases answer the same prefix, so the previous case's answer has to go before the new
        // one is set.
        t.http->ClearAnswers();
        t.http->AnswerPrefix(kBase, c.response);
        // Copies of both stores and the number of saves are taken before each call, so a change is
        // pinned to the case that made it.
        const auto prefsBefore = t.prefs->Values();
        const auto secureBefore = t.securePrefs->Values();
        const int savesBefore = t.prefs->SaveCount() + t.securePrefs->SaveCount();
        host::Log::ClearRecent();

        c.call(*analytics);
        // Answers are handled by routines that run with the frames, so the outcome is not in the
        // log until time has passed.
        t.Advance(2.0);

        auto tagged = LinesWith("[MainAnalytics]");
        // The complaint about unexpected JSON is left out of the comparison. The table's cases
        // with a malformed body list no expected lines, and a test of its own checks that message.
        std::vector<std::string> relevant;
        for (auto& line : tagged)
            if (line.find("not the expected JSON") == std::string::npos) relevant.push_back(line);
        EXPECT_EQ(relevant, c.expected);
        // The case that is not JSON bars "PlayerData nick" and not "PlayerData", because the
        // complaint itself contains the shorter text.
        for (const auto& fragment : c.absent) EXPECT_TRUE(LinesWith(fragment).empty()) << fragment;
        // Fire and forget: one request, no retry, nothing stored, nothing left waiting.
        EXPECT_EQ(t.http->Requests().size(), 1u);
        EXPECT_EQ(t.http->Pending(), 0u);
        EXPECT_EQ(t.prefs->Values(), prefsBefore);
        EXPECT_EQ(t.securePrefs->Values(), secureBefore);
        // The save count also catches a save that writes back the same values, which comparing the
        // contents would miss.
        EXPECT_EQ(t.prefs->SaveCount() + t.securePrefs->SaveCount(), savesBefore);
    }
}

TEST_F(MainAnalyticsTest, ResponseThatIsNotTheExpectedJsonIsLoggedAsSuch) {
    // Served with a success status, so the body alone has to reveal that the answer is unusable.
    t.http->AnswerPrefix(kBase, FakeHttp::Response::Ok("<html>502</html>"));
    analytics->GetPlayerData("g-42");
    t.Advance(0.5);
    EXPECT_EQ(LinesWith("[MainAnalytics] PlayerData: the answer is not the expected JSON").size(),
              1u);
}

// No answer is set up here, so both requests stay open until the test responds by hand.
TEST_F(MainAnalyticsTest, RoutineWaitsForTheAnswerWithoutHoldingTheFrame) {
    analytics->SetPlayerData("g-42", "Oda");
    analytics->GetPlayerData("g-42");
    t.Advance(3.0);  // frames keep running while nobody answers
    EXPECT_EQ(t.http->Waiting(), 2u);
    EXPECT_TRUE(LinesWith("UploadPlayerData").empty());

    // Several requests may be in flight and finish in any order.
    ASSERT_TRUE(t.http->Respond(1, FakeHttp::Response::Ok(R"({"getData":[{"nickname":"N"}]})")));
    // The second request is answered first. Its routine must finish while the upload keeps
    // waiting, which shows that the two do not share their state.
    t.RunFrames(3);
    EXPECT_EQ(LinesWith("PlayerData nick: N").size(), 1u);
    EXPECT_TRUE(LinesWith("UploadPlayerData").empty());
    ASSERT_TRUE(t.http->Respond(size_t{0}, FakeHttp::Response::Ok("done")));
    t.RunFrames(3);
    EXPECT_EQ(LinesWith("[MainAnalytics] UploadPlayerData success: done").size(), 1u);
}

TEST_F(MainAnalyticsTest, RoutineOfADestroyedClientEndsWithoutItsOutcome) {
    analytics->SetPlayerData("g-42", "Oda");
    // Lets the routine reach its wait before the scene, and the client with it, is replaced.
    t.RunFrames(2);
    t.NewScene("Other", [](host::Scene&) {});
    EXPECT_EQ(MainAnalytics::_instance, nullptr);
    // The request outlives its client and can still be answered. The late answer must neither
    // touch the destroyed client nor produce a log line.
    ASSERT_TRUE(t.http->Respond(size_t{0}, FakeHttp::Response::Ok("late")));
    t.RunFrames(5);
    EXPECT_TRUE(LinesWith("UploadPlayerData").empty());
}

TEST_F(MainAnalyticsTest, OnlyTheFirstClientOfASceneStays) {
    // Both clients are added within one scene, so the second one starts while the first already
    // holds the shared instance.
    auto& scene = t.NewScene("Twice", [](host::Scene& s) {
        s.Add<MainAnalytics>("MainAnalytics");
        s.Add<MainAnalytics>("MainAnalytics2");
    });
    auto* first = scene.Find("MainAnalytics");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MainAnalytics::_instance, first);
    // The surplus client is looked up after frames have run, as its removal need not take effect
    // during the build.
    t.RunFrames(2);
    EXPECT_EQ(scene.Find("MainAnalytics2"), nullptr);
    EXPECT_EQ(MainAnalytics::_instance, first);

    // The next scene's client takes over once this one has gone.
    auto& next = Build("Again");
    // Works because the earlier client gave up the shared instance when its scene went; otherwise
    // the new one would count as a duplicate. The old pointer must not be used from here on.
    EXPECT_EQ(MainAnalytics::_instance, &next);
}

TEST_F(MainAnalyticsTest, AddressIsTakenFromSettingsWithoutATrailingSlash) {
    // The paths begin with a slash, so keeping this one would double it in every address below.
    t.settings.Set("web.baseAddress", "https://svc.velquor.test/");
    auto& a = Build("Slash");
    EXPECT_EQ(a.sendQuestURL, "https://svc.velquor.test/call-back/soso.php");
    EXPECT_EQ(a.getQuestURL, "https://svc.velquor.test/call-back/admin.php");
    EXPECT_EQ(a.suggestQuestURL, "https://svc.velquor.test/call-back/userquestions.php");
    EXPECT_EQ(a.getScoresURL, "https://svc.velquor.test/rating/get_scores.php");
    EXPECT_EQ(a.setPlayerDataURL, "https://svc.velquor.test/rating/set_player_rating.php");
    EXPECT_EQ(a.getPlayerDataURL, "https://svc.velquor.test/rating/get_data.php");
}

TEST_F(MainAnalyticsTest, PlainHttpOutsideThisMachineIsSentButWarnedAbout) {
    const std::pair<const char*, bool> cases[] = {
        {"http://svc.velquor.test", true},
        {"http://127.0.0.1.velquor.test", true},
        {"http://127.0.0.1@svc.velquor.test", true},
        {"http://127.0.0.1:8431", false},
        {"http://localhost:8431", false},
        {"http://[::1]:8431", false},
        {"https://svc.velquor.test", false},
    };
    int n = 0;
    for (auto& [address, warned] : cases) {
        SCOPED_TRACE(address);
        t.settings.Set("web.baseAddress", address);
        // Cleared before the client is built, since the warning is logged while it starts and not
        // when a request is sent.
        host::Log::ClearRecent();
        t.http->ClearRecorded();
        auto& a = Build("Plain" + std::to_string(n++));
        EXPECT_EQ(LinesWith("[MainAnalytics] the web service address is not https").size(),
                  warned ? 1u : 0u);
        a.GetPlayerData("g");
        ASSERT_EQ(t.http->Requests().size(), 1u);
        // A warned address is used just as it stands, including a port where there is one.
        EXPECT_EQ(t.http->Requests()[0].url, std::string(address) + "/rating/get_data.php");
    }
}

TEST_F(MainAnalyticsTest, WithoutAUsableAddressNothingIsSent) {
    // Among these are an address without a scheme, one with a scheme other than http or https, and
    // one with a query, where an appended path would end up in the query instead of the path.
    const char* addresses[] = {"", "/", "svc.velquor.test", "ftp://svc.velquor.test",
                               "https://svc.velquor.test/x?y=1"};
    int n = 0;
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        t.settings.Set("web.baseAddress", address);
        host::Log::ClearRecent();
        auto& a = Build("NoAddress" + std::to_string(n++));
        // One line at start tells of the missing address, counted before any call adds its own.
        EXPECT_EQ(LinesWith("[MainAnalytics]").size(), 1u);
        EXPECT_TRUE(a.sendQuestURL.empty());
        EXPECT_TRUE(a.getPlayerDataURL.empty());

        t.http->ClearRecorded();
        // Six calls, one for each kind of request. Each has to log that it was not sent, which
        // gives the six lines counted below.
        a.SendBadQuestion("typo", 1);
        a.SuggestQuestion("Q", "R", "A", "B", "C");
        a.SetPlayerData("g", "n");
        a.GetPlayerData("g");
        a.GetPlayersData(0, 10, "level", "all");
        MainAnalyticsProbe::GetData(a);
        t.RunFrames(3);
        EXPECT_TRUE(t.http->Requests().empty());
        EXPECT_EQ(LinesWith("not sent: no web service address").size(), 6u);
    }
}

TEST_F(MainAnalyticsTest, EventHooksHaveNoObservableEffect) {
    // The hooks may be called freely by the game: they send nothing, log nothing and store
    // nothing, and these copies show the last of that.
    const auto prefsBefore = t.prefs->Values();
    const auto secureBefore = t.securePrefs->Values();
    analytics->QuestLiked(12, true);
    analytics->SendQuestionPassed(5);
    for (const char* clue : {"fifty-fifty", "zal", "call friend", "second chance",
                             "replace question", "freeze timer", "mp eye"})
        analytics->SendUsedClue(clue);
    analytics->SendSeenAllQuestions(15);
    analytics->SendGameModeStart("classic");
    analytics->SendShareFb();
    analytics->SendEnterApp();
    t.RunFrames(3);
    EXPECT_TRUE(t.http->Requests().empty());
    EXPECT_TRUE(LinesWith("[MainAnalytics]").empty());
    EXPECT_EQ(t.prefs->Values(), prefsBefore);
    EXPECT_EQ(t.securePrefs->Values(), secureBefore);
}

TEST(MainAnalyticsParseTest, PlayersJsonRecordsByMemberName) {
    MainAnalytics::PlayersJSON p;
    // Members are found by name, so the unknown "extra" is skipped and members that are missing do
    // no harm. The 500 is a bare number where text is usual.
    ASSERT_TRUE(MainAnalytics::ParsePlayersJSON(
        R"({"getData":[{"id":"1","playerId":"g","nickname":"N","xp":"25","wonMoney":"7",)"
        R"("money":"3","level":"1","dateUpdated":"2026-01-02","extra":true}],)"
        R"("getScores":[{"nickname":"S","wonMoney":500,"level":"4"}]})",
        p));
    ASSERT_EQ(p.getData.size(), 1u);
    const auto& d = p.getData[0];
    EXPECT_EQ(d.id, "1");
    EXPECT_EQ(d.playerId, "g");
    EXPECT_EQ(d.nickname, "N");
    EXPECT_EQ(d.xp, "25");
    EXPECT_EQ(d.wonMoney, "7");
    EXPECT_EQ(d.money, "3");
    EXPECT_EQ(d.level, "1");
    EXPECT_EQ(d.dateUpdated, "2026-01-02");
    ASSERT_EQ(p.getScores.size(), 1u);
    EXPECT_EQ(p.getScores[0].wonMoney, "500");  // a number that slipped through is kept
    EXPECT_EQ(p.getScores[0].level, "4");

    MainAnalytics::PlayersJSON empty;
    // A null list and an absent one both count as empty, and the parse still succeeds.
    ASSERT_TRUE(MainAnalytics::ParsePlayersJSON(R"({"getData":null})", empty));
    EXPECT_TRUE(empty.getData.empty());
    EXPECT_TRUE(empty.getScores.empty());

    // Covers text that is not complete JSON, a top level that is not an object, a list of the
    // wrong type and a list entry that is not an object. All of them are refused.
    for (const char* bad : {"", "[]", "\"x\"", "{", R"({"getData":{}})", R"({"getData":[1]})",
                            R"({"getScores":"Ann"})"}) {
        SCOPED_TRACE(bad);
        MainAnalytics::PlayersJSON kept;
        // One entry is put in beforehand, so a parser that clears or half fills its target before
        // it fails would be noticed.
        kept.getData.push_back({});
        EXPECT_FALSE(MainAnalytics::ParsePlayersJSON(bad, kept));
        EXPECT_EQ(kept.getData.size(), 1u);  // left as it was
    }
}

}  // namespace
