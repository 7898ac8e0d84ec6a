// The game's web service paths on a real velquor-server, on both engines: the answers the
// client reads, refusals that store nothing, the rating upload only with the named player's
// games-service session, rating reads that keep the wallet private, and admin paths closed
// without the admin token.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "WebServiceServer.h"

using test_support::ServerEngines;
using test_support::WebServiceServer;

namespace {

constexpr const char* kAdmin = "web-service-admin-token-1";
using Fields = std::vector<std::pair<std::string, std::string>>;

std::string Encode(const Fields& fields) {
    std::string body;
    for (const auto& [k, v] : fields) {
        if (!body.empty()) body += '&';
        body +=
            httplib::detail::encode_query_param(k) + "=" + httplib::detail::encode_query_param(v);
    }
    return body;
}

Fields Report(const std::string& comment = "Wrong answer", const std::string& id = "1234",
              const std::string& language = "RU") {
    return {
        {"version", "1.2.3.7"}, {"comment", comment}, {"questionId", id}, {"language", language}};
}

Fields Suggestion(const std::string& question = "Which planet is nearest the Sun?") {
    return {{"language", "EN"},        {"question", question},   {"rightAnswer", "Mercury"},
            {"wrongAnswer1", "Venus"}, {"wrongAnswer2", "Mars"}, {"wrongAnswer3", "Earth"},
            {"difficulty", ""}};
}

Fields Rating(const std::string& player, const std::string& nickname, const std::string& won,
              const std::string& level, const std::string& xp = "400") {
    return {{"playerId", player}, {"nickname", nickname}, {"xp", xp},
            {"wonMoney", won},    {"money", "777"},       {"level", level}};
}

class WebService : public ::testing::TestWithParam<std::string> {
 protected:
    void SetUp() override {
        ASSERT_TRUE(server.Process().Running()) << server.Process().ErrorLog();
        client = std::make_unique<httplib::Client>("127.0.0.1", server.Process().Port());
    }

    httplib::Result Post(const std::string& path, const Fields& fields,
                         const std::string& bearer = {}) {
        httplib::Headers headers;
        if (!bearer.empty()) headers.emplace("Authorization", "Bearer " + bearer);
        return client->Post(path.c_str(), headers, Encode(fields),
                            "application/x-www-form-urlencoded; charset=utf-8");
    }
    nlohmann::json PostJson(const std::string& path, const Fields& fields,
                            const std::string& bearer = {}, int status = 200) {
        auto r = Post(path, fields, bearer);
        EXPECT_TRUE(r);
        if (!r) return {};
        EXPECT_EQ(r->status, status) << path << " " << r->body;
        EXPECT_TRUE(r->get_header_value("Content-Type").starts_with("application/json"));
        return nlohmann::json::parse(r->body, nullptr, false);
    }
    nlohmann::json Feedback() {
        auto r = client->Get("/call-back/admin.php",
                             {{"Authorization", std::string("Bearer ") + kAdmin}});
        EXPECT_TRUE(r && r->status == 200);
        return r ? nlohmann::json::parse(r->body) : nlohmann::json();
    }

