// One game process per data folder, on the real binary: a second one on the folder of a
// running game refuses to start and touches nothing, the first plays on and keeps what it
// won, and once it has quit the folder opens again.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Velquor.h"

namespace fs = std::filesystem;
using e2e::Velquor;

namespace {

class DataFolder : public ::testing::Test {
 protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velquor-folder-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

}  // namespace

TEST_F(DataFolder, ASecondGameOnTheSameFolderRefusesToStart) {
    const fs::path data = dir / "data";
    Velquor first(data, dir / "first.err");
    ASSERT_EQ(first("frames 3")["ok"], true);  // past start-up: the folder is locked
    const auto storeBefore = fs::last_write_time(data / "prefs.sqlite");

    const fs::path secondErr = dir / "second.err";
    e2e::Run second = e2e::RunToEnd(
        "--headless --virtual-time --seed 3 --control --data-dir '" + data.string() + "'",
        secondErr);
    e2e::ExpectCleanExit(second.status, secondErr, 1, "the second velquor");
    EXPECT_EQ(second.out, "") << "it answered no console command";
    const std::string message = e2e::ReadText(secondErr);
    EXPECT_NE(message.find("velquor is already running with the data folder " + data.string()),
              std::string::npos)
        << message;
    EXPECT_EQ(fs::last_write_time(data / "prefs.sqlite"), storeBefore);

    // The first game plays on: a wrong answer on question 6 keeps the 5,000 safe haven.
    e2e::PlayTo(first, "classic", 6);
    first.Answer(false);
    first("advance 5");
    first("call GameLogic.GameOver");
    EXPECT_EQ(first("secure newHighscore")["value"], "5000");
    first.Quit();

    const std::string fileLog = e2e::ReadText(data / "velquor.log");
    EXPECT_NE(fileLog.find("another velquor process holds the data folder " + data.string()),
              std::string::npos)
        << "the log file says why the second one did not start";

    // With the first one gone the folder is free, and the prize was stored.
    Velquor third(data, dir / "third.err");
    EXPECT_EQ(third("secure newHighscore")["value"], "5000");
}
