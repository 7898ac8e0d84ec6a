// The push manager on the virtual clock and the recording push service: the start-up, the
// new-user reminders once per install, the dated reminders once per local day (the remembered
// day even past midnight), the exact post bodies (the text under "en" in every edition), the
// status lines, and opening a notification.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "host/clock.h"
#include "host/push.h"
#include "host/scene.h"
#include "localisation/Localisation.h"
#include "platform/testing/FakeApp.h"
#include "platform/testing/FakePush.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/TestHost.h"
#include "progression/PrizeScene.h"
#include "progression/PushInit.h"
#include "support/GameWiring.h"

namespace {

using nlohmann::json;
using prize_test::At;
using namespace std::chrono_literals;

// Checks when PushInit posts a reminder, what it sends and what it remembers, against a push
// service that records its calls. PushScene prepares settings, preferences, ids and one dictionary
// before the scene is built, then sets the clock. A test gives consent or asks for a reminder,
// steps frames until the posts are recorded, and compares a parsed body with one that Expected
// builds from the same dictionary and clock. Keys in the preferences show which reminders have
// been used up. PushInit::_instance and extraMessage are static, so they are not tied to one
// scene.
constexpr const char* kEditions[] = {"EN", "BR", "CO", "DE", "ES", "FR", "GB",  "GR",  "HU",
                                     "IT", "NL", "PL", "PR", "RO", "RU", "TRI", "VIE", "CZ"};

// Reads the text from the shipped dictionary rather than repeating it in the tests. A missing key
// makes at throw, which fails the test.
std::string Dictionary(const std::string& code, const char* key) {
    return json::parse(game_wiring::ReadDataFile("Localisation/Dictionary" + code + ".json"))
        .at(key)
        .get<std::string>();
}

struct PushScene {
    // `utc` is the moment the test starts at; the local zone is UTC+2.
    explicit PushScene(const std::string& edition = "EN", const char* utc = "2026-12-22T08:00:00Z",
                       bool withLanguage = true) {
        // Each edition gets an id of its own, such as push-VIE for VIE, so GetPushId reveals which
        // edition was chosen.
        for (const char* code : kEditions)
            t.settings.Set(std::string("push.appId.") + code, std::string("push-") + code);
        // Dictionary, language and ids are in place before NewScene, so the components find them
        // when they start. Only this one edition's dictionary is loaded.
        t.resources->AddText(
            "Localisation/Dictionary" + edition + ".json",
            game_wiring::ReadDataFile("Localisation/Dictionary" + edition + ".json"));
        if (withLanguage) t.prefs->SetString("language", edition);
        t.push->SetIds("user-1", "token-1");
        t.clock.SetOffsetMinutes(120);
        t.NewScene("Game", [this](host::Scene& s) {
            s.Add<Localisation>("Localisation");
            push = &s.Add<PushInit>("PushInit");
        });
        // The frame lets the components start. The clock is set after it, so a test begins exactly
        // at utc rather than a frame later.
        t.RunFrames(1);
        t.clock.SetUtc(At(utc));
    }

    // Frames one at a time until `count` posts were made; the UTC moment of the last one.
    host::TimePoint FramesUntilPosts(size_t count, int limit = 600) {
        // The limit ends the loop when a post never comes, and the caller's own count then fails.
        // Single frames keep the returned time that of the last post, which the expected
        // send_after relies on. The count is the total since the scene began, not the number of
        // new posts.
        for (int i = 0; i < limit && t.push->posts.size() < count; ++i) t.RunFrames(1);
        return t.clock.UtcNow();
    }
    // In nlohmann's brace notation a list of pairs that start with a string becomes an object,
    // while the list holding only user-1 becomes an array. Comparing parsed JSON ignores the order
    // of the keys.
    static json Expected(const std::string& text, host::TimePoint sendAfter) {
        return {{"contents", {{"en", text}}},
                {"include_player_ids", {"user-1"}},
                {"send_after", host::FormatSendAfter(sendAfter)}};
    }
    json PostBody(size_t i) const { return json::parse(t.push->posts.at(i).body); }

