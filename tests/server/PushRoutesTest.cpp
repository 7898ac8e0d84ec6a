// The push service on a real server process, on each engine: registration, notifications
// stored exactly as posted and delivered at their time by the server's clock, refused senders,
// targets and bodies (nothing stored), and the inbox acknowledged by its own device only.

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/ServerProcess.h"

using nlohmann::json;
using test_support::ServerEngines;
using test_support::ServerProcess;

namespace {

// 22 December 2026 10:00:00 UTC.
constexpr double kStart = 1797933600;

struct Device {
    std::string userId;
    std::string pushToken;
    std::string session;
};

class PushRoutes : public ::testing::TestWithParam<std::string> {
 protected:
    PushRoutes() : server(GetParam()), client("127.0.0.1", server.Port()) {
        server.SetTime(kStart);
    }

    httplib::Result Call(const std::string& path, const std::string& body,
                         const std::string& session = {}) {
        httplib::Headers headers;
        if (!session.empty()) headers.emplace("Authorization", "Bearer " + session);
        return client.Post(path, headers, body, "application/json; charset=utf-8");
    }
    json Ok(const std::string& path, const json& body, const std::string& session = {}) {
        auto r = Call(path, body.dump(), session);
        EXPECT_TRUE(r);
        if (!r) return json();
        EXPECT_EQ(r->status, 200) << path << ": " << r->body;
        return json::parse(r->body, nullptr, false);
    }
    Device Register(const std::string& appId = "velquor-push-en") {
        json a = Ok("/push/register", {{"appId", appId}});
        return {a.value("userId", ""), a.value("pushToken", ""), a.value("sessionToken", "")};
    }
    json Inbox(const Device& d) { return Ok("/push/inbox", json::object(), d.session); }
    static json Body(const std::string& userId, const std::string& text,
                     const std::string& sendAfter) {
        return {{"contents", {{"en", text}}},
                {"include_player_ids", json::array({userId})},
                {"send_after", sendAfter}};
    }

    ServerProcess server;
    httplib::Client client;
};

TEST_P(PushRoutes, ABodyIsStoredExactlyAndDeliveredOnceItsTimeHasCome) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    Device d = Register();
    ASSERT_EQ(d.userId.size(), 32u);
    ASSERT_EQ(d.pushToken.size(), 64u);
    ASSERT_FALSE(d.session.empty());

    // As the game writes it: one day and seven days ahead, with additional data on the first.
    const std::string day =
        R"({"contents":{"en":"Новый вызов дня ждёт тебя!"},"data":{"url":"https://example.org/x"},)"
        R"("include_player_ids":[")" +
        d.userId + R"("],"send_after":"Wednesday, 23 December 2026 10:00:00"})";
    auto posted = Call("/push/notifications", day, d.session);
    ASSERT_TRUE(posted);
    ASSERT_EQ(posted->status, 200) << posted->body;
    json answer = json::parse(posted->body);
    EXPECT_EQ(answer["recipients"], 1);
    EXPECT_EQ(answer["sendAfter"], "2026-12-23T10:00:00.000Z");
    Ok("/push/notifications", Body(d.userId, "seven days", "Tuesday, 29 December 2026 10:00:00"),
       d.session);

    EXPECT_TRUE(Inbox(d)["notifications"].empty());
    server.SetTime(kStart + 86400 - 1);
    EXPECT_TRUE(Inbox(d)["notifications"].empty()) << "one second early";
    server.SetTime(kStart + 86400);
    json due = Inbox(d)["notifications"];
    ASSERT_EQ(due.size(), 1u) << due;
    EXPECT_EQ(due[0]["body"], json::parse(day));
    EXPECT_EQ(due[0]["sendAfter"], "2026-12-23T10:00:00.000Z");
    EXPECT_EQ(Inbox(d)["notifications"].size(), 1u) << "kept until acknowledged";

    json ack = Ok("/push/inbox/ack", {{"ids", {due[0]["id"]}}}, d.session);
    EXPECT_EQ(ack["acknowledged"], 1);
    EXPECT_EQ(Ok("/push/inbox/ack", {{"ids", {due[0]["id"]}}}, d.session)["acknowledged"], 0);
    EXPECT_TRUE(Inbox(d)["notifications"].empty());

    server.SetTime(kStart + 7 * 86400);
    due = Inbox(d)["notifications"];
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0]["body"]["contents"]["en"], "seven days");
}

