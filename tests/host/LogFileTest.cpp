/*
 * Writes numbered lines through the static host::Log into a temporary folder, then reads the files
 * back to see which lines survive. With a limit, the file at the path holds the latest lines and
 * `.1` those just before them, so the two read in that order give one unbroken run. Every test
 * closes the log before its final read, and the fixture closes it again because the log outlives a
 * test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/log.h"
#include "support/TempFolder.h"

namespace {

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class LogFile : public ::testing::Test {
 protected:
    void SetUp() override { host::Log::SetStderr(false); }
    // Also runs when an ASSERT has left the test body early, so no later test logs into this
    // folder.
    void TearDown() override {
        host::Log::CloseFile();
        host::Log::SetStderr(true);
    }
    test_support::TempFolder folder_{"log"};
};

// Lines of varied length, numbered, so a gap or a reordering across the two files shows.
std::string Message(int i) { return "line " + std::to_string(i) + std::string(i % 37, 'x'); }

TEST_F(LogFile, RotatesAtTheLimitKeepingEveryLineNewerThanTheOldFile) {
    const std::string path = folder_ / "velquor.log";
    constexpr uint64_t kLimit = 1000;
    ASSERT_TRUE(host::Log::OpenFile(path, kLimit));
    size_t longest = 0;
    std::vector<std::string> written;
    for (int i = 0; i < 400; ++i) {
        host::Log::Info("Test", Message(i));
        written.push_back("info: [Test] " + Message(i));
        // The extra 1 is the newline, which counts towards the file's size.
        longest = std::max(longest, written.back().size() + 1);
        // A file may pass the limit by no more than one line.
        ASSERT_LE(std::filesystem::file_size(path), kLimit + longest) << "after line " << i;
        if (std::filesystem::exists(path + ".1")) {
            ASSERT_LE(std::filesystem::file_size(path + ".1"), kLimit + longest);
        }
    }
    host::Log::CloseFile();

    std::vector<std::string> older = ReadLines(path + ".1");
    std::vector<std::string> newer = ReadLines(path);
    ASSERT_FALSE(older.empty());
    ASSERT_FALSE(newer.empty());
    std::vector<std::string> kept = older;
    kept.insert(kept.end(), newer.begin(), newer.end());
    // What survives is exactly the latest lines, in order: only lines older than `.1` are gone.
    ASSERT_LE(kept.size(), written.size());
    // The last kept.size() written lines, so a gap, a duplicate or a swap makes the comparison
    // fail.
    std::vector<std::string> tail(written.end() - static_cast<long>(kept.size()), written.end());
    EXPECT_EQ(kept, tail);
    EXPECT_EQ(folder_.Names("velquor.log"),
              (std::vector<std::string>{"velquor.log", "velquor.log.1"}));
}

TEST_F(LogFile, ReopeningCountsWhatTheFileAlreadyHolds) {
    const std::string path = folder_ / "velquor.log";
    {
        std::ofstream old(path);
        old << std::string(900, 'o') << '\n';
    }
    ASSERT_TRUE(host::Log::OpenFile(path, 1000));
    // The file holds 901 bytes and this line adds 13 + 200 + 1 = 214. The sum of 1115 passes 1000,
    // so the old content moves to `.1` first.
    host::Log::Info("Test", std::string(200, 'n'));
    host::Log::CloseFile();
    EXPECT_EQ(ReadLines(path + ".1"), (std::vector<std::string>{std::string(900, 'o')}));
    EXPECT_EQ(ReadLines(path), (std::vector<std::string>{"info: [Test] " + std::string(200, 'n')}));
}

TEST_F(LogFile, WithoutALimitTheFileOnlyGrows) {
    const std::string path = folder_ / "velquor.log";
    ASSERT_TRUE(host::Log::OpenFile(path));
    for (int i = 0; i < 200; ++i) host::Log::Info("Test", Message(i));
    host::Log::CloseFile();
    EXPECT_EQ(ReadLines(path).size(), 200u);
    EXPECT_FALSE(std::filesystem::exists(path + ".1"));
}

}  // namespace