    WebServiceServer server{
        GetParam(), {"--set", std::string("adminToken=") + kAdmin, "--set", "bodyLimitBytes=4096"}};
    std::unique_ptr<httplib::Client> client;
};

TEST_P(WebService, ReportsAndSuggestionsAreStoredAsSent) {
    EXPECT_EQ(PostJson("/call-back/soso.php", Report("Ответ неверен & 2=3\nсовсем")),
              nlohmann::json({{"stored", true}}));
    EXPECT_EQ(PostJson("/call-back/soso.php", Report("[DEBUG] broken record 7", "0", "EN")),
              nlohmann::json({{"stored", true}}));
    EXPECT_EQ(PostJson("/call-back/userquestions.php", Suggestion()),
              nlohmann::json({{"stored", true}}));
    Fields rated = Suggestion("How many legs has a spider?");
    rated.back().second = "7";
    PostJson("/call-back/userquestions.php", rated);

    // Newest first; two sent within one millisecond may come either way, so each is found
    // by what it says.
    auto f = Feedback();
    auto find = [](const nlohmann::json& list, const char* member, const nlohmann::json& value) {
        for (const auto& item : list)
            if (item[member] == value) return item;
        return nlohmann::json();
    };
    ASSERT_EQ(f["reports"].size(), 2u);
    auto ru = find(f["reports"], "language", "RU");
    EXPECT_EQ(ru["comment"], "Ответ неверен & 2=3\nсовсем");
    EXPECT_EQ(ru["questionId"], 1234);
    EXPECT_EQ(ru["version"], "1.2.3.7");
    EXPECT_EQ(ru["status"], "open");
    EXPECT_EQ(find(f["reports"], "language", "EN")["questionId"], 0);
    ASSERT_EQ(f["suggestions"].size(), 2u);
    auto planet = find(f["suggestions"], "question", "Which planet is nearest the Sun?");
    EXPECT_EQ(planet["rightAnswer"], "Mercury");
    EXPECT_EQ(planet["wrongAnswer3"], "Earth");
    EXPECT_TRUE(planet["difficulty"].is_null());
    EXPECT_EQ(find(f["suggestions"], "question", "How many legs has a spider?")["difficulty"], 7);
}

TEST_P(WebService, MalformedFormsAreRefusedAndStoreNothing) {
    auto without = [](Fields f, const std::string& name) {
        std::erase_if(f, [&](auto& p) { return p.first == name; });
        return f;
    };
    auto with = [](Fields f, const std::string& name, const std::string& value) {
        for (auto& p : f)
            if (p.first == name) p.second = value;
        return f;
    };
    auto twice = [](Fields f, const std::string& name) {
        f.emplace_back(name, "again");
        return f;
    };
    struct Case {
        const char* what;
        const char* path;
        Fields fields;
        const char* says;
    } cases[] = {
        {"no comment", "/call-back/soso.php", without(Report(), "comment"), "\"comment\""},
        {"blank comment", "/call-back/soso.php", Report("   "), "\"comment\" is empty"},
        {"comment twice", "/call-back/soso.php", twice(Report(), "comment"), "more than once"},
        {"comment too long", "/call-back/soso.php", Report(std::string(2001, 'x')), "longer"},
        {"comment not UTF-8", "/call-back/soso.php", Report("bad \xC3\x28 text"), "UTF-8"},
        {"overlong UTF-8 slash", "/call-back/soso.php", Report("a\xC0\xAF"), "UTF-8"},
        {"control character", "/call-back/soso.php", Report("a\x01z"), "control"},
        {"id not a number", "/call-back/soso.php", Report("x", "12a"), "whole number"},
        {"id past 32 bits", "/call-back/soso.php", Report("x", "4294967296"), "between"},
        {"unknown edition", "/call-back/soso.php", Report("x", "1", "XX"), "edition"},
        {"no version", "/call-back/soso.php", without(Report(), "version"), "\"version\""},
        {"empty question", "/call-back/userquestions.php", with(Suggestion(), "question", ""),
         "\"question\" is empty"},
        {"no wrong answer", "/call-back/userquestions.php", without(Suggestion(), "wrongAnswer2"),
         "\"wrongAnswer2\""},
        {"difficulty off the ladder", "/call-back/userquestions.php",
         with(Suggestion(), "difficulty", "16"), "between 1 and 15"},
        {"answer too long", "/call-back/userquestions.php",
         with(Suggestion(), "rightAnswer", std::string(201, 'a')), "longer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = PostJson(c.path, c.fields, {}, 400);
        ASSERT_TRUE(answer.is_object());
        EXPECT_NE(answer["error"].get<std::string>().find(c.says), std::string::npos)
            << answer.dump();
    }
    // A body over the limit, and a form that is not URL-encoded.
    auto big = client->Post("/call-back/soso.php", std::string(8000, 'x'),
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
    EXPECT_TRUE(nlohmann::json::parse(big->body)["error"].is_string());
    auto json = client->Post("/call-back/soso.php", R"({"comment":"x"})", "application/json");
    ASSERT_TRUE(json);
    EXPECT_EQ(json->status, 400);

    auto f = Feedback();
    EXPECT_TRUE(f["reports"].empty()) << f.dump();
    EXPECT_TRUE(f["suggestions"].empty());
}

TEST_P(WebService, RatingUploadTakesOnlyTheNamedPlayersGamesSession) {
    std::string oda = server.Issue("games", "g-oda");
    std::string mio = server.Issue("games", "g-mio");
    std::string backend = server.Issue("backend", "g-oda");

    struct Case {
        const char* what;
        std::string bearer;
        int status;
    } refusals[] = {
        {"no token", "", 401},
        {"an unknown token", std::string(64, 'a'), 401},
        {"another kind of session for the same subject", backend, 401},
        {"another player's session", mio, 403},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        auto answer = PostJson("/rating/set_player_rating.php", Rating("g-oda", "Oda", "5000", "3"),
                               c.bearer, c.status);
        EXPECT_TRUE(answer["error"].is_string());
    }
    EXPECT_EQ(PostJson("/rating/get_data.php", {{"playerId", "g-oda"}}),
              nlohmann::json::parse(R"({"getData": []})"));

    // Malformed uploads are refused even with the right session.
    for (const auto& bad : {Rating("g-oda", "Oda", "-1", "3"), Rating("g-oda", "Oda", "5", "0"),
                            Rating("g-oda", "Oda", "99999999999999999999", "3"),
                            Rating("g-oda", std::string(65, 'n'), "5", "3")}) {
        PostJson("/rating/set_player_rating.php", bad, oda, 400);
    }

    EXPECT_EQ(PostJson("/rating/set_player_rating.php", Rating("g-oda", "Oda", "5000", "3"), oda),
              nlohmann::json({{"stored", true}}));
    server.Process().SetTime(1798243200.0);  // 2026-12-26 00:00 UTC
    EXPECT_EQ(PostJson("/rating/set_player_rating.php",
                       Rating("g-oda", "Ода", "9223372036854775807", "12", "25"), oda),
              nlohmann::json({{"stored", true}}));

    auto data = PostJson("/rating/get_data.php", {{"playerId", "g-oda"}});
    ASSERT_EQ(data["getData"].size(), 1u) << data.dump();
    auto row = data["getData"][0];
    for (auto& [member, value] : row.items()) EXPECT_TRUE(value.is_string()) << member;
    EXPECT_EQ(row["playerId"], "g-oda");
    EXPECT_EQ(row["nickname"], "Ода");
    EXPECT_EQ(row["wonMoney"], "9223372036854775807");
    EXPECT_EQ(row["level"], "12");
    EXPECT_EQ(row["xp"], "25");
    EXPECT_EQ(row["dateUpdated"], "2026-12-26");
    EXPECT_EQ(row["id"].get<std::string>().size(), 16u);
    // The wallet is private; the row id is not the player id.
    EXPECT_FALSE(row.contains("money")) << row.dump();
    EXPECT_NE(row["id"], "g-oda");

    // The session token never reaches a log.
    server.Process().Stop();
    std::string logs = server.Process().AccessLog() + server.Process().ErrorLog();
    EXPECT_EQ(logs.find(oda), std::string::npos);
    EXPECT_EQ(logs.find(mio), std::string::npos);
    EXPECT_NE(logs.find("\"status\":403"), std::string::npos);
}

TEST_P(WebService, ScoreListsRankByTypeWithinTheTimeWindow) {
    const double day = 24 * 3600;
    const double now = 1798243200.0;
    struct Player {
        const char* id;
        const char* won;
        const char* level;
        const char* xp;
        double at;
    } players[] = {
        {"a", "1000", "9", "2025", now - 40 * day},
        {"b", "500000", "4", "400", now - 3 * day},
        {"c", "250", "9", "3000", now - 2 * 3600},
        {"d", "500000", "2", "100", now - 1 * day + 60},
    };
    for (const auto& p : players) {
        server.Process().SetTime(p.at);
        std::string token = server.Issue("games", p.id);
        PostJson("/rating/set_player_rating.php",
                 Rating(p.id, std::string("N") + p.id, p.won, p.level, p.xp), token);
    }
    server.Process().SetTime(now);
    auto names = [&](const std::string& type, const std::string& timestamp,
                     const std::string& start = "0", const std::string& limit = "10") {
        auto answer = PostJson(
            "/rating/get_scores.php",
            {{"type", type}, {"timestamp", timestamp}, {"start", start}, {"limit", limit}});
        std::string out;
        for (const auto& s : answer["getScores"]) {
            EXPECT_TRUE(s["wonMoney"].is_string() && s["level"].is_string());
            EXPECT_EQ(s.size(), 3u) << s.dump();
            out += s["nickname"].get<std::string>() + " ";
        }
        return out;
    };
    // Equal money: the one who reached it first ranks higher.
    EXPECT_EQ(names("wonMoney", "all"), "Nb Nd Na Nc ");
    EXPECT_EQ(names("wonMoney", ""), "Nb Nd Na Nc ");
    EXPECT_EQ(names("level", "all"), "Nc Na Nb Nd ");
    EXPECT_EQ(names("xp", "all"), "Nc Na Nb Nd ");
    EXPECT_EQ(names("wonMoney", "month"), "Nb Nd Nc ");
    EXPECT_EQ(names("wonMoney", "week"), "Nb Nd Nc ");
    EXPECT_EQ(names("wonMoney", "day"), "Nd Nc ");
    EXPECT_EQ(names("wonMoney", std::to_string(static_cast<int64_t>(now - 2 * day))), "Nd Nc ");
    EXPECT_EQ(names("wonMoney", "all", "1", "2"), "Nd Na ");
    EXPECT_EQ(names("wonMoney", "all", "4", "2"), "");

    struct Bad {
        Fields fields;
        const char* says;
    } bad[] = {
        {{{"type", "money"}, {"timestamp", "all"}, {"start", "0"}, {"limit", "5"}}, "\"type\""},
        {{{"type", "level"}, {"timestamp", "yesterday"}, {"start", "0"}, {"limit", "5"}},
         "\"timestamp\""},
        {{{"type", "level"}, {"timestamp", "all"}, {"start", "-1"}, {"limit", "5"}}, "\"start\""},
        {{{"type", "level"}, {"timestamp", "all"}, {"start", "0"}, {"limit", "101"}}, "\"limit\""},
        {{{"type", "level"}, {"timestamp", "all"}, {"start", "0"}}, "\"limit\""},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.says);
        auto answer = PostJson("/rating/get_scores.php", b.fields, {}, 400);
        EXPECT_NE(answer["error"].get<std::string>().find(b.says), std::string::npos);
    }
}

TEST_P(WebService, AdminPathsNeedTheAdminToken) {
    PostJson("/call-back/soso.php", Report());
    struct Case {
        const char* method;
        const char* path;
    } paths[] = {{"GET", "/call-back/admin.php"},
                 {"GET", "/admin/api/reports"},
                 {"GET", "/admin/api/suggestions"},
                 {"POST", "/admin/api/reports/mark"},
                 {"POST", "/admin/api/suggestions/mark"}};
    const std::string mark = R"({"edition":"RU","questionId":1234,"status":"fixed"})";
    for (const auto& p : paths) {
        for (const std::string& token : {std::string(), std::string("wrong-token")}) {
            SCOPED_TRACE(std::string(p.path) + " with '" + token + "'");
            httplib::Headers headers;
            if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
            auto r = std::string(p.method) == "GET"
                         ? client->Get(p.path, headers)
                         : client->Post(p.path, headers, mark, "application/json");
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 401);
            EXPECT_TRUE(nlohmann::json::parse(r->body)["error"].is_string());
        }
    }
    EXPECT_EQ(Feedback()["reports"][0]["status"], "open");

    // A server without an admin token keeps them closed to everyone.
    test_support::ServerProcess closed(GetParam());
    ASSERT_TRUE(closed.Running());
    httplib::Client other("127.0.0.1", closed.Port());
    auto r = other.Get("/call-back/admin.php", {{"Authorization", "Bearer "}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 403);
    // The page itself holds no data and is served to anyone.
    auto page = other.Get("/admin/moderation");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"),
              std::string::npos);
}

TEST_P(WebService, ModerationGroupsAndMarks) {
    for (const auto& f : {Report("one", "5", "RU"), Report("two", "5", "RU"),
                          Report("three", "5", "EN"), Report("four", "6", "RU")})
        PostJson("/call-back/soso.php", f);
    PostJson("/call-back/userquestions.php", Suggestion());
    PostJson("/call-back/userquestions.php", Suggestion());
    PostJson("/call-back/userquestions.php", Suggestion("Another?"));
    httplib::Headers admin{{"Authorization", std::string("Bearer ") + kAdmin}};
    auto get = [&](const std::string& path) {
        auto r = client->Get(path.c_str(), admin);
        EXPECT_TRUE(r && r->status == 200) << path;
        return r ? nlohmann::json::parse(r->body) : nlohmann::json();
    };
    auto mark = [&](const std::string& path, const nlohmann::json& body) {
        auto r = client->Post(path.c_str(), admin, body.dump(), "application/json");
        return r ? r->status : 0;
    };

    auto ru = get("/admin/api/reports?edition=RU");
    ASSERT_EQ(ru["groups"].size(), 2u);
    EXPECT_EQ(ru["groups"][0]["questionId"], 5);
    EXPECT_EQ(ru["groups"][0]["count"], 2);
    // Both comments, oldest first: two sent in one millisecond may list either way.
    std::multiset<std::string> comments;
    for (const auto& c : ru["groups"][0]["comments"]) comments.insert(c["comment"]);
    EXPECT_EQ(comments, (std::multiset<std::string>{"one", "two"}));
    EXPECT_EQ(ru["openByEdition"]["RU"], 3);
    EXPECT_EQ(ru["openByEdition"]["EN"], 1);
    EXPECT_EQ(get("/admin/api/reports")["groups"].size(), 3u);

    EXPECT_EQ(mark("/admin/api/reports/mark",
                   {{"edition", "RU"}, {"questionId", 5}, {"status", "fixed"}}),
              200);
    // Marking again finds nothing open; a status outside the two is refused.
    EXPECT_EQ(mark("/admin/api/reports/mark",
                   {{"edition", "RU"}, {"questionId", 5}, {"status", "fixed"}}),
              404);
    EXPECT_EQ(
        mark("/admin/api/reports/mark", {{"edition", "RU"}, {"questionId", 6}, {"status", "open"}}),
        400);
    EXPECT_EQ(get("/admin/api/reports?edition=EN")["groups"][0]["status"], "open");
    auto fixed = get("/admin/api/reports?status=fixed");
    ASSERT_EQ(fixed["groups"].size(), 1u);
    EXPECT_EQ(fixed["groups"][0]["edition"], "RU");
    EXPECT_EQ(fixed["groups"][0]["count"], 2);

    auto s = get("/admin/api/suggestions?edition=EN");
    ASSERT_EQ(s["groups"].size(), 2u);
    EXPECT_EQ(s["groups"][0]["count"], 2);
    EXPECT_EQ(s["groups"][0]["wrongAnswers"], nlohmann::json({"Venus", "Mars", "Earth"}));
    EXPECT_EQ(mark("/admin/api/suggestions/mark",
                   {{"fingerprint", s["groups"][0]["fingerprint"]}, {"status", "rejected"}}),
              200);
    EXPECT_EQ(get("/admin/api/suggestions")["groups"].size(), 1u);
    EXPECT_EQ(get("/admin/api/suggestions?status=rejected")["groups"][0]["count"], 2);
    EXPECT_EQ(client->Get("/admin/api/reports?edition=XX", admin)->status, 400);
}

TEST_P(WebService, ServerFailuresStayErrors) {
    // A table that is gone makes the store fail: the client must see a 500, not a success.
    server.Db().Acquire()->Script("DROP TABLE webservice_reports");
    std::string token = server.Issue("games", "g-1");
    server.Db().Acquire()->Script("DROP TABLE webservice_ratings");
    auto report = PostJson("/call-back/soso.php", Report(), {}, 500);
    EXPECT_EQ(report["error"], "the server failed");
    PostJson("/rating/set_player_rating.php", Rating("g-1", "N", "1", "1"), token, 500);
    server.Process().Stop();
    EXPECT_NE(server.Process().ErrorLog().find("webservice_reports"), std::string::npos)
        << server.Process().ErrorLog();
}

TEST_P(WebService, PrivacyPolicyIsAPlainPage) {
    auto r = client->Get("/privacy_policy.html");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(r->get_header_value("Content-Type").starts_with("text/html"));
    for (const char* says : {"Question reports", "Suggested questions", "Rating", "Accounts",
                             "Push ids", "90 days", "730 days", "delete", "store page"})
        EXPECT_NE(r->body.find(says), std::string::npos) << says;
    EXPECT_EQ(r->body.find("<script"), std::string::npos);
    EXPECT_EQ(r->body.find("http"), std::string::npos) << "nothing fetched from elsewhere";
}

INSTANTIATE_TEST_SUITE_P(Engines, WebService, ::testing::ValuesIn(ServerEngines()));

}  // namespace
