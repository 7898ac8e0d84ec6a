// The game's notification banner on the shipped game scene: what the tray holds is shown,
// newest first with the count of the others; the close button puts it away until another
// arrives; a tap opens the newest, whose link opens and the tray empties. Drawn in every
// edition with its reminder texts, none running out of its box.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engagement/PushTray.h"
#include "host/engine.h"
#include "localisation/Localisation.h"
#include "menu/MenuFixture.h"
#include "platform/desktop/SdlScreen.h"
#include "platform/testing/FakeApp.h"
#include "platform/testing/FakePush.h"
#include "progression/PushInit.h"
#include "support/PictureEditions.h"
#include "support/TextsFit.h"

namespace {

namespace fs = std::filesystem;

// Finds elements by name on every call and keeps no pointers, so the helpers stay usable after
// frames have run or the edition has changed.
struct Tray : menu_test::MenuScene {
    host::Element& Get(const std::string& name) {
        host::Element* e = t.CurrentScene()->Root().Find(name);
        if (!e) ADD_FAILURE() << "no element " << name;
        // A missing name fails the test but still returns an element, so the caller does not
        // dereference null. It is static because the reference has to outlive this call.
        static host::Element none("none");
        return e ? *e : none;
    }
    std::string Text(const std::string& name) {
        auto* l = dynamic_cast<host::Label*>(&Get(name));
        // The fallback names the element, so a failed comparison says which one was no label.
        return l ? l->Text() : "<not a label " + name + ">";
    }
    bool Shown() { return Get("pushTray").ActiveInHierarchy(); }
    // The back of the tray is the newest. One frame is run so that the banner has caught up when
    // this returns.
    void Deliver(const std::string& id, const std::string& text,
                 std::map<std::string, std::string> data = {}) {
        t.push->tray.push_back({id, text, std::move(data)});
        t.RunFrames(1);
    }
};

TEST(PushTray, ShowsTheNewestPutsItAwayUntilAnotherComesAndOpensIt) {
    Tray g;
    EXPECT_FALSE(g.Shown()) << "nothing delivered";
    g.Deliver("1", "first", {{"url", "https://example.org/one"}});
    ASSERT_TRUE(g.Shown());
    EXPECT_EQ(g.Text("pushTrayText"), "first");
    EXPECT_EQ(g.Text("pushTrayCount"), "");
    g.Deliver("2", "second", {{"url", "https://example.org/two"}});
    EXPECT_EQ(g.Text("pushTrayText"), "second");
    // The count leaves out the one on show: two held give +1, and a single one gives an empty text
    // rather than +0.
    EXPECT_EQ(g.Text("pushTrayCount"), "+1");

    ASSERT_TRUE(g.t.Engine().Tap("pushTrayClose"));
    g.t.RunFrames(1);
    EXPECT_FALSE(g.Shown());
    EXPECT_EQ(g.t.push->tray.size(), 2u) << "put away, not cleared";
    g.Deliver("3", "third");
    ASSERT_TRUE(g.Shown());
    // The two put away still count: three held, one shown.
    EXPECT_EQ(g.Text("pushTrayCount"), "+2");

    // The newest opens; the push manager follows its link (none here) and clears the tray.
    g.t.push->tray.back().additionalData = {{"url", "https://example.org/three"}};
    g.t.RunFrames(1);
    ASSERT_TRUE(g.t.Engine().Tap("pushTrayBanner"));
    g.t.RunFrames(2);
    EXPECT_EQ(g.t.app->OpenedUrls(), std::vector<std::string>{"https://example.org/three"});
    EXPECT_TRUE(g.t.push->tray.empty());
    EXPECT_GE(g.t.push->clearCalls, 1);
    EXPECT_FALSE(g.Shown());
    EXPECT_FALSE(g.t.Engine().Tap("pushTrayBanner")) << "hidden, so nothing to tap";
}

// Pictures go here; VELQUOR_PUSH_SHOTS keeps them.
fs::path ShotDir() {
    // A folder named by the variable is created if needed and kept. Otherwise the process id goes
    // into the name, so runs side by side do not overwrite each other's pictures.
    if (const char* keep = std::getenv("VELQUOR_PUSH_SHOTS")) {
        fs::create_directories(keep);
        return keep;
    }
    fs::path p = fs::temp_directory_path() / ("velquor_pushshots_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

TEST(PushTrayPictures, TheBannerIsDrawnAndItsTextsFitInEveryEdition) {
    desktop::SdlScreenOptions o;
    o.headless = true;
    o.width = 720;
    o.height = 1280;
    o.dataFolders = {VELQUOR_GEN_DATA_DIR, VELQUOR_SOURCE_DATA_DIR};
    desktop::SdlScreen screen(o);
    const std::vector<std::string> shot = {"EN", "RU", "GR", "VIE"};
    const fs::path dir = ShotDir();
    Tray g;
    for (const std::string& code : test_support::PictureEditions()) {
        SCOPED_TRACE(code);
        g.Edition(code);
        // Looked up after Edition has switched the language, since the first two come from the
        // current dictionary. The seventh-day text is a constant, the same in every edition.
        const std::string texts[] = {
            Localisation::_instance->GetLocalisedValue("dailyChallengePush"),
            Localisation::_instance->GetLocalisedValue("dailyPush"), PushInit::kSeventhDayText};
        int n = 0;
        for (const std::string& text : texts) {
            // An empty text would fit any box and prove nothing.
            ASSERT_FALSE(text.empty());
            // The tray is replaced, not added to, so each round has one older entry and the count
            // text stays the same. The newest gets its own id each time: RU0, RU1, RU2.
            g.t.push->tray = {{"a", "older", {}}, {code + std::to_string(n), text, {}}};
            g.t.RunFrames(1);
            ASSERT_TRUE(g.Shown());
            test_support::ExpectTextsFit(screen, g.Get("pushTray"), code + " " + text);
            // Every text is measured, but only the first is drawn, and only for the editions
            // listed in shot.
            if (n == 0 && std::find(shot.begin(), shot.end(), code) != shot.end()) {
                ASSERT_TRUE(screen.Render(g.t.CurrentScene()->Root(), true));
                ASSERT_TRUE(screen.SaveScreenshot((dir / ("push_tray_" + code + ".png")).string()));
            }
            ++n;
        }
    }
    if (!std::getenv("VELQUOR_PUSH_SHOTS")) {
        // With an error code remove_all reports a failure there instead of throwing, so a folder
        // that cannot be removed does not fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

}  // namespace
