/*
 * Exercises an in-memory push service whose callbacks run from Poll(), not inside the call that
 * asked for them. The tests cover the consent gate, scripted ids and post failures, and the
 * handler for opened notifications. While consent is required and not yet given, a request for ids
 * waits but a post is answered with a failure.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/testing/FakePush.h"

namespace {

TEST(FakePush, ConsentGateHoldsIdsAndRefusesPostsUntilConsent) {
    testing::FakePush push;
    push.SetRequiresUserPrivacyConsent(true);
    push.Init("push-app-EN");
    // A vector and not an optional, so that a second delivery of the ids would show in the size
    // check.
    std::vector<host::PushIds> ids;
    push.IdsAvailable([&](const host::PushIds& i) { ids.push_back(i); });
    std::optional<host::PushPostResult> early;
    push.PostNotification(R"({"contents":{"en":"hi"}})",
                          [&](const host::PushPostResult& r) { early = r; });
    push.Poll();
    EXPECT_TRUE(ids.empty());
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->success);
    EXPECT_FALSE(push.posts[0].accepted);

    // The early post has already had its failure, but the request for ids is still open and is
    // answered by the next Poll() without being made again.
    push.ProvideUserConsent(true);
    EXPECT_TRUE(ids.empty()) << "answered on Poll, not inside the consent call";
    push.Poll();
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids[0].userId, "fake-push-user");
    EXPECT_FALSE(ids[0].pushToken.empty());
    EXPECT_EQ(push.consentCalls, (std::vector<bool>{true}));
    EXPECT_EQ(push.initCalls, (std::vector<std::string>{"push-app-EN"}));
}

TEST(FakePush, ScriptedIdsFailedPostsAndOpenedNotifications) {
    testing::FakePush push;
    push.Init("app");
    push.SetIds("user-5", "");
    // One failure for two posts: posts[0] gets this response and posts[1] succeeds.
    push.FailNextPosts(1, R"({"errors":["All included players are not subscribed"]})");
    std::vector<std::string> seen;
    // at() throws when the key is absent, so a notification opened in this test has to carry a
    // url.
    push.SetNotificationOpenedHandler(
        [&](const host::OpenedNotification& n) { seen.push_back(n.additionalData.at("url")); });

    std::optional<host::PushIds> ids;
    std::vector<host::PushPostResult> posts;
    push.IdsAvailable([&](const host::PushIds& i) { ids = i; });
    push.PostNotification("{}", [&](const host::PushPostResult& r) { posts.push_back(r); });
    push.PostNotification("{}", [&](const host::PushPostResult& r) { posts.push_back(r); });
    push.OpenNotification({"n1", "Come back", {{"url", "https://velquor.app/news"}}, ""});
    EXPECT_TRUE(seen.empty());
    push.Poll();

    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->userId, "user-5");
    EXPECT_TRUE(ids->pushToken.empty()) << "not registered";
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_FALSE(posts[0].success);
    EXPECT_NE(posts[0].response.find("not subscribed"), std::string::npos);
    EXPECT_TRUE(posts[1].success);
    EXPECT_EQ(seen, (std::vector<std::string>{"https://velquor.app/news"}));
}

}  // namespace
