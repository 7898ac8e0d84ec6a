// Drives the real velquor binary through its automation console.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Velquor.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Plays scripts through the headless binary and checks the JSON answers, the screenshots, the exit
// codes and the files left in the data folder. Most tests hand a full script to Play and pick
// answers by index, counting script lines from 0, so adding a command in the middle moves the
// later indices. The read-aloud test instead holds a live game and sends lines one at a time,
// because it must wait for a voice engine that takes real time. An exit code of -1 stands for a
// run that did not exit by itself.
struct Outcome {
    int exitCode = -1;
    std::vector<json> answers;
    std::string out;
};

// Holds one temporary folder per test, with the script, the standard error and the game's data in
// it. Calling Play twice in a test reuses the data, which is how a restart is tested.
class Console : public ::testing::Test {
 protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velquor-e2e-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the script to its end, which must exit with 0 and a clean standard error.
    Outcome Play(const std::string& commands, const std::string& extra = "") {
        fs::path script = dir / "script.txt";
        // The temporary stream closes here, so the script is complete on disk before the game
        // opens it.
        std::ofstream(script) << commands;
        const fs::path err = dir / "stderr.txt";
        // The virtual clock and the fixed seed keep a script's result from depending on the hour
        // or on chance. `extra` comes last and may add flags such as an edition.
        e2e::Run run = e2e::RunToEnd("--headless --virtual-time --seed 1 --data-dir '" +
                                         (dir / "data").string() + "' --script '" +
                                         script.string() + "' " + extra,
                                     err);
        e2e::ExpectCleanExit(run.status, err);
        Outcome r;
        r.out = run.out;
        r.exitCode = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
        // Parsing runs without exceptions: a broken line turns into a discarded value that keeps
        // its index, so the test can fail with the output printed.
        std::istringstream lines(r.out);
        std::string line;
        while (std::getline(lines, line)) r.answers.push_back(json::parse(line, nullptr, false));
        return r;
    }

    // Searches depth first and returns the first element of that name, or null. The pointer leads
    // into the given tree, so the answer holding the tree must outlive it.
    static const json* FindElement(const json& tree, const std::string& name) {
        if (tree.value("name", "") == name) return &tree;
        if (tree.contains("children"))
            for (const json& c : tree["children"])
                if (const json* f = FindElement(c, name)) return f;
        return nullptr;
    }

    // Width, height, bit depth and colour type of a PNG file's header.
    static bool PngHeader(const fs::path& file, uint32_t& w, uint32_t& h, int& depth,
                          int& colourType) {
        // 29 bytes reach to the end of the IHDR chunk's data: 8 of signature, 4 of length, 4 of
        // type and 13 of fields. A shorter file fails the read and is refused.
        std::ifstream in(file, std::ios::binary);
        unsigned char b[29];
        if (!in.read(reinterpret_cast<char*>(b), sizeof b)) return false;
        static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        if (!std::equal(sig, sig + 8, b) ||
            std::string(reinterpret_cast<char*>(b + 12), 4) != "IHDR")
            return false;
        // PNG stores its numbers with the highest byte first: 00 00 04 38 gives 4 * 256 + 56 =
        // 1080.
        w = (b[16] << 24) | (b[17] << 16) | (b[18] << 8) | b[19];
        h = (b[20] << 24) | (b[21] << 16) | (b[22] << 8) | b[23];
        depth = b[24];
        colourType = b[25];
        return true;
    }
};

}  // namespace

