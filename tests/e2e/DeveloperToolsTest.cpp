// The developer tools' scenes on the real binary, off-screen on the virtual clock: each runs
// on its own from the command line to its end and exits 0.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Velquor.h"

namespace fs = std::filesystem;

namespace {

// Each test runs one scene of the real binary to its end with RunToEnd, then judges it by its exit
// status, by what it wrote to the error file and, for the screenshots, by the files it left. The
// fixture gives the test an emptied folder named after the process id and the test, so parallel
// runs don't share data, and removes it afterwards. Lines picks the log lines the tests count and
// compare.
class DeveloperTools : public ::testing::Test {
 protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velquor-tools-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The lines of `text` holding `fragment`, in order.
    static std::vector<std::string> Lines(const std::string& text, const std::string& fragment) {
        std::vector<std::string> found;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            // A last line without a newline ends at the end of the text: for "a\nb" the second
            // pass has start 2 and end 3, then start becomes 4 and the loop stops. Empty text
            // gives no lines.
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(start, end - start);
            if (line.find(fragment) != std::string::npos) found.push_back(line);
            start = end + 1;
        }
        return found;
    }
};

}  // namespace

// A shorter run than the 2000 games of a full test run, the same from its first to its
// last line.
TEST_F(DeveloperTools, PlaytestPlaysItsGamesThenLogsTheRateAndExits) {
    const fs::path err = dir / "playtest.err";
    e2e::Run run =
        e2e::RunToEnd("--scene playtest --headless --virtual-time --seed 5 --data-dir '" +
                          (dir / "data").string() + "' --set playtest.games=40",
                      err);
    e2e::ExpectCleanExit(run.status, err);
    const std::string text = e2e::ReadText(err);
    const std::vector<std::string> counts = Lines(text, "TEST NO: ");
    // Stops the test on a wrong count, as front() and back() below must not be called on an empty
    // vector. The games count down, so 40 of them run from 39 to 0.
    ASSERT_EQ(counts.size(), 40u) << text;
    EXPECT_NE(counts.front().find("[GameLogicChecker] TEST NO: 39"), std::string::npos);
    EXPECT_NE(counts.back().find("[GameLogicChecker] TEST NO: 0"), std::string::npos);
    const std::vector<std::string> ends = Lines(
        text, "[GameLogicChecker] ==================Finished===================================");
    ASSERT_EQ(ends.size(), 1u);
    const size_t finishedAt = text.find(ends.front());
    // 560 is 40 games of 14 questions each.
    const size_t rateAt = text.find("40 games, 560 questions answered in ");
    // This has to stop the test: npos is the largest size_t, so a missing rate line would pass the
    // order check below.
    ASSERT_NE(rateAt, std::string::npos) << text;
    EXPECT_GT(rateAt, finishedAt);
    EXPECT_NE(text.find("questions/s", rateAt), std::string::npos);
    EXPECT_TRUE(Lines(text, "error: ").empty()) << "the run logged errors:\n" << text;
}

TEST_F(DeveloperTools, ScreenshotTourWritesEachEditionsShotsThenExits) {
    const fs::path err = dir / "shots.err";
    const fs::path out = dir / "out";
    e2e::Run run = e2e::RunToEnd(
        "--scene screenshots --editions en,RU,XX --headless --virtual-time --seed 5 --data-dir '" +
            (dir / "data").string() + "' --set tools.outputFolder='" + out.string() +
            "' --set tools.resWidth=255 --set tools.resHeight=330",
        err);
    e2e::ExpectCleanExit(run.status, err);
    const std::string text = e2e::ReadText(err);
    EXPECT_EQ(Lines(text, "[Scenes] the screenshot tour has no edition \"XX\"").size(), 1u);
    EXPECT_EQ(Lines(text, "==========THE END=============").size(), 1u) << text;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out / "screenshots"))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order. The expected names are built already sorted, EN
    // before RU and single digits 0 to 6, so the two lists compare directly.
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (const char* lang : {"EN", "RU"})
        for (int n = 0; n <= 6; ++n)
            expected.push_back(std::string("screen_") + lang + "_" + std::to_string(n) + ".png");
    EXPECT_EQ(names, expected);
    // Two known editions with seven shots each make 14; XX adds none.
    EXPECT_EQ(Lines(text, "Took screenshot to: " + (out / "screenshots").string()).size(), 14u);
}
