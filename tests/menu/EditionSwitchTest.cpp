#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Options.h"
#include "menu/MenuFixture.h"

namespace {

using menu_test::MenuScene;

// A flag is that edition: where the platform can run it (the desktop) the game starts again
// on it; a phone opens the other edition's store page; the running edition only closes.
TEST(EditionSwitch, AFlagRestartsOnItsEditionWhereThePlatformCanElseOpensItsStorePage) {
    struct Case {
        const char* flag;
        bool canSwitch;
        std::vector<std::string> switched;
        std::vector<std::string> urls;
    };
    const Case cases[] = {
        {"langDE", true, {"DE"}, {}},
        {"langGR", true, {"GR"}, {}},
        {"langDE", false, {"DE"}, {"market://details?id=com.velquor.quiz.de"}},
        {"langEN", true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flag) + (c.canSwitch ? " desktop" : " phone"));
        MenuScene m([](testing::TestHost& t) {
            t.settings.Set("edition.packageIdPrefix", "com.velquor.quiz.");
        });
        m.Edition("EN");
        m.t.app->SetCanSwitchEdition(c.canSwitch);
        m.Press("langButton");
        m.t.Advance(0.5);
        m.Press(c.flag);
        m.t.Advance(0.5);
        EXPECT_EQ(m.t.app->SwitchedEditions(), c.switched);
        EXPECT_EQ(m.t.app->OpenedUrls(), c.urls);
        EXPECT_FALSE(m.Shown("langWindow"));
        EXPECT_EQ(m.mainMenu->switchedEdition,
                  c.canSwitch && !c.switched.empty() ? c.switched.front() : std::string());
    }
}

TEST(EditionSwitch, EveryFlagIsNamedInItsOwnLanguage) {
    MenuScene m;
    for (const char* code : {"EN", "GB", "DE", "FR", "ES", "IT", "NL", "PR", "BR", "CO", "PL", "CZ",
                             "HU", "RO", "RU", "GR", "TRI", "VIE"}) {
        const std::string name = m.Text(("langName" + std::string(code)).c_str());
        EXPECT_FALSE(name.empty()) << code;
        EXPECT_EQ(name.find("<missing"), std::string::npos) << code;
    }
    EXPECT_EQ(m.Text("langNameGR"), "Ελληνικά");
    EXPECT_EQ(m.Text("langNameRU"), "Русский");
}

// The command line of the restart: the same options on the new edition, and a data folder
// that follows the edition when it was named after the running one.
TEST(EditionSwitch, TheRestartKeepsTheOptionsAndMovesAnEditionsDataFolder) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"velquor"}, {"velquor", "--edition", "DE"}},
        {{"velquor", "--edition", "en", "--headless"},
         {"velquor", "--headless", "--edition", "DE"}},
        {{"velquor", "--data-dir", "/tmp/p/EN", "--seed", "3"},
         {"velquor", "--data-dir", "/tmp/p/DE", "--seed", "3", "--edition", "DE"}},
        {{"velquor", "--data-dir", "/tmp/p/en/"},
         {"velquor", "--data-dir", "/tmp/p/DE", "--edition", "DE"}},
        {{"velquor", "--data-dir", "/home/me/velquor-save"},
         {"velquor", "--data-dir", "/home/me/velquor-save", "--edition", "DE"}},
        {{"velquor", "--set", "web.baseAddress=http://x", "--control"},
         {"velquor", "--set", "web.baseAddress=http://x", "--control", "--edition", "DE"}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv;
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        EXPECT_EQ(Options::ArgsForEdition(static_cast<int>(argv.size()), argv.data(), "EN", "DE"),
                  c.expected)
            << c.args.back();
        // What the restart is started with parses, and names the new edition.
        std::vector<std::string> out =
            Options::ArgsForEdition(static_cast<int>(argv.size()), argv.data(), "EN", "DE");
        std::vector<const char*> again;
        for (const std::string& a : out) again.push_back(a.c_str());
        const Options parsed = Options::Parse(static_cast<int>(again.size()), again.data());
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.edition, "DE");
    }
}

}  // namespace
