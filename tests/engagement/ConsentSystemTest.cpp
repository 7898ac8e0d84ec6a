/*
 * Drives the loading scene's start against fakes, from the language code and its caption through
 * the version request and the location request to the consent window or the game scene. Each case
 * builds a Loading, puts prefs, settings and canned HTTP answers on it, calls Run to open the
 * scene, then steps frames and reads back prefs, requests, opened URLs and the system's JSON
 * state. Anything the start reads as it opens has to be set before Run, because several cases
 * check the language and caption with no frame run in between. The window's buttons are pressed by
 * action name through the engine.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engagement/AdsSingleton.h"
#include "engagement/ConsentSystem.h"
#include "host/scene.h"
#include "platform/testing/FakeAdNetwork.h"
#include "platform/testing/FakeApp.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/TestHost.h"
#include "support/LogCapture.h"

using testing::FakeHttp;

namespace {

host::InputEvent BackKey() {
    host::InputEvent back;
    back.type = host::InputEvent::Type::Back;
    return back;
}

// Made of the web.baseAddress that Loading sets plus the path the system asks for, so the two have
// to change together; otherwise neither the canned answers nor the request counts would match.
constexpr const char* kVersions = "http://svc/admin/getjson.php";
constexpr const char* kLocation = "http://partner/where";

// A loading scene on the test host: the web service at http://svc, the location endpoint at
// http://partner/where, and a game scene that counts its loads (and holds the ad manager when
// a case asks for it).
struct Loading {
    testing::TestHost t;
    // Both pointers are borrowed from the scene and stay null until Run has built it, so State and
    // ConsentWindowShown can only be called after Run.
    ConsentSystem* consent = nullptr;
    host::Label* label = nullptr;
    int gameLoads = 0;
    int consentReports = 0;
    // Sampled inside consentGiven, since a look after the frames have run would not tell whether
    // the window was up when consent was reported.
    bool windowShownAtConsent = false;
    // Read when the game scene is built, so a case has to set it before the start can get that
    // far.
    bool adsInGame = false;

    Loading() {
        t.settings.Set("web.baseAddress", "http://svc");
        t.settings.Set("consent.locationEndpoint", kLocation);
        // Prefix plus edition code gives the id that an announced version must carry: for RU it is
        // com.velquor.quiz.RU.
        t.settings.Set("consent.appIdPrefix", "com.velquor.quiz.");
        t.settings.Set("consent.adPartnerPolicy", "https://partner/policy");
        t.settings.Set("consent.pushPolicy", "https://push/policy");
        t.settings.Set("consent.crashReportPolicy", "https://crash/policy");
    }

    // A null argument leaves the "lang" resource out altogether. The game scene is registered
    // before the loading scene opens, so it is known when the consent leads there. The callbacks
    // capture this, so a Loading must not be copied or moved once Run has been called.
    void Run(const char* langResource = "EN") {
        if (langResource) t.resources->AddText("lang", langResource);
        t.Engine().RegisterScene("Game", [this](host::Scene& s) {
            ++gameLoads;
            if (adsInGame) s.Add<AdsSingleton>("AdsSingleton");
        });
        t.NewScene("loading", [this](host::Scene& s) {
            label = &s.Root().Add<host::Label>("loadingText");
            // The dots show whether a caption was set: an edition code without one leaves them
            // standing.
            label->SetText("...");
            consent = &s.Add<ConsentSystem>("ConsentSystem");
            // Label and callback are assigned inside the builder, so both are in place before
            // RunFrames steps the scene.
            consent->loadingText = label;
            consent->consentGiven = [this] {
                ++consentReports;
                windowShownAtConsent = ConsentWindowShown();
            };
            consent->RegisterActions(s.GetEngine());
        });
    }

    // The version list answers; the location endpoint waits unless answered.
    void AnswerVersions(FakeHttp::Response r) { t.http->AnswerUrl(kVersions, std::move(r)); }
    void AnswerLocation(FakeHttp::Response r) { t.http->AnswerUrl(kLocation, std::move(r)); }
    // Counts requests sent, answered or not, so a case can tell "never asked" (0) from "asked and
    // still waiting" (1).
    size_t LocationAsked() const { return t.http->RequestsTo(kLocation).size(); }
    nlohmann::json State() const {
        nlohmann::json j;
        consent->WriteState(j);
        return j;
    }
    // If WriteState stopped writing this key, the lookup would yield null and get<bool> would
    // throw, so a renamed key fails the case instead of reading as false.
    bool ConsentWindowShown() const { return State()["consentWindowShown"].get<bool>(); }
};

// newVersion is text and not a bool because the exact string matters: "true" announces a version,
// "True" does not.
std::string Entry(const char* link, const char* newVersion, const char* appid) {
    return nlohmann::json{{"link", link},
                          {"title", "Velquor"},
                          {"description", "new"},
                          {"newVersion", newVersion},
                          {"appid", appid}}
        .dump();
}

// Joins ready-made JSON objects with commas: entries a and b give {"Additions":[a,b]}. No entries
// give an empty list, a valid answer that announces nothing.
std::string Additions(std::initializer_list<std::string> entries) {
    std::string list;
    for (const std::string& e : entries) list += (list.empty() ? "" : ",") + e;
    return "{\"Additions\":[" + list + "]}";
}

}  // namespace

TEST(ConsentSystem, FixesTheEditionFromTheLangResourceAndShowsItsCaption) {
    struct Case {
        const char* resource;
        const char* stored;
        const char* caption;
    } cases[] = {
        {"EN", "EN", "Loading..."},
        {"ru\r\n", "RU", "Загрузка..."},
        {"gr\n", "GR", "Φόρτωση..."},
        {"vie", "VIE", "Đang tải..."},
        {"TR\n", "TRI", "Yükleniyor..."},  // an old Turkish code is stored as TRI
        {"xx", "XX", "..."},               // a code without a caption leaves the scene's label
    };
    // The raw resource may carry line ends and lower case: "ru\r\n" has to be stored as RU,
    // without the line end, or the ids and dictionary built from the code would not match.
    for (const Case& c : cases) {
        Loading l;
        // A stored answer skips the location question, which has no canned answer here, so every
        // row can run on to the game.
        l.t.prefs->SetInt("acceptedGDRP", 1);
        l.AnswerVersions(FakeHttp::Response::Ok(Additions({})));
        l.Run(c.resource);
        // Checked before any frame runs: edition and caption have to be settled as the scene
        // opens, without waiting for the version list.
        EXPECT_EQ(l.t.prefs->GetString("language"), c.stored) << c.resource;
        EXPECT_EQ(l.label->Text(), c.caption) << c.resource;
        l.t.RunFrames(3);
        EXPECT_EQ(l.gameLoads, 1) << c.resource;
    }
}

TEST(ConsentSystem, AStoredTrIsRewrittenAsTriBeforeTheCaption) {
    // A build without the resource, on a device that stored the old Turkish code.
    Loading l;
    l.t.prefs->SetString("language", "TR");
    l.Run(nullptr);
    EXPECT_EQ(l.t.prefs->GetString("language"), "TRI");
    EXPECT_EQ(l.label->Text(), "Yükleniyor...");
}

TEST(ConsentSystem, WithoutAStoredEditionTheSystemLanguageChoosesTheCaption) {
    // A build that ships no "lang" resource cannot fix its edition; the device's language
    // then picks the caption, and nothing is stored.
    struct Case {
        const char* language;
        const char* caption;
    } cases[] = {{"German", "Lädt..."}, {"Spanish", "Cargando..."}, {"Japanese", "Loading..."}};
    // A system language without a caption, such as Japanese here, gets the English one, unlike an
    // edition code without a caption, which leaves the dots.
    for (const Case& c : cases) {
        Loading l;
        l.t.app->SetSystemLanguage(c.language);
        l.Run(nullptr);
        // A stored code decides the caption on later starts, so storing a guess from the device's
        // language would pin the edition.
        EXPECT_FALSE(l.t.prefs->HasKey("language"));
        EXPECT_EQ(l.label->Text(), c.caption) << c.language;
    }
}

TEST(ConsentSystem, AsksForTheVersionListAsAFormWithADeclaredLength) {
    // No answer is set for either endpoint, so the start stays held at its first request and
    // "waiting" remains true.
    Loading l;
    l.Run("GR");
    l.t.RunFrames(1);
    auto asked = l.t.http->RequestsTo(kVersions);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]->method, "POST");
    EXPECT_FALSE(asked[0]->chunkedTransfer);
    EXPECT_EQ(FakeHttp::ParseForm(asked[0]->body), (host::Form{{"tag_name", "version"}}));
    EXPECT_TRUE(l.State()["waiting"].get<bool>());
    EXPECT_EQ(l.LocationAsked(), 0u);  // the location waits for the version list
}

// A match needs newVersion equal to "true" and an appid equal to prefix plus edition, case
// included, so com.velquor.quiz.ru does not stop the RU edition. A failed or unreadable answer
// counts as nothing announced: it is logged and the start goes on, so a server that is down does
// not hold the player up.
TEST(ConsentSystem, AnAnnouncedVersionOfThisEditionStopsTheStart) {
    struct Case {
        const char* what;
        FakeHttp::Response answer;
        const char* link;  // empty: nothing announced, the start goes on to the consent
        const char* logged;
    } cases[] = {
        {"a match", FakeHttp::Response::Ok(Additions({Entry("L1", "true", "com.velquor.quiz.RU")})),
         "L1", nullptr},
        {"two matches: the last link",
         FakeHttp::Response::Ok(Additions({Entry("L1", "true", "com.velquor.quiz.RU"),
                                           Entry("other", "true", "com.velquor.quiz.EN"),
                                           Entry("L2", "true", "com.velquor.quiz.RU")})),
         "L2", nullptr},
        {"\"True\" is not \"true\"",
         FakeHttp::Response::Ok(Additions({Entry("L1", "True", "com.velquor.quiz.RU")})), "",
         nullptr},
        {"another edition's id",
         FakeHttp::Response::Ok(Additions({Entry("L1", "true", "com.velquor.quiz.ru"),
                                           Entry("L2", "true", "com.velquor.quiz.EN")})),
         "", nullptr},
        {"no Additions", FakeHttp::Response::Ok("{\"Other\":[]}"), "", nullptr},
        {"not JSON", FakeHttp::Response::Ok("<html>busy</html>"), "", "Server error:"},
        {"an error status", FakeHttp::Response::Status(503, "down"), "", "Server error:"},
        {"no network", FakeHttp::Response::NetworkError(), "", "Server error:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Opened before the Loading, so that it also catches what is logged while the scene is
        // being built.
        test_support::LogCapture log;
        Loading l;
        l.AnswerVersions(c.answer);
        l.Run("RU");
        l.t.RunFrames(4);
        // The link column doubles as the expected outcome: an empty link means no window, an empty
        // newVersionLink and one location request.
        const bool announced = *c.link != '\0';
        EXPECT_EQ(l.State()["newVersionWindowShown"].get<bool>(), announced);
        EXPECT_EQ(l.consent->newVersionLink, c.link);
        // Announced: the start stops, the consent is never settled. Otherwise it goes on to the
        // location question, left unanswered here.
        EXPECT_EQ(l.LocationAsked(), announced ? 0u : 1u);
        EXPECT_EQ(l.gameLoads, 0);
        EXPECT_EQ(l.consentReports, 0);
        if (c.logged) EXPECT_FALSE(log.Matching(c.logged).empty());
        if (announced) {
            l.t.Engine().CallAction("ConsentSystem.OpenNewVersionLink");
            EXPECT_EQ(l.t.app->OpenedUrls(), std::vector<std::string>{c.link});
        }
    }
}

TEST(ConsentSystem, AStoredAnswerOfAnyValueGoesStraightToTheGame) {
    // What counts is that the key exists, not its value: even 0 and 7, which neither button
    // stores, lead straight to the game.
    for (int stored : {1, 2, 0, 7}) {
        Loading l;
        l.t.prefs->SetInt("acceptedGDRP", stored);
        l.AnswerVersions(FakeHttp::Response::NetworkError());
        // This answer would bring up the window if the question were sent, so a stored value that
        // was not honoured would show in the checks below.
        l.AnswerLocation(FakeHttp::Response::Ok(R"({"is_request_in_eea_or_unknown":true})"));
        l.Run();
        l.t.RunFrames(4);
        EXPECT_EQ(l.gameLoads, 1) << stored;
        EXPECT_EQ(l.consentReports, 1) << stored;
        EXPECT_EQ(l.LocationAsked(), 0u) << stored;
        // The default of -1 tells a missing key from a stored 0; the value has to come through the
        // start unchanged.
        EXPECT_EQ(l.t.prefs->GetInt("acceptedGDRP", -1), stored);
    }
}

TEST(ConsentSystem, OutsideTheAreaConsentIsFullAndLaterStartsNeverAsk) {
    Loading first;
    first.AnswerVersions(FakeHttp::Response::Ok(Additions({})));
    first.AnswerLocation(FakeHttp::Response::Ok(R"({"is_request_in_eea_or_unknown":false})"));
    first.Run();
    first.t.RunFrames(5);
    EXPECT_FALSE(first.windowShownAtConsent);
    // Being outside the area stores 2, the same value as the window's full consent.
    EXPECT_EQ(first.t.prefs->GetInt("acceptedGDRP", -1), 2);
    EXPECT_EQ(first.consentReports, 1);
    EXPECT_EQ(first.gameLoads, 1);

    // The next start, now inside the area: the stored answer stands.
    Loading later;
    // Each Loading has its own prefs, so the answer is carried over by hand. A missing one would
    // arrive as -1 and still count as stored, which is why the value is checked above first.
    later.t.prefs->SetInt("acceptedGDRP", first.t.prefs->GetInt("acceptedGDRP", -1));
    later.AnswerVersions(FakeHttp::Response::Ok(Additions({})));
    later.AnswerLocation(FakeHttp::Response::Ok(R"({"is_request_in_eea_or_unknown":true})"));
    later.Run();
    later.t.RunFrames(5);
    EXPECT_FALSE(later.windowShownAtConsent);
    EXPECT_EQ(later.LocationAsked(), 0u);
    EXPECT_EQ(later.gameLoads, 1);
}

// Only a readable "false" lets the start pass without asking. Errors, text that is not JSON and a
// missing member are treated like "inside", and nothing is stored, so the next start asks again.
TEST(ConsentSystem, InsideTheAreaOrUnknownTheWindowAsks) {
    struct Case {
        const char* what;
        FakeHttp::Response answer;
        const char* logged;
    } cases[] = {
        {"inside", FakeHttp::Response::Ok(R"({"is_request_in_eea_or_unknown":true})"), nullptr},
        {"no network", FakeHttp::Response::NetworkError("refused"), "ERROR: refused"},
        {"an error status", FakeHttp::Response::Status(500), "ERROR: "},
        {"not JSON", FakeHttp::Response::Ok("nope"), "ERROR: "},
        {"no such member", FakeHttp::Response::Ok("{}"), "ERROR: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test_support::LogCapture log;
        Loading l;
        l.AnswerVersions(FakeHttp::Response::NetworkError());
        l.AnswerLocation(c.answer);
        l.Run();
        l.t.RunFrames(5);
        EXPECT_TRUE(l.ConsentWindowShown());
        EXPECT_FALSE(l.State()["waiting"].get<bool>());
        EXPECT_FALSE(l.t.prefs->HasKey("acceptedGDRP"));
        EXPECT_EQ(l.gameLoads, 0);
        EXPECT_EQ(l.consentReports, 0);
        if (c.logged) EXPECT_FALSE(log.Matching(c.logged).empty());
    }
}

TEST(ConsentSystem, TheWindowsAnswersStoreAndChooseTheAds) {
    // Accept all: personalised ads. Plain accept: non-personalised, and the push service is
    // still told the player consented.
    struct Case {
        const char* action;
        int stored;
        bool nonPersonalised;
    } cases[] = {{"ConsentSystem.AcceptFullConsent", 2, false},
                 {"ConsentSystem.AcceptConsent", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Loading l;
        l.adsInGame = true;
        // Failing both requests is a short way to the window: no version is announced and the area
        // is unknown.
        l.AnswerVersions(FakeHttp::Response::NetworkError());
        l.AnswerLocation(FakeHttp::Response::NetworkError());
        l.Run();
        l.t.RunFrames(5);
        ASSERT_TRUE(l.ConsentWindowShown());
        ASSERT_TRUE(l.t.Engine().CallAction(c.action));
        EXPECT_EQ(l.t.prefs->GetInt("acceptedGDRP", -1), c.stored);
        EXPECT_EQ(l.consentReports, 1);
        // Gives the game scene time to load and its ad manager time to request ads.
        l.t.Advance(2);
        EXPECT_EQ(l.gameLoads, 1);
        const auto& loads = l.t.adNetwork->Loads();
        // With no loads the loop below would pass without checking anything.
        ASSERT_FALSE(loads.empty());
        for (const auto& load : loads) EXPECT_EQ(load.request.NonPersonalized(), c.nonPersonalised);
        // The mediation flag is the inverse of the request flag: full consent gives
        // NonPersonalized false and mediation true, plain consent the other way round.
        EXPECT_EQ(l.t.adNetwork->MediationConsent(), !c.nonPersonalised);
    }
}

TEST(ConsentSystem, RefusingStoresNothingAndBackReturnsToTheQuestion) {
    Loading l;
    l.AnswerVersions(FakeHttp::Response::NetworkError());
    l.AnswerLocation(FakeHttp::Response::Ok(R"({"is_request_in_eea_or_unknown":true})"));
    l.Run();
    l.t.RunFrames(5);
    host::Engine& engine = l.t.Engine();

    engine.CallAction("ConsentSystem.RefuseConsent");
    EXPECT_TRUE(l.State()["consentWindow2Shown"].get<bool>());
    EXPECT_FALSE(l.t.prefs->HasKey("acceptedGDRP"));
    engine.CallAction("ConsentSystem.Back");
    EXPECT_FALSE(l.State()["consentWindow2Shown"].get<bool>());
    EXPECT_TRUE(l.ConsentWindowShown());

    // Escape closes the refuse window as its button does; on the consent window itself, the
    // app's first screen, it leaves the app, storing nothing.
    engine.CallAction("ConsentSystem.RefuseConsent");
    engine.Inject(BackKey());
    l.t.RunFrames(1);
    EXPECT_FALSE(l.State()["consentWindow2Shown"].get<bool>());
    // One press may close only one window; if the same key also reached the consent window
    // beneath, the app would quit here already.
    EXPECT_EQ(l.t.app->QuitCount(), 0);
    engine.Inject(BackKey());
    l.t.RunFrames(1);
    EXPECT_EQ(l.t.app->QuitCount(), 1);
    EXPECT_FALSE(l.t.prefs->HasKey("acceptedGDRP"));
    EXPECT_EQ(l.gameLoads, 0);
}

TEST(ConsentSystem, PolicyLinksOpenTheirPages) {
    Loading l;
    l.Run();
    // No answers are set and no frames are run, so the links have to work while the start is still
    // waiting. Our own policy is the base address plus a page name; the other three are used
    // exactly as set.
    for (const char* action :
         {"ConsentSystem.OpenOurPolicy", "ConsentSystem.OpenAdPartnerPolicy",
          "ConsentSystem.OpenPushPolicy", "ConsentSystem.OpenCrashReportPolicy"})
        EXPECT_TRUE(l.t.Engine().CallAction(action)) << action;
    EXPECT_EQ(l.t.app->OpenedUrls(),
              (std::vector<std::string>{"http://svc/privacy_policy.html", "https://partner/policy",
                                        "https://push/policy", "https://crash/policy"}));
}
