/*
 * Drives the desktop push service through its public calls, with a scratch folder as its storage
 * and a virtual clock the tests move by hand. Opening a second push object on the same folder and
 * clock plays the part of a restart, so what survives must have come from the files. Answers are
 * collected through callbacks, which are expected to run on Poll and not inside the call that
 * asked. Most tests fetch the user id first, because a body is accepted only when it names this
 * device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ServiceTestSupport.h"
#include "platform/desktop/LocalPush.h"

namespace {

using services_test::LogRecorder;
using services_test::TempFolder;
using std::chrono::hours;

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value; a bad
// literal is reported and the test goes on.
host::TimePoint At(const char* iso) {
    host::TimePoint t;
    EXPECT_TRUE(host::ParseIso8601(iso, t));
    return t;
}

class LocalPushTest : public ::testing::Test {
 protected:
    // The fixed start lets tests use literal dates: 2026-12-23T10:00:00Z is exactly one day ahead
    // and so still pending.
    LocalPushTest() : clock(At("2026-12-22T10:00:00Z")) {}

    std::unique_ptr<desktop::LocalPush> Open() {
        auto push = std::make_unique<desktop::LocalPush>(folder.Path(), clock);
        // Consent is made a requirement before Init, so Init already runs under it and the grant
        // below is what lets requests through.
        push->SetRequiresUserPrivacyConsent(true);
        push->Init("push-app-EN");
        push->ProvideUserConsent(true);
        return push;
    }

    host::PushIds Ids(desktop::LocalPush& push) {
        std::optional<host::PushIds> ids;
        // The callback writes to a local by reference, so it has to run in the Poll below, before
        // this function returns.
        push.IdsAvailable([&](const host::PushIds& i) { ids = i; });
        push.Poll();
        EXPECT_TRUE(ids);
        // A missing answer becomes a recorded failure and empty ids, not a read of an empty
        // optional.
        return ids.value_or(host::PushIds{});
    }

    host::PushPostResult Post(desktop::LocalPush& push, const nlohmann::json& body) {
        std::optional<host::PushPostResult> result;
        push.PostNotification(body.dump(), [&](const host::PushPostResult& r) { result = r; });
        EXPECT_FALSE(result) << "never inside the call";
        // This Poll also delivers what is due, so a body whose time is already reached is logged
        // before Post returns.
        push.Poll();
        EXPECT_TRUE(result);
        return result.value_or(host::PushPostResult{});
    }

    nlohmann::json Body(const std::string& userId, const std::string& text, host::TimePoint at) {
        // The double braces make an object, {"en": text}, while the single braces round the user
        // id make an array of one string.
        return {{"contents", {{"en", text}}},
                {"include_player_ids", {userId}},
                {"send_after", host::FormatSendAfter(at)}};
    }

    TempFolder folder;
    host::VirtualClock clock;
};

// Covers the two ways a call is treated before consent: the id request is held back, the post is
// answered with an error. A second Poll shows that the request is not merely one turn late.
TEST_F(LocalPushTest, NothingHappensBeforeConsent) {
    desktop::LocalPush push(folder.Path(), clock);
    push.SetRequiresUserPrivacyConsent(true);
    push.Init("push-app-EN");
    std::vector<host::PushIds> ids;
    push.IdsAvailable([&](const host::PushIds& i) { ids.push_back(i); });
    std::optional<host::PushPostResult> post;
    push.PostNotification(R"({"contents":{"en":"x"},"include_player_ids":["a"]})",
                          [&](const host::PushPostResult& r) { post = r; });
    push.Poll();
    push.Poll();
    EXPECT_TRUE(ids.empty()) << "the id request waits for the consent";
    ASSERT_TRUE(post);
    EXPECT_FALSE(post->success);
    EXPECT_EQ(post->error, "waiting for the user's privacy consent");
    EXPECT_TRUE(folder.Names().empty()) << "not even an id is written before consent";

    // The request made earlier is still queued, so it is answered without asking again, but only
    // on the next Poll.
    push.ProvideUserConsent(true);
    EXPECT_TRUE(ids.empty());
    push.Poll();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_FALSE(ids[0].userId.empty());
    EXPECT_FALSE(ids[0].pushToken.empty());
}

TEST_F(LocalPushTest, TheUserIdIsStableAndWithoutAnAppIdTheDeviceIsNotRegistered) {
    // The temporary push is destroyed at the end of this statement, so the next one has to find
    // the id in the folder.
    std::string first = Ids(*Open()).userId;
    EXPECT_EQ(Ids(*Open()).userId, first);

    desktop::LocalPush unregistered(folder.Path(), clock);
    unregistered.Init("");
    host::PushIds ids = Ids(unregistered);
    EXPECT_EQ(ids.userId, first);
    EXPECT_TRUE(ids.pushToken.empty());
    // The body names the right user and is due now, which leaves the empty app id as the reason
    // for the refusal.
    EXPECT_FALSE(Post(unregistered, Body(first, "hi", clock.UtcNow())).success);
}

TEST_F(LocalPushTest, ANotificationIsDeliveredOnceWhenDueAndOpensWithItsData) {
    LogRecorder log;
    auto push = Open();
    std::string user = Ids(*push).userId;
    std::vector<host::OpenedNotification> opened;
    push->SetNotificationOpenedHandler(
        [&](const host::OpenedNotification& n) { opened.push_back(n); });

    nlohmann::json body = Body(user, "Your daily challenge is waiting", clock.UtcNow() + hours(24));
    body["data"] = {{"url", "https://velquor.app/daily"}, {"day", 7}};
    host::PushPostResult posted = Post(*push, body);
    ASSERT_TRUE(posted.success) << posted.error;
    std::string id = nlohmann::json::parse(posted.response).at("id");

    // Posted at 10:00 on the 22nd for 10:00 on the 23rd, so this stops at 09:00, an hour short.
    // The next shift lands exactly on the due time, which must already count as due.
    clock.ShiftWallClock(hours(23));
    push->Poll();
    EXPECT_EQ(log.Count("[Push] notification: "), 0);
    EXPECT_FALSE(push->Open(id)) << "not delivered yet";

    clock.ShiftWallClock(hours(1));
    push->Poll();
    push->Poll();
    EXPECT_EQ(log.Count("[Push] notification: Your daily challenge is waiting"), 1);
    // The first push is still alive here, so the delivered state must have been saved during its
    // Poll and not by its destructor.
    auto reopened = std::make_unique<desktop::LocalPush>(folder.Path(), clock);
    reopened->Init("push-app-EN");
    reopened->Poll();
    EXPECT_EQ(log.Count("[Push] notification: "), 1) << "delivered once, also across starts";

    EXPECT_TRUE(push->Open(id));
    EXPECT_TRUE(opened.empty()) << "the handler runs on Poll";
    push->Poll();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].notificationId, id);
    EXPECT_EQ(opened[0].body, "Your daily challenge is waiting");
    EXPECT_EQ(opened[0].additionalData.at("url"), "https://velquor.app/daily");
    // The number 7 was posted, but additional data is handed to the handler as text.
    EXPECT_EQ(opened[0].additionalData.at("day"), "7");
    EXPECT_FALSE(push->Open(id)) << "an opened notification leaves the tray";
}

TEST_F(LocalPushTest, ScheduledNotificationsSurviveARestartAndClearingOnlyEmptiesTheTray) {
    // The inner scope destroys the first push before the clock moves, so both entries must be read
    // back from the folder.
    std::string user;
    {
        auto push = Open();
        user = Ids(*push).userId;
        ASSERT_TRUE(Post(*push, Body(user, "one day", clock.UtcNow() + hours(24))).success);
        ASSERT_TRUE(Post(*push, Body(user, "seven days", clock.UtcNow() + hours(24 * 7))).success);
    }
    // 30 hours is past the first due time (24) and well short of the second (168), so one Poll
    // delivers just one of the two.
    clock.ShiftWallClock(hours(30));
    auto push = Open();
    ASSERT_EQ(push->Notifications().size(), 2u);
    push->Poll();
    EXPECT_TRUE(push->Notifications()[0].delivered);
    EXPECT_FALSE(push->Notifications()[1].delivered);

    push->ClearNotifications();
    ASSERT_EQ(push->Notifications().size(), 1u);
    EXPECT_EQ(desktop::LocalPush::TextOf(push->Notifications()[0]), "seven days");
    // Read while the push is still open, which shows that clearing writes the file at once.
    auto stored =
        nlohmann::json::parse(services_test::ReadFile(folder / "push-notifications.json"));
    EXPECT_EQ(stored["notifications"].size(), 1u);
    // No temporary file may be left behind by the saves.
    for (const auto& name : folder.Names()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// A stored time that cannot be a time (an offset of millions of hours, 30 February) is one bad
// entry: it is logged and skipped, and the rest of the file still loads.
TEST_F(LocalPushTest, AStoredNotificationWithAnImpossibleTimeIsSkipped) {
    for (const char* bad : {"2026-12-23T10:00:00+99999999:00", "2026-12-23T10:00:00-2147483648:00",
                            "2026-02-30T10:00:00.000Z", "99999-12-23T10:00:00Z"}) {
        SCOPED_TRACE(bad);
        nlohmann::json stored = {
            {"nextId", 3},
            {"notifications",
             {{{"id", "bad"}, {"sendAfter", bad}, {"contents", {{"en", "never"}}}},
              {{"id", "good"},
               {"sendAfter", "2026-12-23T10:00:00.000Z"},
               {"contents", {{"en", "tomorrow"}}}}}}};
        // Has to be written before Open, since the entries are expected to be loaded before any
        // Poll. Each round overwrites the file of the last.
        services_test::WriteFile(folder / "push-notifications.json", stored.dump());
        // Must exist before Open to catch the message logged while loading; a new recorder each
        // round starts the count from zero.
        LogRecorder log;
        auto push = Open();
        ASSERT_EQ(push->Notifications().size(), 1u);
        EXPECT_EQ(push->Notifications()[0].id, "good");
        EXPECT_EQ(push->Notifications()[0].sendAfter, At("2026-12-23T10:00:00Z"));
        EXPECT_EQ(log.Count("ignoring a stored notification without id or time"), 1);
    }
}

TEST_F(LocalPushTest, BodiesThatCannotBeDeliveredAreRefusedAndNothingIsKept) {
    auto push = Open();
    std::string user = Ids(*push).userId;
    // A valid time, so that the last case can fail only on its data.
    std::string later = host::FormatSendAfter(clock.UtcNow() + hours(1));
    struct Case {
        std::string body;
        std::string error;
    };
    // The second text is a fragment to look for in the error, enough to tell which check refused
    // the body.
    const Case cases[] = {
        {"not json", "not a JSON object"},
        {"[1]", "not a JSON object"},
        {R"({"include_player_ids":[")" + user + R"("]})", "contents"},
        {R"({"contents":{"en":5},"include_player_ids":[")" + user + R"("]})", "contents of en"},
        {R"({"contents":{"en":"x"}})", "include_player_ids"},
        {R"({"contents":{"en":"x"},"include_player_ids":["someone-else"]})", "this device"},
        {R"({"contents":{"en":"x"},"include_player_ids":[")" + user +
             R"("],"send_after":"next week"})",
         "send_after"},
        {R"({"contents":{"en":"x"},"include_player_ids":[")" + user + R"("],"send_after":")" +
             later + R"(","data":"url"})",
         "data"},
    };
    for (const Case& c : cases) {
        std::optional<host::PushPostResult> result;
        // Posts directly because Post takes parsed JSON, and some of these bodies are not JSON at
        // all.
        push->PostNotification(c.body, [&](const host::PushPostResult& r) { result = r; });
        push->Poll();
        ASSERT_TRUE(result) << c.body;
        EXPECT_FALSE(result->success) << c.body;
        EXPECT_NE(result->error.find(c.error), std::string::npos)
            << c.body << ": " << result->error;
        // A refusal also carries a JSON response, with an "errors" entry.
        EXPECT_TRUE(nlohmann::json::parse(result->response).contains("errors"));
    }
    EXPECT_TRUE(push->Notifications().empty());
}

TEST_F(LocalPushTest, ShowsTheEnglishTextOrElseTheFirstLanguage) {
    auto push = Open();
    std::string user = Ids(*push).userId;
    // Due now, so the Poll inside Post already delivers it and the log can be checked without
    // another one.
    nlohmann::json both = Body(user, "Come back", clock.UtcNow());
    both["contents"]["ru"] = "Возвращайтесь";
    nlohmann::json russian = both;
    russian["contents"].erase("en");
    LogRecorder log;
    ASSERT_TRUE(Post(*push, both).success);
    ASSERT_TRUE(Post(*push, russian).success);
    EXPECT_TRUE(log.Has("[Push] notification: Come back"));
    EXPECT_TRUE(log.Has("[Push] notification: Возвращайтесь"));
}

}  // namespace