TEST_P(PushRoutes, ADeviceRegistersAgainAsItselfAndOnlyWithItsOwnToken) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    Device d = Register();
    Ok("/push/notifications", Body(d.userId, "waiting", "2026-12-22T10:00:00Z"), d.session);

    json again =
        Ok("/push/register",
           {{"appId", "velquor-push-en"}, {"userId", d.userId}, {"pushToken", d.pushToken}});
    EXPECT_EQ(again["userId"], d.userId);
    EXPECT_EQ(again["newlyRegistered"], false);
    Device renewed{d.userId, d.pushToken, again["sessionToken"]};
    EXPECT_EQ(Inbox(renewed)["notifications"].size(), 1u);

    struct Case {
        const char* what;
        json body;
        int status;
    } cases[] = {
        {"a wrong push token",
         {{"appId", "velquor-push-en"}, {"userId", d.userId}, {"pushToken", std::string(64, 'a')}},
         401},
        {"another application's id",
         {{"appId", "velquor-push-ru"}, {"userId", d.userId}, {"pushToken", d.pushToken}},
         401},
        {"an unknown user id",
         {{"appId", "velquor-push-en"}, {"userId", "nobody"}, {"pushToken", d.pushToken}},
         401},
        {"a user id without its token", {{"appId", "velquor-push-en"}, {"userId", d.userId}}, 400},
        {"no application id", json::object(), 400},
        {"an empty application id", {{"appId", ""}}, 400},
        {"an application id over 128 bytes", {{"appId", std::string(129, 'x')}}, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = Call("/push/register", c.body.dump());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
        EXPECT_TRUE(json::parse(r->body, nullptr, false)["error"].is_string());
    }
}

TEST_P(PushRoutes, RefusedSendersTargetsAndBodiesStoreNothing) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    Device me = Register();
    Device other = Register();
    const std::string when = "Tuesday, 22 December 2026 10:00:00";
    json good = Body(me.userId, "hello", when);

    auto with = [&](const char* member, json value) {
        json b = good;
        b[member] = std::move(value);
        return b.dump();
    };
    auto without = [&](const char* member) {
        json b = good;
        b.erase(member);
        return b.dump();
    };
    struct Case {
        const char* what;
        std::string body;
        std::string session;
        int status;
    } cases[] = {
        {"no session", good.dump(), "", 401},
        {"an unknown session", good.dump(), std::string(64, 'f'), 401},
        {"the other device's push user id", Body(other.userId, "hi", when).dump(), me.session, 403},
        {"this device and another", with("include_player_ids", {me.userId, other.userId}),
         me.session, 403},
        {"no recipients", with("include_player_ids", json::array()), me.session, 400},
        {"a recipient that is no text", with("include_player_ids", {7}), me.session, 400},
        {"no contents", without("contents"), me.session, 400},
        {"empty contents", with("contents", json::object()), me.session, 400},
        {"contents that are no text", with("contents", {{"en", 3}}), me.session, 400},
        {"an empty text", with("contents", {{"en", ""}}), me.session, 400},
        {"a text over 1024 bytes", with("contents", {{"en", std::string(1025, 'x')}}), me.session,
         400},
        {"a send_after that is no date", with("send_after", "tomorrow"), me.session, 400},
        {"an impossible date", with("send_after", "Monday, 30 February 2026 10:00:00"), me.session,
         400},
        {"a send_after that is a number", with("send_after", 1798538400), me.session, 400},
        {"data that is no object", with("data", "https://example.org"), me.session, 400},
        {"nested data", with("data", {{"url", {{"a", 1}}}}), me.session, 400},
        {"an unknown member", with("headings", {{"en", "x"}}), me.session, 400},
        {"a body that is not JSON", "{\"contents\":", me.session, 400},
        {"a body over 8192 bytes",
         with("data", {{"a", std::string(1000, 'x')},
                       {"b", std::string(1000, 'x')},
                       {"c", std::string(1000, 'x')},
                       {"d", std::string(1000, 'x')},
                       {"e", std::string(1000, 'x')},
                       {"f", std::string(1000, 'x')},
                       {"g", std::string(1000, 'x')},
                       {"h", std::string(1000, 'x')},
                       {"i", std::string(1000, 'x')}}),
         me.session, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = Call("/push/notifications", c.body, c.session);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
        EXPECT_TRUE(json::parse(r->body, nullptr, false)["error"].is_string()) << r->body;
    }
    server.SetTime(kStart + 20 * 86400);
    EXPECT_TRUE(Inbox(me)["notifications"].empty());
    EXPECT_TRUE(Inbox(other)["notifications"].empty());

    // Each device posts to itself alone and sees only its own.
    Ok("/push/notifications", Body(other.userId, "theirs", when), other.session);
    EXPECT_TRUE(Inbox(me)["notifications"].empty());
    json theirs = Inbox(other)["notifications"];
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(Ok("/push/inbox/ack", {{"ids", {theirs[0]["id"]}}}, me.session)["acknowledged"], 0);
    EXPECT_EQ(Inbox(other)["notifications"].size(), 1u);
    auto noSession = Call("/push/inbox", "{}");
    ASSERT_TRUE(noSession);
    EXPECT_EQ(noSession->status, 401);

    server.Stop();
    std::string logs = server.AccessLog() + server.ErrorLog();
    for (const std::string& secret : {me.session, me.pushToken, other.session})
        EXPECT_EQ(logs.find(secret), std::string::npos) << "a secret in the logs";
}

