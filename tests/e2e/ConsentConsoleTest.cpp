// The loading screen of the real game against a real velquor-server: the version list, the
// consent location and the consent windows, through the automation console.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "Velquor.h"
#include "support/ServerProcess.h"

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::ServerProcess;

namespace {

// Runs the game binary on an empty data folder and follows its start through the version list, the
// location question and the consent windows. A test starts its server first, because the game's
// web addresses are built from the server's, then sends console lines and checks the ConsentSystem
// state and the stored acceptedGDRP value. What the screen cannot show, such as a question that
// was not asked, is read from the server's access log once the game has quit. The data folder
// stays the same within a test, so a second game there is a restart of the first.
class ConsentConsole : public ::testing::Test {
 protected:
    fs::path dir;

    void SetUp() override {
        // The process id and test name keep runs side by side out of each other's folder; clearing
        // it first removes what an earlier run with the same id left behind.
        dir = fs::temp_directory_path() /
              ("velquor-consent-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The game as a player's first start runs it: the location is asked of the server.
    std::unique_ptr<e2e::Velquor> Game(const ServerProcess& server, const std::string& edition) {
        // The version list and the location question have separate addresses, so both are pointed
        // at this test's server. Setting just one would leave the other at its configured address
        // and out of this access log.
        return std::make_unique<e2e::Velquor>(
            dir / "data", dir / "stderr.txt", edition,
            std::vector<std::string>{"--set", "web.baseAddress=" + server.Url(), "--set",
                                     "consent.locationEndpoint=" + server.Url("/consent/location"),
                                     "--set", "consent.locationAnswer="});
    }

    static std::string Read(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The search resumes one character past the last hit, so overlapping hits count too: "aa" is
    // found twice in "aaa".
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(ConsentConsole, AnAnnouncedVersionStopsAtItsWindow) {
    ServerProcess server;
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    // The list must be on disk before the game starts and asks for it; the temporary stream closes
    // at the end of this statement. Each entry names the RU edition, and the last link is the one
    // expected, so a reader that stopped at the first match would show get/old and fail.
    std::ofstream(server.Folder() / "versions.json") << R"({"Additions": [
        {"link": "https://velquor.app/get/old", "title": "", "description": "",
         "newVersion": "true", "appid": "com.velquor.quiz.RU"},
        {"link": "https://velquor.app/get/en", "title": "", "description": "",
         "newVersion": "True", "appid": "com.velquor.quiz.RU"},
        {"link": "https://velquor.app/get/new", "title": "", "description": "",
         "newVersion": "true", "appid": "com.velquor.quiz.RU"}]})";
    auto game = Game(server, "RU");
    (*game)("advance 1");
    json state = game->State("ConsentSystem");
    EXPECT_EQ(state["newVersionWindowShown"], true) << state.dump();
    EXPECT_EQ(state["consentWindowShown"], false);
    EXPECT_EQ(state["newVersionLink"], "https://velquor.app/get/new");
    // Null means no consent was stored: the start halted at the version window, before any consent
    // question.
    EXPECT_EQ((*game)("pref acceptedGDRP")["value"], nullptr);
    EXPECT_TRUE((*game)("press ConsentSystem.OpenNewVersionLink")["ok"]);
    (*game)("advance 5");
    EXPECT_EQ(game->State("ConsentSystem")["newVersionWindowShown"], true) << "the start stays";
    EXPECT_FALSE((*game)("state MainMenu")["ok"]);
    game->Quit();
    EXPECT_NE(Read(dir / "data" / "links.log").find("https://velquor.app/get/new"),
              std::string::npos);
    // Zero requests prove the order of the start: the version list comes first, and an announced
    // version keeps the location from being asked.
    EXPECT_EQ(Count(server.AccessLog(), "/consent/location"), 0u);
}

TEST_F(ConsentConsole, OutsideTheAreaTheGameStartsWithFullConsent) {
    ServerProcess server("sqlite", {"--set", "consent.inEeaOrUnknown=false"});
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    auto game = Game(server, "EN");
    (*game)("frames 3");
    EXPECT_TRUE((*game)("state MainMenu")["ok"]);
    // 2 is the value for full consent, the same one AcceptFullConsent stores in the last test; the
    // consent window's accept button stores 1.
    EXPECT_EQ((*game)("pref acceptedGDRP")["value"], 2);
    game->Quit();
    EXPECT_EQ(Count(server.AccessLog(), "/admin/getjson.php"), 1u);
    EXPECT_EQ(Count(server.AccessLog(), "/consent/location"), 1u);
}

TEST_F(ConsentConsole, InsideTheAreaThePlayerAnswersAndLaterStartsGoStraightOn) {
    ServerProcess server;  // the location answer is the safe one: inside or unknown
    ASSERT_TRUE(server.Running()) << server.ErrorLog();
    {
        auto game = Game(server, "GR");
        json state = game->State("ConsentSystem");
        EXPECT_EQ(state["consentWindowShown"], true) << state.dump();
        EXPECT_EQ(state["waiting"], false);
        EXPECT_TRUE((*game)("tap refuseButton")["ok"]);
        (*game)("advance 1");
        EXPECT_EQ(game->State("ConsentSystem")["consentWindow2Shown"], true);
        // Opening the refuse window is not yet an answer. Nothing may be stored here, or leaving
        // it with Escape would no longer bring the player back to an open choice.
        EXPECT_EQ((*game)("pref acceptedGDRP")["value"], nullptr);
        (*game)("back");  // Escape closes the refuse window
        (*game)("advance 1");
        EXPECT_EQ(game->State("ConsentSystem")["consentWindow2Shown"], false);
        EXPECT_TRUE((*game)("tap acceptButton")["ok"]);
        (*game)("frames 3");
        EXPECT_TRUE((*game)("state MainMenu")["ok"]);
        EXPECT_EQ((*game)("pref acceptedGDRP")["value"], 1);
        game->Quit();
    }
    {
        auto game = Game(server, "GR");
        (*game)("frames 3");
        EXPECT_TRUE((*game)("state MainMenu")["ok"]) << "the stored answer stands";
        EXPECT_EQ((*game)("pref acceptedGDRP")["value"], 1);
        game->Quit();
    }
    // Over two starts the version list is asked for twice but the location once, since the stored
    // answer spares the second start that question.
    EXPECT_EQ(Count(server.AccessLog(), "/admin/getjson.php"), 2u);
    EXPECT_EQ(Count(server.AccessLog(), "/consent/location"), 1u);
}

TEST_F(ConsentConsole, WithNoServerTheConsentWindowShowsAndNothingWaits) {
    // Nothing listens at this address: both questions fail at once.
    auto game = std::make_unique<e2e::Velquor>(
        dir / "data", dir / "stderr.txt", "EN",
        std::vector<std::string>{"--set", "web.baseAddress=http://127.0.0.1:9", "--set",
                                 "consent.locationEndpoint=http://127.0.0.1:9/consent/location",
                                 "--set", "consent.locationAnswer="});
    json state = game->State("ConsentSystem");
    EXPECT_EQ(state["consentWindowShown"], true) << state.dump();
    EXPECT_EQ(state["waiting"], false);
    json log = (*game)("log 40");
    const std::string lines = log.dump();
    // The two failed questions log different texts. The search is case-sensitive, so "Server
    // error:" cannot stand in for "ERROR: " and both lines must be there.
    EXPECT_NE(lines.find("Server error:"), std::string::npos) << lines;
    EXPECT_NE(lines.find("ERROR: "), std::string::npos) << lines;
    EXPECT_TRUE((*game)("press ConsentSystem.AcceptFullConsent")["ok"]);
    (*game)("frames 3");
    EXPECT_TRUE((*game)("state MainMenu")["ok"]);
    EXPECT_EQ((*game)("pref acceptedGDRP")["value"], 2);
    game->Quit();
}

}  // namespace