TEST_F(Console, StartsOnTheMenuAndAnswersEveryCommandWithOneJsonLine) {
    fs::path shot = dir / "menu.png", top = dir / "top.png";
    Outcome r = Play(
        "frames 3\n"
        "ui\n"
        "tap settingsButton\n"
        "advance 1\n"
        "ui settingsWindow\n"
        "tap shareButton\n"
        "tap noSuchThing\n"
        "tap settingsClose\n"
        "advance 1\n"
        "ui settingsWindow\n"
        "shot " +
        shot.string() +
        "\n"
        "shot " +
        top.string() +
        " 400\n"
        "pref language\n"
        "pref neverStored\n"
        "secure neverStored\n"
        "state MainMenu\n"
        "log 50\n"
        "bogus\n"
        "quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // One answer for each of the 19 script lines, refused ones included; the indices below rely on
    // it.
    ASSERT_EQ(r.answers.size(), 19u) << r.out;
    for (const json& a : r.answers) ASSERT_TRUE(a.is_object() && a.contains("ok")) << r.out;

    EXPECT_EQ(r.answers[1]["scene"], "Game");
    const json* bank = FindElement(r.answers[1]["tree"], "highScoreText");
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ((*bank)["type"], "Label");
    const json* settings = FindElement(r.answers[1]["tree"], "settingsButton");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ((*settings)["actions"], json::array({"MenuUI.ShowSettingsWindow(true)"}));

    EXPECT_TRUE(r.answers[2]["ok"]);  // tap settingsButton
    EXPECT_EQ(r.answers[4]["tree"]["active"], true);
    // The second of virtual time after the tap lets the window finish opening; asked at once, it
    // could still be on its way to "Stay".
    EXPECT_EQ(r.answers[4]["tree"]["state"], "Stay");
    EXPECT_FALSE(r.answers[5]["ok"]);  // the result's share button is hidden until it works
    EXPECT_FALSE(r.answers[5]["error"].get<std::string>().empty());
    EXPECT_FALSE(r.answers[6]["ok"]);
    EXPECT_TRUE(r.answers[7]["ok"]);
    EXPECT_EQ(r.answers[9]["tree"]["active"], false);

    uint32_t w = 0, h = 0;
    int depth = 0, type = 0;
    ASSERT_TRUE(PngHeader(shot, w, h, depth, type));
    EXPECT_EQ(w, 1080u);
    EXPECT_EQ(h, 1920u);
    EXPECT_EQ(depth, 8);
    EXPECT_EQ(type, 2);  // RGB, no alpha
    ASSERT_TRUE(PngHeader(top, w, h, depth, type));
    // The row limit of 400 cuts the height alone; the width stays that of the full picture.
    EXPECT_EQ(w, 1080u);
    EXPECT_EQ(h, 400u);

    EXPECT_EQ(r.answers[12]["value"], "EN");
    EXPECT_TRUE(r.answers[13]["value"].is_null());
    EXPECT_TRUE(r.answers[14]["ok"]);
    // A key that was never stored is no error: the command succeeds and its value is null.
    EXPECT_TRUE(r.answers[14]["value"].is_null());
    EXPECT_EQ(r.answers[15]["state"]["secureStoreOpen"], true);
    bool sceneLogged = false;
    for (const json& line : r.answers[16]["lines"])
        sceneLogged |= line.get<std::string>().find("scene \"Game\" loaded") != std::string::npos;
    EXPECT_TRUE(sceneLogged);
    EXPECT_FALSE(r.answers[17]["ok"]);
    EXPECT_TRUE(r.answers[18]["ok"]);
}

TEST_F(Console, TheEditionFlagAndTheStoresSurviveARestart) {
    Outcome first = Play("frames 2\npref language\nquit\n", "--edition ru");
    ASSERT_EQ(first.exitCode, 0);
    // The flag was given in lower case, but the stored language is upper case.
    EXPECT_EQ(first.answers[1]["value"], "RU");
    EXPECT_TRUE(fs::exists(dir / "data" / "prefs.sqlite"));
    EXPECT_TRUE(fs::exists(dir / "data" / "velquor.log"));
    std::string id1, id2;
    std::ifstream(dir / "data" / "device-id") >> id1;

    // The same data folder, the build's own edition: the store was flushed and is read back.
    Outcome second = Play("pref language\nquit\n");
    EXPECT_EQ(second.answers[0]["value"], "EN");
    std::ifstream(dir / "data" / "device-id") >> id2;
    EXPECT_EQ(id1, id2);
}

TEST_F(Console, VirtualTimeCanBeSetAndBadArgumentsAreRefused) {
    Outcome r = Play(
        "time set 2027-01-02T06:59:00Z\n"
        "time zone +02:00\n"
        "time set tomorrow\n"
        "advance -1\n"
        "frames 1.5\n"
        "net down\n"
        "net sideways\n"
        "net up\n"
        "pause\n"
        "resume\n"
        "quit\n");
    ASSERT_EQ(r.answers.size(), 11u) << r.out;
    EXPECT_EQ(r.answers[0]["utc"], "2027-01-02T06:59:00.000Z");
    EXPECT_EQ(r.answers[1]["offsetMinutes"], 120);
    // The refused lines are "tomorrow" as a time, a negative advance, half a frame and an unknown
    // net state. The lines after each must still be answered.
    for (int bad : {2, 3, 4, 6}) EXPECT_FALSE(r.answers[bad]["ok"]) << bad;
    for (int good : {5, 7, 8, 9, 10}) EXPECT_TRUE(r.answers[good]["ok"]) << good;
}

// Numbers beyond what a command can take, or beyond any integer, are refused with a reason,
// never converted (the sanitizer build stops on an out-of-range conversion), and the console
// goes on answering with the clock as it was.
TEST_F(Console, NumbersOutOfRangeAreRefused) {
    // Several values are chosen for what a careless conversion would make of them. 4294967298 is
    // 2^32 + 2 and would wrap to a believable +2 hours in 32 bits, and -2147483648 has no positive
    // counterpart in a 32-bit integer. Others sit just past a limit, like +15:00, or are
    // malformed, like +02:60 and the offset without a sign.
    const std::vector<std::string> bad = {
        "time set 2027-01-02T07:00:00+99999999:00",
        "time set 2027-01-02T07:00:00-2147483648:00",
        "time set 2027-02-30T07:00:00Z",
        "time set 99999-01-02T07:00:00Z",
        "time zone -2147483648:00",
        "time zone +99999999:00",
        "time zone +4294967298",
        "time zone +15:00",
        "time zone +02:60",
        "time zone 02:00",
        "log 1e300",
        "log -1",
        "log -1e300",
        "log 2.5",
        "log nan",
        "log inf",
        "frames 1e300",
        "frames -1e300",
        "frames 1e7",
        "frames nan",
        "frames -inf",
        "advance 1e300",
        "advance -1e300",
        "advance nan",
        "advance inf",
        "wait 1e300",
        "wait -1",
        "wait nan",
        "shot " + (dir / "x.png").string() + " 1e300",
        "shot " + (dir / "x.png").string() + " 99999999999",
        "shot " + (dir / "x.png").string() + " -1",
        "shot " + (dir / "x.png").string() + " rows",
    };
    std::string script = "time set 2027-01-02T07:00:00Z\ntime zone +02:00\n";
    for (const std::string& line : bad) script += line + "\n";
    script += "time zone -05:30\nlog 0\nframes 0\nquit\n";
    Outcome r = Play(script);
    // Two lines before the bad ones and four after them give the extra 6, so the answer to bad[i]
    // is at i + 2.
    ASSERT_EQ(r.answers.size(), bad.size() + 6) << r.out;
    EXPECT_EQ(r.answers[0]["utc"], "2027-01-02T07:00:00.000Z");
    for (size_t i = 0; i < bad.size(); ++i) {
        const json& a = r.answers[i + 2];
        EXPECT_EQ(a["ok"], false) << bad[i] << " => " << a.dump();
        EXPECT_TRUE(a.contains("error") && a["error"].is_string() &&
                    !a["error"].get<std::string>().empty())
            << bad[i];
    }
    // The minus sign covers the minutes as well: -(5 * 60 + 30) = -330, not -270. The zeros after
    // it show that the lower limits themselves are accepted.
    EXPECT_EQ(r.answers[bad.size() + 2]["offsetMinutes"], -330);
    EXPECT_EQ(r.answers[bad.size() + 3]["lines"], json::array());
    EXPECT_EQ(r.answers[bad.size() + 4]["frames"], 0);
    EXPECT_FALSE(fs::exists(dir / "x.png"));
    EXPECT_EQ(r.exitCode, 0);
}

TEST_F(Console, CommandLineErrorsAndHelp) {
    const fs::path err = dir / "stderr.txt";
    // The runs here may end with a code other than 0, so the code found is passed on to the
    // clean-exit check and then judged by the lines below. A run ended by a signal gives -1, which
    // matches none of them.
    auto status = [&err](const std::string& args) {
        e2e::Run run = e2e::RunToEnd(args, err);
        const int code = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
        e2e::ExpectCleanExit(run.status, err, code, "velquor " + args);
        return code;
    };
    EXPECT_EQ(status("--help"), 0);
    EXPECT_EQ(status("--version"), 0);
    EXPECT_EQ(status("--no-such-flag"), 2);
    EXPECT_EQ(status("--window 12"), 2);
    EXPECT_EQ(status("--seed abc"), 2);
    // A flag that cannot be read ends with 2; this edition name ends with 1 instead.
    EXPECT_EQ(status("--headless --edition '../x' --control"), 1);
}

// The settings window's read-aloud button opens the reader with a text of the edition; the
// device's voice (espeak-ng here) starts and speaks, and the back button returns to the menu,
// whose controls answer again while the reader's are gone.
TEST_F(Console, ReadAloudOpensFromTheSettingsSpeaksAndReturns) {
    // Declared outside the block so that the checks run after the game is gone, when its log can
    // be read whole.
    json reader, scene, spoken, stopped, menu;
    {
        e2e::Velquor game(dir / "data", dir / "reader.err", "de");
        game("frames 3");
        game("call MenuUI.ShowSettingsWindow(true)");
        game("advance 0.5");
        ASSERT_EQ(game("press MainMenu.OpenTTSScene")["ok"], true);
        // espeak-ng starts on its own thread: however long a loaded machine takes, up to 20 s.
        for (int i = 0; i < 40; ++i) {
            game("wait 0.5");
            // An engine error ends the wait as well as a list of voices does; the checks below
            // tell the two apart.
            reader = game.State("SpeechReader");
            if (!reader["_localeStrings"].empty() || reader["_initializeError"] == true) break;
        }
        scene = game.State("SpeechDemoScene");
        EXPECT_EQ(game("press SpeechDemo.Speak")["ok"], true);
        spoken = game.State("SpeechReader");
        EXPECT_EQ(game("press SpeechDemo.Back")["ok"], true);
        game("frames 3");
        stopped = game("call SpeechDemo.Stop");
        menu = game("state MainMenu");
    }
    EXPECT_EQ(reader["_initializeError"], false);
    EXPECT_FALSE(reader["_localeStrings"].empty()) << "the voices of the engine";
    EXPECT_FALSE(scene["text"].get<std::string>().empty()) << "a quote of the edition to read";
    // rfind from position 0 can match only at the start, so this asks that the status begins with
    // "Ready".
    EXPECT_EQ(scene["status"].get<std::string>().rfind("Ready", 0), 0u) << scene;
    EXPECT_EQ(spoken["_speechId"], 1);
    EXPECT_EQ(stopped["ok"], false) << "the reader's controls went with its scene";
    EXPECT_EQ(menu["ok"], true) << "back on the menu";
    std::ifstream log(dir / "data" / "velquor.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("speaking with the voice de"), std::string::npos)
        << "the German edition reads with the German voice";
    EXPECT_EQ(text.find("is not available"), std::string::npos);
}

// `wait` runs the frame loop as the window does: the menu's notes and jewel move, so its
// frames draw; the first question with nothing moving draws once and then rests, waking a
// few times a second; a shot still gets every pixel, drawn for it.
TEST_F(Console, WaitDrawsWhatMovesAndRestsOverAStillQuestion) {
    const fs::path shot = dir / "question.png";
    Outcome r = Play(
        "frames 3\n"
        "advance 2\n"
        "wait 0.5\n"
        "call GameLogic.SetGameMode(classic)\n"
        "call MainMenu.NewGame\n"
        "call GameUI.ShowTutorial(false)\n"
        "advance 3\n"
        "wait 0.5\n"
        "wait 2\n"
        "shot " +
        shot.string() +
        "\n"
        "quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.out;
    ASSERT_EQ(r.answers.size(), 11u) << r.out;
    const json& menu = r.answers[2];
    // (How many frames fit depends on the machine: a debug build draws the whole frame slowly.)
    EXPECT_GE(menu["frames"].get<long>(), 1) << menu;
    EXPECT_EQ(menu["drawn"], menu["frames"]) << "every menu frame moves";
    const json& settled = r.answers[7];
    // The first wait on the question may draw a frame or two that the advance left over. It takes
    // them up, so that the next wait can be held to exactly none.
    EXPECT_LE(settled["drawn"].get<long>(), 2) << settled << ": what the advance left undrawn";
    const json& still = r.answers[8];
    EXPECT_EQ(still["drawn"], 0) << still;
    // Resting means waking about every 0.25 s: 2 / 0.25 is 8 frames, and 2 more are allowed for
    // the edges, 10 in all.
    EXPECT_LE(still["frames"].get<long>(), 2 / 0.25 + 2) << still;
    EXPECT_EQ(r.answers[9]["ok"], true);
    uint32_t w = 0, h = 0;
    int depth = 0, type = 0;
    ASSERT_TRUE(PngHeader(shot, w, h, depth, type));
    EXPECT_EQ(h, 1920u);
}
