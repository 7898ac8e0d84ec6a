// The desktop plain store on real files: durability across a killed process, all-or-nothing
// flushes, and damaged files moved aside with their bytes kept.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "platform/desktop/SqlitePrefs.h"

namespace {

using stores_test::LogRecorder;
using stores_test::ReadFile;
using stores_test::TempFolder;
using stores_test::WriteFile;

// Puts the plain store through process death, a file size limit and damaged bytes, and judges it
// by what a SqlitePrefs finds on the same path afterwards. Forked children do the dangerous part:
// they are killed with SIGKILL, so no destructor can flush for them, or run under the limit inside
// InChild(), which brings their verdict back through a pipe. The parent waits for a child before
// it opens the child's file. The damage tests write prepared bytes and logs before opening, then
// look at which files were moved aside and what they hold.
std::string Describe(int status) {
    if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Runs `body` in a forked child and returns what it reported: empty when every check in it
// held. The child leaves with _exit so no test framework teardown runs twice.
std::string InChild(const std::function<std::string()>& body) {
    // The pipe carries the child's text to the parent, since a failed EXPECT in a forked child
    // would be counted in the child's copy of GoogleTest and lost.
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string report = body();
        if (!report.empty() && ::write(fds[1], report.data(), report.size()) < 0) ::_exit(3);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[256];
    // Ends when the child's exit closes the last write end, which is why the parent has closed its
    // own copy above. Reading comes before waitpid() so that a long report cannot fill the pipe
    // and leave both waiting.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that crashed may have reported nothing; adding its status keeps the result from
    // being empty, which callers take for success.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " (child " + Describe(status) + ")";
    return report;
}

TEST(SqlitePrefs, AFlushThatReturnedSurvivesAKilledProcess) {
    TempFolder folder;
    std::string path = folder / "prefs.db";

    pid_t pid = ::fork();
    if (pid == 0) {
        desktop::SqlitePrefs prefs(path);
        prefs.SetInt("flushed", 1);
        prefs.SetString("flushed text", "yes");
        prefs.SetInt("changed after the flush", 10);
        // This commit is the line between what must survive and what must not. The two sets and
        // the delete after it are not flushed, and SIGKILL ends the process without destructors,
        // so 10 and "yes" are expected later, not 11 and a missing key.
        if (!prefs.IsOpen() || !prefs.Save()) ::_exit(2);
        prefs.SetInt("changed after the flush", 11);
        prefs.SetInt("never flushed", 5);
        prefs.DeleteKey("flushed text");
        ::kill(::getpid(), SIGKILL);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << Describe(status);

    LogRecorder log;
    desktop::SqlitePrefs reopened(path);
    ASSERT_TRUE(reopened.IsOpen());
    EXPECT_EQ(reopened.GetInt("flushed"), 1);
    EXPECT_EQ(reopened.GetString("flushed text"), "yes");
    EXPECT_EQ(reopened.GetInt("changed after the flush"), 10);
    EXPECT_FALSE(reopened.HasKey("never flushed"));
    EXPECT_FALSE(log.AnyContains("[Prefs]")) << log.Lines().front();
    EXPECT_TRUE(folder.Names("prefs.db.corrupt").empty());
}

// The child flushes in a loop and acknowledges each flush that returned; it is killed at
// whatever point it has reached. Every acknowledged flush must be there, and each flush must
// be whole: the keys written together always agree.
TEST(SqlitePrefs, AKillDuringFlushesLosesNothingAcknowledgedAndNeverTearsAFlush) {
    TempFolder folder;
    std::string path = folder / "prefs.db";
    constexpr int kKeysPerFlush = 20;
    constexpr int kAcksBeforeKill = 40;

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        desktop::SqlitePrefs prefs(path);
        if (!prefs.IsOpen()) ::_exit(2);
        for (int round = 1;; ++round) {
            // The keys of a round all carry the round number, 22 of them with the twenty numbered
            // ones, so a torn flush shows as keys that disagree.
            prefs.SetInt("round", round);
            prefs.SetString("round text", std::to_string(round));
            for (int k = 0; k < kKeysPerFlush; ++k) prefs.SetInt("key " + std::to_string(k), round);
            if (!prefs.Save()) ::_exit(3);
            // Sent after Save() has returned, so a number in the pipe is a promise that the round
            // is on the file.
            if (::write(fds[1], &round, sizeof round) != sizeof round) ::_exit(4);
        }
    }
    ::close(fds[1]);
    int acknowledged = 0;
    int round = 0;
    // Stops at round 40, or when the child dies early: with the parent's write end closed, read()
    // then returns 0 instead of waiting forever.
    while (acknowledged < kAcksBeforeKill && ::read(fds[0], &round, sizeof round) == sizeof round)
        acknowledged = round;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Acknowledgements written between the last read and the kill count too.
    while (::read(fds[0], &round, sizeof round) == sizeof round) acknowledged = round;
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << Describe(status);
    ASSERT_GE(acknowledged, kAcksBeforeKill);

    LogRecorder log;
    desktop::SqlitePrefs reopened(path);
    ASSERT_TRUE(reopened.IsOpen());
    int found = reopened.GetInt("round");
    // Can be one more than acknowledged: a kill between Save() and the pipe write leaves round 41,
    // say, in the file with 40 as the last number sent.
    EXPECT_GE(found, acknowledged);
    EXPECT_EQ(reopened.GetString("round text"), std::to_string(found));
    for (int k = 0; k < kKeysPerFlush; ++k)
        EXPECT_EQ(reopened.GetInt("key " + std::to_string(k)), found) << "key " << k;
    EXPECT_FALSE(log.AnyContains("[Prefs]"));
    EXPECT_TRUE(folder.Names("prefs.db.corrupt").empty());
}

// A flush whose writes fail part-way (the file may not grow past a few pages) must leave the
// file exactly as before, report failure, and keep every change pending for the next flush.
TEST(SqlitePrefs, AFailedFlushWritesNothingAndKeepsTheChangesPending) {
    TempFolder folder;
    std::string path = folder / "prefs.db";
    // 300 values of 200 characters come to 60000 bytes, about fifteen pages of 4096, while the
    // limit below leaves room for two.
    constexpr int kKeys = 300;
    auto bulkKey = [](int i) { return "bulk " + std::to_string(i); };
    auto bulkValue = [](int i) { return std::string(200, static_cast<char>('a' + i % 26)); };

    // Runs in a child because the signal setting and the file size limit apply to the whole
    // process and would reach the tests that follow.
    std::string report = InChild([&]() -> std::string {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending us
        LogRecorder log;
        desktop::SqlitePrefs prefs(path);
        prefs.SetString("before", "kept");
        prefs.SetInt("changed", 1);
        if (!prefs.IsOpen() || !prefs.Save()) return "the first flush failed";

        for (int i = 0; i < kKeys; ++i) prefs.SetString(bulkKey(i), bulkValue(i));
        prefs.DeleteKey("before");
        prefs.SetInt("changed", 2);

        rlimit normal{};
        ::getrlimit(RLIMIT_FSIZE, &normal);
        // The soft limit alone is lowered. The hard limit stays as it was, so the process may
        // raise the soft one again for the retry.
        rlimit tight = normal;
        // Room for two more pages in the log: a flush of one key at a time would get its
        // first keys in, a single transaction cannot.
        tight.rlim_cur = std::filesystem::file_size(path + "-wal") + 2 * (4096 + 24);
        ::setrlimit(RLIMIT_FSIZE, &tight);
        bool saved = prefs.Save();
        ::setrlimit(RLIMIT_FSIZE, &normal);
        if (saved) return "a flush beyond the size limit reported success";
        if (!log.AnyContains("[Prefs] cannot save")) return "the failed flush was not logged";

        {
            // A second store on the path sees the file rather than the pending changes that
            // `prefs` holds: the delete, the 2 and the bulk keys may not show here.
            desktop::SqlitePrefs other(path);
            if (!other.IsOpen()) return "a second reader could not open the file";
            if (other.GetString("before") != "kept") return "the failed flush deleted a key";
            if (other.GetInt("changed") != 1) return "the failed flush changed a key";
            for (int i = 0; i < kKeys; ++i)
                if (other.HasKey(bulkKey(i))) return "the failed flush wrote " + bulkKey(i);
        }
        if (prefs.GetInt("changed") != 2) return "the failed flush lost the value in memory";
        if (!prefs.Save()) return "the retried flush failed";
        desktop::SqlitePrefs other(path);
        if (other.HasKey("before")) return "the retried flush lost the delete";
        if (other.GetInt("changed") != 2) return "the retried flush lost a change";
        for (int i = 0; i < kKeys; ++i)
            if (other.GetString(bulkKey(i)) != bulkValue(i))
                return "the retried flush lost " + bulkKey(i);
        return "";
    });
    EXPECT_EQ(report, "");
}

// A healthy file of several pages, as the game leaves it on quit.
std::string HealthyFileBytes(const TempFolder& folder) {
    std::string path = folder / "healthy.db";
    {
        // No Save() here: closing the store has to flush. The bytes are read after that from the
        // main file alone, so the values must no longer sit in the log.
        desktop::SqlitePrefs prefs(path);
        for (int i = 0; i < 300; ++i)
            prefs.SetString("key " + std::to_string(i), std::string(200, 'v'));
    }
    return ReadFile(path);
}

struct Damage {
    const char* name;
    std::function<std::string(const std::string& healthy)> make;
};

std::string RandomBytes(size_t count) {
    std::mt19937 gen(7);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(gen() & 0xff);
    return bytes;
}

TEST(SqlitePrefs, DamagedFilesAreMovedAsideWithTheirBytesAndTheStoreStartsEmpty) {
    const std::vector<Damage> damages = {
        {"random bytes", [](const std::string&) { return RandomBytes(8192); }},
        {"a text file", [](const std::string&) { return std::string("money=1000000\n"); }},
        {"an empty file", [](const std::string&) { return std::string(); }},
        {"a truncated header", [](const std::string& h) { return h.substr(0, 40); }},
        {"a body cut short", [](const std::string& h) { return h.substr(0, 3 * 4096); }},
        {"a zeroed first page",
         [](const std::string& h) { return std::string(4096, '\0') + h.substr(4096); }},
        {"a scrambled interior page",
         [](const std::string& h) {
             // Overwrites bytes 8192 to 12287, the third page, and leaves the first page with the
             // file header whole, so looking at the header is not enough to find this damage.
             std::string bytes = h;
             for (size_t i = 2 * 4096; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xa5);
             return bytes;
         }},
    };
    TempFolder scratch;
    const std::string healthy = HealthyFileBytes(scratch);
    ASSERT_GT(healthy.size(), 5u * 4096);
    const std::string staleLog = "leftover log of the damaged file";
    const std::regex movedName(R"(prefs\.db\.corrupt-\d{8}T\d{6}Z)");

    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        TempFolder folder;
        std::string path = folder / "prefs.db";
        const std::string bytes = damage.make(healthy);
        WriteFile(path, bytes);
        // A log beside the damaged file has to move with it; left behind, it would lie next to the
        // new store's file.
        WriteFile(path + "-wal", staleLog);

        LogRecorder log;
        {
            desktop::SqlitePrefs prefs(path);
            ASSERT_TRUE(prefs.IsOpen());
            EXPECT_FALSE(prefs.HasKey("key 0"));
            EXPECT_EQ(prefs.Health().problem, host::StoreProblem::MovedAside);
            EXPECT_TRUE(prefs.Health().saving);
            prefs.SetInt("after", 1);
            EXPECT_TRUE(prefs.Save());
        }

        // The file and its log; the shared-memory index may come along, it holds nothing.
        std::vector<std::string> moved = folder.Names("prefs.db.corrupt");
        // At least two names, because the shared-memory file may or may not be there. The pattern
        // has no room for a suffix, so moved[0] is the database itself and the others are compared
        // with its name.
        ASSERT_GE(moved.size(), 2u);
        ASSERT_TRUE(std::regex_match(moved[0], movedName)) << moved[0];
        EXPECT_EQ(ReadFile(folder / moved[0]), bytes);
        EXPECT_EQ(ReadFile(folder / (moved[0] + "-wal")), staleLog);
        for (const std::string& name : moved)
            EXPECT_TRUE(name == moved[0] || name == moved[0] + "-wal" || name == moved[0] + "-shm")
                << name;

        std::vector<std::string> errors = log.Matching("[Prefs]");
        bool namesBoth = false;
        // The space after the path matters: the new name starts with the old one, so a search for
        // the bare path would be met by the moved name alone.
        for (const std::string& line : errors)
            namesBoth |= line.find(path + " ") != std::string::npos &&
                         line.find(folder / moved[0]) != std::string::npos;
        EXPECT_TRUE(namesBoth) << (errors.empty() ? "no [Prefs] line" : errors.back());

        desktop::SqlitePrefs reopened(path);
        EXPECT_EQ(reopened.GetInt("after"), 1);
        EXPECT_EQ(folder.Names("prefs.db.corrupt"), moved);
    }

    // The healthy file itself is used as it is.
    TempFolder folder;
    WriteFile(folder / "prefs.db", healthy);
    desktop::SqlitePrefs prefs(folder / "prefs.db");
    EXPECT_EQ(prefs.GetString("key 299"), std::string(200, 'v'));
    EXPECT_TRUE(folder.Names("prefs.db.corrupt").empty());
}

// A process killed mid-session leaves its commits in the write-ahead log. SQLite stops at the
// first frame there that does not check out and drops the rest without a word, so a
// damaged committed frame must count as a damaged store; a frame cut short at the end (a
// killed write that was never acknowledged) must not.
TEST(SqlitePrefs, CommittedLogFramesThatNoLongerReadBackAreDamage) {
    TempFolder scratch;
    const std::string source = scratch / "prefs.db";
    constexpr int kCommits = 5;
    auto key = [](int i) { return "commit " + std::to_string(i); };
    const std::string value(2000, 'c');
    pid_t pid = ::fork();
    if (pid == 0) {
        // Ended by SIGKILL, the child never closes the store, so SQLite gets no chance to copy the
        // log into the main file and remove it.
        desktop::SqlitePrefs prefs(source);
        for (int i = 0; i < kCommits; ++i) {
            prefs.SetString(key(i), value);
            if (!prefs.Save()) ::_exit(1);
        }
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << Describe(status);
    const std::string db = ReadFile(source);
    const std::string wal = ReadFile(source + "-wal");
    ASSERT_GT(wal.size(), 32u);
    // The log header stores its numbers with the high byte first. The casts to unsigned char
    // matter because a plain char may be signed, and a byte above 0x7f would then be negative.
    auto be32 = [&wal](size_t at) {
        return uint32_t{static_cast<unsigned char>(wal[at])} << 24 |
               uint32_t{static_cast<unsigned char>(wal[at + 1])} << 16 |
               uint32_t{static_cast<unsigned char>(wal[at + 2])} << 8 |
               uint32_t{static_cast<unsigned char>(wal[at + 3])};
    };
    const size_t pageSize = be32(8);
    // A log is a 32-byte header, with the page size at offset 8, followed by frames of a 24-byte
    // header and one page each; with 4096-byte pages a frame takes 4120 bytes.
    const size_t frameSize = 24 + pageSize;
    ASSERT_GE((wal.size() - 32) / frameSize, static_cast<size_t>(kCommits));

    struct Case {
        const char* name;
        std::function<std::string(std::string)> alter;
        bool damaged;
    };
    const std::vector<Case> cases = {
        {"as the kill left it", [](std::string w) { return w; }, false},
        {"a frame cut short after the last commit",
         [&](std::string w) {
             // Made to look like the log's next frame: page number 2, a zero that marks it as no
             // commit, and the log's own salts. The checksums stay filler, so they do not match
             // and the frame has to be passed over as an unfinished write.
             std::string frame(frameSize, '\x5a');
             frame.replace(0, 8, std::string("\0\0\0\x02\0\0\0\0", 8));
             frame.replace(8, 8, w.substr(16, 8));  // this log's salts
             return w + frame;
         },
         false},
        {"a byte of the first committed frame flipped",
         [&](std::string w) {
             // With 4096-byte pages this is byte 32 + 24 + 2048 = 2104, in the middle of the first
             // frame's page. SQLite's checksums run on from frame to frame, so the commits after
             // it are cut off too.
             w[32 + 24 + pageSize / 2] ^= 0x01;
             return w;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / "prefs.db";
        WriteFile(path, db);
        const std::string altered = c.alter(wal);
        WriteFile(path + "-wal", altered);
        LogRecorder log;
        desktop::SqlitePrefs prefs(path);
        ASSERT_TRUE(prefs.IsOpen());
        const std::vector<std::string> moved = folder.Names("prefs.db.corrupt");
        if (c.damaged) {
            EXPECT_EQ(prefs.Health().problem, host::StoreProblem::MovedAside);
            ASSERT_FALSE(moved.empty());
            EXPECT_TRUE(ReadFile(folder / (moved[0] + "-wal")) == altered) << "the log is kept";
            EXPECT_TRUE(log.AnyContains("write-ahead log"));
        } else {
            EXPECT_TRUE(moved.empty());
            EXPECT_TRUE(prefs.Health().Fine());
            for (int i = 0; i < kCommits; ++i) EXPECT_EQ(prefs.GetString(key(i)), value) << key(i);
        }
    }
}

TEST(SqlitePrefs, DamagedFilesInTheSameSecondAreAllKept) {
    TempFolder folder;
    std::string path = folder / "prefs.db";
    const std::vector<std::string> contents = {"first damaged file", "second damaged file",
                                               "third damaged file"};
    // Each round closes the store before the next content is written, and the moved names carry
    // the time to the second, so the rounds are likely to ask for the same name.
    for (const std::string& content : contents) {
        WriteFile(path, content);
        desktop::SqlitePrefs prefs(path);
        ASSERT_TRUE(prefs.IsOpen());
    }
    std::vector<std::string> kept;
    // Contents are compared, not names, and sorted, since the order of the names need not be the
    // order of damage. A file lost to a name clash would leave fewer than three.
    for (const std::string& name : folder.Names("prefs.db.corrupt"))
        kept.push_back(ReadFile(folder / name));
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> expected = contents;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
}

// A file that cannot be opened is not damage: nothing is moved, the game plays on with the
// values in memory, and every flush reports failure.
TEST(SqlitePrefs, AnUnopenablePathIsLeftAloneAndTheStoreRunsInMemory) {
    TempFolder folder;
    std::string path = folder / "prefs.db";
    // A directory at the path cannot be opened as a database, whatever rights the tests run with.
    std::filesystem::create_directory(path);
    WriteFile(path + "/inside", "kept");

    LogRecorder log;
    desktop::SqlitePrefs prefs(path);
    EXPECT_FALSE(prefs.IsOpen());
    EXPECT_EQ(prefs.Path(), path);
    EXPECT_FALSE(prefs.Health().readable) << "what is at the path was not read";
    EXPECT_FALSE(prefs.Health().saving);
    prefs.SetInt("money", 5);
    EXPECT_EQ(prefs.GetInt("money"), 5);
    EXPECT_FALSE(prefs.Save());
    EXPECT_TRUE(log.AnyContains("[Prefs] cannot save 1 changed preferences"));
    EXPECT_EQ(prefs.GetInt("money"), 5);
    EXPECT_TRUE(folder.Names("prefs.db.corrupt").empty());
    EXPECT_EQ(ReadFile(path + "/inside"), "kept");
}

TEST(SqlitePrefs, ReopeningFlushesThePreviousFile) {
    TempFolder folder;
    desktop::SqlitePrefs prefs(folder / "a.db");
    // No Save(): opening b.db has to write this to a.db first and then drop it from memory, or it
    // would show up under b.db.
    prefs.SetInt("in a", 1);
    ASSERT_TRUE(prefs.Open(folder / "b.db"));
    EXPECT_FALSE(prefs.HasKey("in a"));
    EXPECT_EQ(prefs.Path(), folder / "b.db");
    ASSERT_TRUE(prefs.Open(folder / "a.db"));
    EXPECT_EQ(prefs.GetInt("in a"), 1);
}

}  // namespace
