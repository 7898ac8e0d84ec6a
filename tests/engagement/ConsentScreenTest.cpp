// The loading screen's windows as the game builds them from its layout: drawn off screen in
// every edition, each text within its box, every button reaching its operation.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engagement/ConsentSystem.h"
#include "host/animator.h"
#include "host/layout.h"
#include "host/scene.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/testing/FakeApp.h"
#include "platform/testing/FakeHttp.h"
#include "platform/testing/MemoryPrefs.h"
#include "platform/testing/MemoryResources.h"
#include "platform/testing/TestHost.h"
#include "support/PictureEditions.h"
#include "support/TempFolder.h"
#include "support/TextsFit.h"

using testing::FakeHttp;

namespace {

// Reads a whole file below the source data folder. One that cannot be opened is reported as a
// failure, and the caller goes on with an empty string.
std::string SourceFile(const std::string& path) {
    std::ifstream in(std::string(VELQUOR_SOURCE_DATA_DIR) + "/" + path);
    EXPECT_TRUE(in) << path;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The loading scene of an edition, bound as the game binds it, its requests answered by the
// case: the version list, then the location.
struct LoadingScreen {
    testing::TestHost t;
    host::AnimatorLibrary animators;
    // Both pointers are filled while the scene is being set up and point to objects the scene
    // owns, so they are good only as long as it is.
    ConsentSystem* consent = nullptr;
    host::Element* root = nullptr;

    // Resources, settings and answers are all in place before the scene is created, because the
    // scene set-up reads the layout from those resources and the requests follow from it.
    LoadingScreen(const std::string& edition, FakeHttp::Response versions,
                  FakeHttp::Response location) {
        for (const char* screen : {"screens/loading.json", "screens/common.json"})
            t.resources->AddText(screen, SourceFile(screen));
        const std::string dictionary = "Localisation/Dictionary" + edition + ".json";
        t.resources->AddText(dictionary, SourceFile(dictionary));
        t.resources->AddText("lang", edition);
        EXPECT_TRUE(animators.LoadJson(SourceFile("screens/animators.json")));
        // The address answered below is this base followed by /admin/getjson.php, so the two must
        // change together.
        t.settings.Set("web.baseAddress", "http://svc");
        t.settings.Set("consent.locationEndpoint", "http://partner/where");
        // The prefix followed by the edition gives the app id, such as com.velquor.quiz.EN; the
        // version list in the picture test announces an id built the same way.
        t.settings.Set("consent.appIdPrefix", "com.velquor.quiz.");
        t.http->AnswerUrl("http://svc/admin/getjson.php", std::move(versions));
        t.http->AnswerUrl("http://partner/where", std::move(location));
        t.Engine().RegisterScene("Game", [](host::Scene&) {});
        t.NewScene("loading", [this](host::Scene& s) {
            // The component comes first, so that the windows and the label found in the layout can
            // be handed to it.
            consent = &s.Add<ConsentSystem>("ConsentSystem");
            host::LayoutResult loaded = host::Layout::Load(
                host::Layout::FromResources(*t.resources), "loading", &animators);
            // A layout that fails to load ends the set-up here, before its root is used.
            ASSERT_TRUE(loaded.Ok()) << loaded.error;
            // The loaded root is moved into the scene, so the pointer has to come from what
            // AddChild returns, not from the load result.
            root = &s.Root().AddChild(std::move(loaded.root));
            host::Binder bind(*root, "loading");
            consent->loadingText = bind.Bind<host::Label>("loadingText");
            consent->consentWindow = bind.BindAnimator("consentWindow");
            consent->consentWindow2 = bind.BindAnimator("consentWindow2");
            consent->newVersionWindow = bind.BindAnimator("newVersionWindow");
            consent->windowsRoot = root;
            // The operations are registered before the buttons are bound to them, and the binder
            // is asked for errors last, so that one check covers every name bound above.
            consent->RegisterActions(s.GetEngine());
            bind.BindActions(s.GetEngine());
            EXPECT_TRUE(bind.Ok()) << bind.ErrorText();
        });
        // One second lets both answers arrive and the window they lead to come up.
        t.Advance(1.0);
    }

    host::Element& Get(const char* name) {
        host::Element* e = root->Find(name);
        EXPECT_NE(e, nullptr) << name;
        return *e;
    }
    // This looks at whether the window is active, not at its animator's state, so the tests let
    // time pass after a tap before asking.
    bool Open(const char* window) { return Get(window).ActiveInHierarchy(); }
};

// With this location the consent window comes up, unless a new version is announced.
const FakeHttp::Response kInside =
    FakeHttp::Response::Ok(R"({"is_request_in_eea_or_unknown":true})");

}  // namespace

// A failed version request does not hold up the loading screen: the location answer still brings
// the consent window.
TEST(ConsentScreen, ButtonsReachTheirOperations) {
    LoadingScreen l("EN", FakeHttp::Response::NetworkError(), kInside);
    ASSERT_TRUE(l.Open("consentWindow"));
    EXPECT_FALSE(l.Open("newVersionWindow"));
    // The refuse window over the consent window, and back.
    ASSERT_TRUE(l.t.Engine().Tap("refuseButton"));
    l.t.Advance(1.0);
    EXPECT_TRUE(l.Open("consentWindow2"));
    ASSERT_TRUE(l.t.Engine().Tap("refuseBackButton"));
    l.t.Advance(1.0);
    EXPECT_FALSE(l.Open("consentWindow2"));
    for (const char* link :
         {"policyOurButton", "policyAdsButton", "policyPushButton", "policyCrashButton"})
        EXPECT_TRUE(l.t.Engine().Tap(link)) << link;
    // Four taps must give four opened pages; which page belongs to which button is not compared.
    EXPECT_EQ(l.t.app->OpenedUrls().size(), 4u);
    ASSERT_TRUE(l.t.Engine().Tap("acceptButton"));
    // The default of -1 tells a choice that was never stored from a stored one.
    EXPECT_EQ(l.t.prefs->GetInt("acceptedGDRP", -1), 1);
}

TEST(ConsentScreen, EveryWindowIsDrawnAndItsTextsFitInEveryEdition) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    desktop::SdlScreen screen(o);
    // Lives until the end of the test, as the pictures go here unless the environment variable
    // names a folder; a variable set to nothing counts as unset.
    test_support::TempFolder shots("consent-shots");
    const char* keep = std::getenv("VELQUOR_CONSENT_SHOTS");
    const std::string folder = keep && *keep ? keep : shots.Path();
    std::filesystem::create_directories(folder);
    // The text stops inside the app id on purpose: each edition adds its code and the closing
    // brackets, so RU announces com.velquor.quiz.RU.
    const std::string announced =
        R"({"Additions":[{"link":"https://get","title":"","description":"",)"
        R"("newVersion":"true","appid":"com.velquor.quiz.)";
    for (const std::string& edition : test_support::PictureEditions()) {
        SCOPED_TRACE(edition);
        auto shoot = [&](LoadingScreen& l, const char* what) {
            ASSERT_TRUE(screen.Render(l.t.CurrentScene()->Root(), true));
            EXPECT_TRUE(screen.SaveScreenshot(folder + "/" + what + "_" + edition + ".png"));
        };
        {
            // Each block builds its own loading screen, because the answers given at the start
            // decide which window opens.
            LoadingScreen l(edition, FakeHttp::Response::NetworkError(), kInside);
            ASSERT_TRUE(l.Open("consentWindow"));
            test_support::ExpectTextsFit(screen, l.Get("consentWindow"), edition + " consent");
            EXPECT_NE(l.Get("consentTitle").Name(), "");
            shoot(l, "consent");
            // Called directly, since the way from the button to this operation has its own test
            // above.
            l.consent->RefuseConsent();
            l.t.Advance(1.0);
            ASSERT_TRUE(l.Open("consentWindow2"));
            test_support::ExpectTextsFit(screen, l.Get("consentWindow2"), edition + " refuse");
            shoot(l, "refuse");
        }
        {
            // The location alone would open the consent window, so finding it closed shows that
            // the new version window takes its place.
            LoadingScreen l(edition, FakeHttp::Response::Ok(announced + edition + "\"}]}"),
                            kInside);
            ASSERT_TRUE(l.Open("newVersionWindow"));
            EXPECT_FALSE(l.Open("consentWindow"));
            test_support::ExpectTextsFit(screen, l.Get("newVersionWindow"),
                                         edition + " new version");
            shoot(l, "new_version");
        }
    }
}

TEST(ConsentScreen, TheWindowsSpeakTheEditionsLanguage) {
    // The expected words are written out instead of read from the dictionary, so a text left in
    // another language fails here.
    struct Case {
        const char* edition;
        const char* title;
        const char* accept;
    } cases[] = {{"EN", "Your privacy", "Accept"},
                 {"RU", "Ваша конфиденциальность", "Принять"},
                 {"GR", "Το απόρρητό σας", "Αποδοχή"},
                 {"TRI", "Gizliliğiniz", "Kabul et"}};
    for (const Case& c : cases) {
        LoadingScreen l(c.edition, FakeHttp::Response::NetworkError(), kInside);
        auto* title = dynamic_cast<host::Label*>(&l.Get("consentTitle"));
        auto* accept = dynamic_cast<host::Label*>(&l.Get("consentAccept"));
        // The casts give null for an element that is not a label, so this must hold before the
        // texts are read.
        ASSERT_TRUE(title && accept);
        EXPECT_EQ(title->Text(), c.title) << c.edition;
        EXPECT_EQ(accept->Text(), c.accept) << c.edition;
    }
}
