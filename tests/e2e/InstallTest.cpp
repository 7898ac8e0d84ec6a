// The installed game: `cmake --install` into a fresh prefix puts the binaries, the data, the
// launcher entry, the icons and the AppStream metadata where a desktop looks for them, and
// the installed binary runs from any folder on the data beside it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Velquor.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Install, TheInstalledGameRunsFromAnywhereAndDesktopsFindIt) {
    test_support::TempFolder dir("install");
    const fs::path prefix = fs::path(dir.Path()) / "prefix";
    const fs::path build = fs::path(VELQUOR_BINARY).parent_path();
    ASSERT_EQ(Shell("cmake --install '" + build.string() + "' --prefix '" + prefix.string() +
                    "' > '" + (dir / "install.log") + "' 2>&1"),
              0)
        << e2e::ReadText(dir / "install.log");

    for (const char* file :
         {"bin/velquor", "bin/velquor-tools", "share/applications/com.velquor.quiz.desktop",
          "share/metainfo/com.velquor.quiz.metainfo.xml",
          "share/icons/hicolor/scalable/apps/com.velquor.quiz.svg",
          "share/icons/hicolor/48x48/apps/com.velquor.quiz.png",
          "share/icons/hicolor/256x256/apps/com.velquor.quiz.png",
          "share/velquor/data/Localisation/DictionaryEN.json",
          "share/velquor/data/screens/menu.json"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    if (Shell("command -v desktop-file-validate > /dev/null") == 0) {
        EXPECT_EQ(Shell("desktop-file-validate '" +
                        (prefix / "share/applications/com.velquor.quiz.desktop").string() + "'"),
                  0);
    }
    if (Shell("command -v appstreamcli > /dev/null") == 0) {
        EXPECT_EQ(Shell("appstreamcli validate --no-net '" +
                        (prefix / "share/metainfo/com.velquor.quiz.metainfo.xml").string() +
                        "' > /dev/null"),
                  0);
    }

    // From another folder, with the source and build trees out of reach of its data lookup.
    const fs::path script = dir / "script.txt";
    std::ofstream(script) << "frames 3\nstate QuestionsHolder\nquit\n";
    const fs::path err = dir / "run.err";
    const std::string run = "cd / && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                            (prefix / "bin/velquor").string() +
                            "' --headless --virtual-time --data-dir '" + (dir / "data") +
                            "' --script '" + script.string() + "' > '" + (dir / "run.out") +
                            "' 2> '" + err.string() + "'";
    EXPECT_EQ(Shell(run), 0) << e2e::ReadText(err);
    const std::string out = e2e::ReadText(dir / "run.out");
    EXPECT_NE(out.find("\"component\":\"QuestionsHolder\""), std::string::npos) << out;
    const std::string log = e2e::ReadText(err);
    EXPECT_NE(log.find("share/velquor/data"), std::string::npos) << "it read the installed data";
    // No line at the error level (a warning may quote a server's "Server error:").
    EXPECT_EQ(log.rfind("error:", 0), std::string::npos) << log;
    EXPECT_EQ(log.find("\nerror:"), std::string::npos) << log;
}