TEST_P(PushRoutes, TheTimesTheGameWritesAreReadAsItReadsThem) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    Device d = Register();
    struct Case {
        const char* text;
        const char* iso;
    } cases[] = {
        {"Wednesday, 23 December 2026 07:00:00", "2026-12-23T07:00:00.000Z"},
        {"23 Dec 2026 07:00", "2026-12-23T07:00:00.000Z"},
        {"wed, 23rd december 2026 7:00:00 pm", "2026-12-23T19:00:00.000Z"},
        {"Wednesday, 23 December 2026 09:00:00 GMT+0200", "2026-12-23T07:00:00.000Z"},
        {"Wednesday, 23 December 2026 07:00:00 UTC", "2026-12-23T07:00:00.000Z"},
        {"2026-12-23T09:00:00+02:00", "2026-12-23T07:00:00.000Z"},
        {"2026-12-23 07:00:00", "2026-12-23T07:00:00.000Z"},
        {"Thursday, 29 February 2028 00:00:00", "2028-02-29T00:00:00.000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Ok("/push/notifications", Body(d.userId, "t", c.text), d.session)["sendAfter"],
                  c.iso);
    }
    for (const char* refused :
         {"29 February 2027 00:00:00", "23 December 2026", "25:00:00",
          "23 December 2026 13:00:00 pm", "31 December 9999 23:00:00 -0200"}) {
        SCOPED_TRACE(refused);
        auto r = Call("/push/notifications", Body(d.userId, "t", refused).dump(), d.session);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << r->body;
    }
}

TEST_P(PushRoutes, ADeviceKeepsAtMostSixtyFourWaiting) {
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    Device d = Register();
    for (int i = 0; i < 64; ++i)
        Ok("/push/notifications", Body(d.userId, "n" + std::to_string(i), "2027-01-01T00:00:00Z"),
           d.session);
    auto full = Call("/push/notifications",
                     Body(d.userId, "one more", "2027-01-01T00:00:00Z").dump(), d.session);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->status, 429) << full->body;

    server.SetTime(kStart + 10 * 86400);
    json first = Inbox(d)["notifications"];
    ASSERT_EQ(first.size(), 50u) << "the inbox hands out fifty at a time";
    json ids = json::array();
    for (auto& n : first) ids.push_back(n["id"]);
    EXPECT_EQ(Ok("/push/inbox/ack", {{"ids", ids}}, d.session)["acknowledged"], 50);
    EXPECT_EQ(Inbox(d)["notifications"].size(), 14u);
    Ok("/push/notifications", Body(d.userId, "room again", "2027-01-01T00:00:00Z"), d.session);
}

INSTANTIATE_TEST_SUITE_P(Engines, PushRoutes, ::testing::ValuesIn(ServerEngines()));

}  // namespace
