// The plain store on disks that misbehave, as a player's disk does: a read-only folder, a
// disk that fills up, another program holding the file's lock. (A folder cannot turn
// read-only under a process that has files in it open for writing.) The values already on the
// disk are read and never overwritten, the store says what is wrong, each failing flush is
// logged once, and the changes reach the disk as soon as the fault clears.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "StoreTestSupport.h"
#include "platform/desktop/SqlitePrefs.h"
#include "support/SmallDisk.h"
#include "support/SqliteShell.h"

namespace {

using host::StoreProblem;
using stores_test::LogRecorder;
using stores_test::ReadFile;
using test_support::SmallDisk;

constexpr int kBigValues = 200;
std::string BigKey(int i) { return "note " + std::to_string(i); }
std::string BigValue(int i) { return std::string(3000, static_cast<char>('a' + i % 26)); }

struct Disk {
    SmallDisk disk{8u << 20};
    std::string path = disk / "data/prefs.sqlite";
    std::unique_ptr<test_support::SqliteShell> other;
};

struct Fault {
    const char* name;
    bool beforeOpen;  // the fault is there when the game starts, or comes mid-session
    StoreProblem problem;
    std::function<bool(Disk&)> apply;
    std::function<void(Disk&)> clear;
};

void SaveStartingValues(const std::string& path) {
    desktop::SqlitePrefs prefs(path);
    prefs.SetInt("bank", 5000);
    prefs.SetString("name", "Ada");
    ASSERT_TRUE(prefs.Save());
}

}  // namespace

TEST(StoreFaults, AStoreThatCannotBeWrittenKeepsWhatItReadAndSavesOnceTheFaultClears) {
    const std::vector<Fault> faults = {
        {"a read-only folder at start", true, StoreProblem::ReadOnly,
         [](Disk& d) { return d.disk.SetReadOnly(true); },
         [](Disk& d) { d.disk.SetReadOnly(false); }},
        {"a full disk at start", true, StoreProblem::DiskFull,
         [](Disk& d) {
             d.disk.Fill();
             return true;
         },
         [](Disk& d) { d.disk.Free(); }},
        {"the disk fills mid-session", false, StoreProblem::DiskFull,
         [](Disk& d) {
             d.disk.Fill();
             return true;
         },
         [](Disk& d) { d.disk.Free(); }},
        {"another program holds the write lock", false, StoreProblem::Locked,
         [](Disk& d) {
             d.other = std::make_unique<test_support::SqliteShell>(d.path, "BEGIN IMMEDIATE;");
             return d.other->Holding();
         },
         [](Disk& d) { d.other->Release(); }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        Disk d;
        if (!d.disk.Ok()) GTEST_SKIP() << d.disk.Why();
        SaveStartingValues(d.path);
        if (fault.beforeOpen) {
            ASSERT_TRUE(fault.apply(d));
        }

        LogRecorder log;
        auto prefs = std::make_unique<desktop::SqlitePrefs>(d.path);
        EXPECT_EQ(prefs->GetInt("bank"), 5000) << "what is on the disk is read";
        EXPECT_EQ(prefs->GetString("name"), "Ada");
        EXPECT_TRUE(prefs->Health().readable);
        if (!fault.beforeOpen) {
            ASSERT_TRUE(fault.apply(d));
        }

        prefs->SetInt("bank", 8000);
        for (int i = 0; i < kBigValues; ++i) prefs->SetString(BigKey(i), BigValue(i));
        EXPECT_FALSE(prefs->Save());
        EXPECT_FALSE(prefs->Save()) << "retried while the fault lasts";
        host::StoreHealth health = prefs->Health();
        EXPECT_TRUE(health.readable);
        EXPECT_FALSE(health.saving);
        EXPECT_EQ(health.problem, fault.problem) << health.detail;
        EXPECT_LE(log.Matching("[Prefs] cannot save").size(), 1u) << "one line per fault";
        EXPECT_EQ(prefs->GetInt("bank"), 8000) << "the changes wait in memory";

        fault.clear(d);
        EXPECT_TRUE(prefs->Save());
        EXPECT_TRUE(prefs->Health().Fine());
        prefs.reset();

        desktop::SqlitePrefs reopened(d.path);
        EXPECT_TRUE(reopened.Health().Fine());
        EXPECT_EQ(reopened.GetInt("bank"), 8000);
        EXPECT_EQ(reopened.GetString("name"), "Ada");
        for (int i = 0; i < kBigValues; ++i)
            ASSERT_EQ(reopened.GetString(BigKey(i)), BigValue(i)) << BigKey(i);
    }
}

// A file another program keeps to itself cannot even be read: the store says its values
// are not the player's, and nothing it does in the meantime reaches the file.
TEST(StoreFaults, AStoreThatCannotBeReadIsNeverWrittenOver) {
    Disk d;
    if (!d.disk.Ok()) GTEST_SKIP() << d.disk.Why();
    SaveStartingValues(d.path);
    const std::string before = ReadFile(d.path);
    {
        test_support::SqliteShell other(
            d.path, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT 1;");
        ASSERT_TRUE(other.Holding());
        LogRecorder log;
        desktop::SqlitePrefs prefs(d.path);
        host::StoreHealth health = prefs.Health();
        EXPECT_FALSE(health.readable);
        EXPECT_FALSE(health.saving);
        EXPECT_EQ(health.problem, StoreProblem::Locked) << health.detail;
        EXPECT_FALSE(prefs.HasKey("bank"));
        other.Release();

        prefs.SetInt("bank", 10);
        EXPECT_FALSE(prefs.Save()) << "values that stand in for unread ones are never flushed";
        EXPECT_FALSE(prefs.Health().readable);
    }
    desktop::SqlitePrefs reopened(d.path);
    EXPECT_TRUE(reopened.Health().Fine());
    EXPECT_EQ(reopened.GetInt("bank"), 5000);
    EXPECT_TRUE(ReadFile(d.path) == before) << "the file changed";
}
