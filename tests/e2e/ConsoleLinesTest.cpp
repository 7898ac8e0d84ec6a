// The console's answers to lines it refuses, on the real binary: the game answers each with
// its reason, skips comments and blank lines without an answer, and goes on with the next.

#include <gtest/gtest.h>
#include <unistd.h>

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

// Feeds a whole script to the game and compares its standard output, one JSON answer a line, with
// what each command should give. Answers are matched by position alone, so a line that wrongly
// gains or loses an answer shifts the rest; the tests therefore check the count before indexing.
class ConsoleLines : public ::testing::Test {
 protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velquor-lines-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // `clock` is put into the command line as it stands, so an empty string runs the game without
    // the virtual clock. A line that is not JSON becomes a discarded value instead of an exception
    // and still keeps its place.
    std::vector<json> Answers(const std::string& script, const std::string& clock) {
        const fs::path file = dir / "script.txt";
        std::ofstream(file) << script;
        const fs::path err = dir / "stderr.txt";
        e2e::Run run =
            e2e::RunToEnd("--headless " + clock + " --seed 1 --data-dir '" +
                              (dir / "data").string() + "' --script '" + file.string() + "'",
                          err);
        e2e::ExpectCleanExit(run.status, err);
        std::vector<json> answers;
        std::istringstream lines(run.out);
        std::string line;
        while (std::getline(lines, line)) answers.push_back(json::parse(line, nullptr, false));
        return answers;
    }
};

}  // namespace

TEST_F(ConsoleLines, RefusedLinesAnswerTheirReasonAndTheNextLineRuns) {
    const std::vector<json> a = Answers(
        "# a comment\n"
        "\n"
        "advance 86400.5\n"
        "frames 1e300\n"
        "time zone +15:00\n"
        "jump\n"
        "  frames 2  \r\n"
        "quit\n",
        "--virtual-time");
    // Eight lines go in, and the comment and the blank one give no answer, which leaves six.
    ASSERT_EQ(a.size(), 6u);
    const char* errors[] = {
        "advance takes 0 to 86400 seconds", "frames takes a whole number, 0 to 1000000",
        "time zone takes an offset of at most 14 hours, like +02:00", "unknown command \"jump\""};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i]["ok"], false) << i;
        EXPECT_EQ(a[i]["error"], errors[i]) << i;
    }
    // The spaces around the command and the carriage return are dropped before it is read.
    EXPECT_EQ(a[4], (json{{"ok", true}, {"frames", 2}}));
    EXPECT_EQ(a[5], (json{{"ok", true}}));
}

TEST_F(ConsoleLines, TimeCommandsWithoutTheVirtualClockAreRefusedForThatFirst) {
    const std::vector<json> a =
        Answers("time zone +15:00\ntime set 2027-01-02T07:00:00Z\nquit\n", "");
    // +15:00 is also beyond the 14-hour limit, yet the answer names the missing clock, so that
    // check comes before the argument is looked at.
    ASSERT_EQ(a.size(), 3u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(a[i]["error"], "time needs --virtual-time") << i;
}