    testing::TestHost t;
    PushInit* push = nullptr;
};

TEST(PushInit, StartsTheServiceWithTheEditionsApplicationAndHoldsItBackUntilConsent) {
    struct Case {
        const char* stored;  // nullptr: no "language" preference
        const char* appId;
    } cases[] = {{"EN", "push-EN"}, {"VIE", "push-VIE"}, {"TRI", "push-TRI"},
                 {"XX", ""},        {"vie", ""},         {nullptr, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no language");
        PushScene s("EN", "2026-12-22T08:00:00Z", c.stored != nullptr);
        // The scene has already started with EN stored, so the expected ids show that GetPushId
        // goes by the preference as it stands at the call. An unlisted code, a lower-case one and
        // a missing one each give an empty id.
        if (c.stored) s.t.prefs->SetString("language", c.stored);
        EXPECT_EQ(s.push->GetPushId(), c.appId);
    }

    PushScene s("VIE");
    EXPECT_EQ(PushInit::_instance, s.push);
    // Comparing the whole list checks the number of calls as well as their values.
    EXPECT_EQ(s.t.push->requiresConsentCalls, std::vector<bool>{true});
    EXPECT_EQ(s.t.push->initCalls, std::vector<std::string>{"push-VIE"});
    EXPECT_TRUE(s.t.push->HasOpenedHandler());
    EXPECT_EQ(s.t.push->locationSharedCalls, std::vector<bool>{false});
    ASSERT_EQ(s.t.push->inFocusDisplayCalls.size(), 1u);
    EXPECT_EQ(s.t.push->inFocusDisplayCalls[0], host::InFocusDisplay::Notification);
    EXPECT_TRUE(s.t.push->consentCalls.empty());

    // One for the run: a second one goes, and the first survives the next scene.
    s.t.CurrentScene()->Add<PushInit>("PushInit");
    // The second component needs a frame to start and give way to the first.
    s.t.RunFrames(1);
    EXPECT_EQ(PushInit::_instance, s.push);
    s.t.NewScene("Other", [](host::Scene&) {});
    s.t.RunFrames(1);
    EXPECT_EQ(PushInit::_instance, s.push);
    EXPECT_EQ(s.t.push->initCalls.size(), 1u);
}

TEST(PushInit, ANewInstallThatConsentsGetsTwoRemindersOneAndSevenDaysAheadAndNoMoreLater) {
    PushScene s;
    const std::string text = Dictionary("EN", "dailyChallengePush");
    s.push->ReceivedUserConsent();
    EXPECT_EQ(s.t.push->consentCalls, std::vector<bool>{true});
    // Stops just short of the three-second wait: neither the ids nor the key may have been touched
    // yet.
    s.t.Advance(2.9);
    EXPECT_EQ(s.t.push->idsRequests, 0) << "three seconds after consent";
    EXPECT_FALSE(s.t.prefs->HasKey("tavrinnew"));
    const host::TimePoint at = s.FramesUntilPosts(2);
    EXPECT_EQ(s.t.prefs->GetInt("tavrinnew"), 1);
    ASSERT_EQ(s.t.push->posts.size(), 2u);
    // Both dates are counted from the same moment, 24 and 168 hours after it, so the two posts
    // have to fall within the same second.
    EXPECT_EQ(s.PostBody(0), PushScene::Expected(text, at + 24h));
    EXPECT_EQ(s.PostBody(1), PushScene::Expected(text, at + 7 * 24h));
    EXPECT_EQ(s.t.push->posts[0].body.find("\n"), std::string::npos);

    // Every later start reports consent again; the new-user step does nothing.
    s.push->ReceivedUserConsent();
    s.t.Advance(10);
    // One request for each of the two reminders; the second consent adds none.
    EXPECT_EQ(s.t.push->idsRequests, 2);
    EXPECT_EQ(s.t.push->posts.size(), 2u);
}

TEST(PushInit, WithoutAPushTokenNothingIsPostedAndTheNewUserStepIsNotTriedAgain) {
    PushScene s;
    s.t.push->SetIds("user-1", "");
    s.push->ReceivedUserConsent();
    s.t.Advance(4);
    EXPECT_EQ(s.t.push->idsRequests, 2);
    EXPECT_TRUE(s.t.push->posts.empty());
    EXPECT_EQ(PushInit::extraMessage, PushInit::kNotRegistered);
    EXPECT_EQ(s.t.prefs->GetInt("tavrinnew"), 1) << "written before any answer";

    // A token now changes nothing, since the key written above already marks the step as done.
    s.t.push->SetIds("user-1", "token-1");
    s.push->ReceivedUserConsent();
    s.t.Advance(4);
    EXPECT_TRUE(s.t.push->posts.empty());

    // A dated reminder without a token leaves its day open and is posted once a token comes.
    s.t.push->SetIds("user-1", "");
    s.push->SetBonusReminder();
    s.t.Advance(1);
    EXPECT_EQ(PushInit::extraMessage, PushInit::kNotRegistered);
    // The day key waits for an answer with a token, so an unregistered device does not use up the
    // day.
    EXPECT_FALSE(s.t.prefs->HasKey("22/12/2026bonusPush"));
    s.t.push->SetIds("user-1", "token-1");
    s.push->SetBonusReminder();
    s.FramesUntilPosts(1);
    EXPECT_EQ(s.t.push->posts.size(), 1u);
    EXPECT_TRUE(s.t.prefs->HasKey("22/12/2026bonusPush"));
}

TEST(PushInit, EachDatedReminderIsPostedOncePerLocalDayWithItsTextAndDelay) {
    struct Case {
        void (PushInit::*call)();
        const char* suffix;
        int days;
        const char* dictionaryKey;  // nullptr: the fixed text
    } cases[] = {
        {&PushInit::SetBonusReminder, "bonusPush", 1, "dailyPush"},
        {&PushInit::SetDailyChallengeReminder, "dailyPush", 1, "dailyChallengePush"},
        {&PushInit::SetSeventhDayReminder, "7dayPush", 7, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix);
        // 22 December, 23:00 local.
        PushScene s("EN", "2026-12-22T21:00:00Z");
        const std::string text = c.dictionaryKey ? Dictionary("EN", c.dictionaryKey)
                                                 : std::string(PushInit::kSeventhDayText);
        // Consent releases the ids. Setting the key within the three-second wait keeps the
        // new-user step from adding its own two posts to the count.
        s.push->ReceivedUserConsent();
        s.t.prefs->SetInt("tavrinnew", 1);
        (s.push->*c.call)();
        const host::TimePoint at = s.FramesUntilPosts(1);
        ASSERT_EQ(s.t.push->posts.size(), 1u);
        EXPECT_EQ(s.PostBody(0), PushScene::Expected(text, at + c.days * 24h));
        EXPECT_EQ(s.t.prefs->GetInt(std::string("22/12/2026") + c.suffix), 1);
        EXPECT_EQ(PushInit::extraMessage.rfind("Notification posted: ", 0), 0u)
            << PushInit::extraMessage;

        (s.push->*c.call)();
        s.t.Advance(1);
        EXPECT_EQ(s.t.push->posts.size(), 1u) << "once a day";

        // The next local day (01:00 local, 23:00 UTC of the same day) may post again.
        s.t.clock.SetUtc(At("2026-12-22T23:00:00Z"));
        (s.push->*c.call)();
        s.FramesUntilPosts(2);
        EXPECT_EQ(s.t.push->posts.size(), 2u);
        EXPECT_EQ(s.t.prefs->GetInt(std::string("23/12/2026") + c.suffix), 1);
    }
}

TEST(PushInit, AReminderAskedAt2359WhoseIdsComeAfterMidnightKeepsTheEarlierDay) {
    PushScene s("EN", "2026-12-22T21:59:30Z");  // 23:59:30 local
    s.push->SetBonusReminder();
    EXPECT_EQ(PushInit::extraMessage.find("Waiting"), 0u) << PushInit::extraMessage;
    s.t.Advance(1);
    EXPECT_EQ(s.t.push->WaitingForIds(), 1u) << "no consent yet: the ids wait";

    s.t.clock.SetUtc(At("2026-12-22T22:00:20Z"));  // 00:00:20 local, the next day
    // Consent goes straight to the service and not through ReceivedUserConsent, so the new-user
    // step is not started and one post is expected.
    s.t.push->ProvideUserConsent(true);
    const host::TimePoint at = s.FramesUntilPosts(1);
    ASSERT_EQ(s.t.push->posts.size(), 1u);
    EXPECT_TRUE(s.t.prefs->HasKey("22/12/2026bonusPush"));
    EXPECT_FALSE(s.t.prefs->HasKey("23/12/2026bonusPush"));
    EXPECT_EQ(s.PostBody(0), PushScene::Expected(Dictionary("EN", "dailyPush"), at + 24h))
        << "counted from the answer";
    // The answer comes at 22:00:20 UTC on the 22nd, so a day later is the same time on the 23rd.
    // The text is in UTC: local time would read 00:00:20.
    EXPECT_EQ(s.PostBody(0)["send_after"], "Wednesday, 23 December 2026 22:00:20");
}

TEST(PushInit, TheRussianEditionStillWritesItsTextUnderEn) {
    PushScene s("RU");
    s.push->ReceivedUserConsent();
    s.t.Advance(3.5);
    ASSERT_EQ(s.t.push->posts.size(), 2u);
    const json body = s.PostBody(0);
    ASSERT_EQ(body["contents"].size(), 1u);
    EXPECT_EQ(body["contents"]["en"], Dictionary("RU", "dailyChallengePush"));
    // Without this difference the check above could pass on the English text.
    EXPECT_NE(Dictionary("RU", "dailyChallengePush"), Dictionary("EN", "dailyChallengePush"));
}

TEST(PushInit, ARefusedPostLeavesTheFailureLineAndItsDayKey) {
    PushScene s;
    s.push->ReceivedUserConsent();
    s.t.prefs->SetInt("tavrinnew", 1);
    s.t.push->FailNextPosts(1, R"({"error":"no room"})");
    s.push->SetBonusReminder();
    s.t.Advance(1);
    // The service records a refused post too, so the count is one.
    ASSERT_EQ(s.t.push->posts.size(), 1u);
    EXPECT_EQ(PushInit::extraMessage, "Notification failed to post:\n{\"error\":\"no room\"}");
    EXPECT_TRUE(s.t.prefs->HasKey("22/12/2026bonusPush")) << "no roll-back";
    // The key kept from the refused post blocks this second call on the same local day.
    s.push->SetBonusReminder();
    s.t.Advance(1);
    EXPECT_EQ(s.t.push->posts.size(), 1u) << "no retry";
}

TEST(PushInit, OpeningANotificationOpensItsUrlAndClearsTheTray) {
    PushScene s;
    s.t.push->OpenNotification({"1", "text", {{"url", "https://example.org/daily"}}, ""});
    s.t.RunFrames(1);
    EXPECT_EQ(s.t.app->OpenedUrls(), std::vector<std::string>{"https://example.org/daily"});
    EXPECT_EQ(s.t.push->clearCalls, 1);

    // Without a url no page opens, so that count stays at one while the tray is cleared a second
    // time.
    s.t.push->OpenNotification({"2", "text", {{"other", "x"}}, ""});
    s.t.RunFrames(1);
    EXPECT_EQ(s.t.app->OpenedUrls().size(), 1u);
    EXPECT_EQ(s.t.push->clearCalls, 2);
}

TEST(PushInit, TakingTheDailyRewardAsksForTheBonusReminder) {
    prize_test::PrizeScene s;
    s.Installed();
    s.t.push->SetIds("user-1", "token-1");
    s.t.CurrentScene()->Add<PushInit>("PushInit");
    s.t.RunFrames(1);
    PushInit::_instance->ReceivedUserConsent();
    // Keeps the new-user posts out, so the single post expected below must come from TakeReward.
    s.t.prefs->SetInt("tavrinnew", 1);
    ASSERT_TRUE(s.daily->CheckForReward());
    s.daily->TakeReward();
    s.t.RunFrames(2);
    ASSERT_EQ(s.t.push->posts.size(), 1u);
    EXPECT_TRUE(json::parse(s.t.push->posts[0].body)["contents"].contains("en"));
    // The day comes from the prize fixture's clock, not from the one PushScene sets.
    EXPECT_TRUE(s.t.prefs->HasKey("01/03/2027bonusPush"));
}

}  // namespace
