// Store faults as a player meets them, on the real binary and a disk of its own: the game says
// on screen that progress is not being saved and why, shows the bank it read (never a 0 it
// did not read), and once the fault clears the next retry saves everything, so a restart
// finds every prize.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Velquor.h"
#include "support/SmallDisk.h"
#include "support/SqliteShell.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using e2e::Velquor;
using test_support::SmallDisk;
using test_support::SqliteShell;

namespace {

// One game that keeps the 5,000 safe haven.
void WinFiveThousand(Velquor& game) {
    e2e::PlayTo(game, "classic", 6);
    game.Answer(false);
    game("advance 5");
    game("call GameLogic.GameOver");
}

std::string Bank(Velquor& game) { return game("secure newHighscore")["value"].get<std::string>(); }

std::string BankLabel(Velquor& game) {
    return game("ui highScoreText")["tree"]["text"].get<std::string>();
}

struct Disk {
    SmallDisk disk{16u << 20};
    fs::path data = fs::path(disk.Path()) / "data";
    std::unique_ptr<SqliteShell> other;
};

struct Fault {
    const char* name;  // the case's name in the test list
    bool atStart;
    const char* problem;  // as StoreNotice's state names it
    const char* text;
    std::function<bool(Disk&)> apply;
    std::function<void(Disk&)> clear;
};

}  // namespace

namespace {

const Fault kFaults[] = {
    {"ReadOnlyFolder", true, "readOnly",
     "Progress is not being saved: the data folder is read-only.",
     [](Disk& d) { return d.disk.SetReadOnly(true); }, [](Disk& d) { d.disk.SetReadOnly(false); }},
    {"DiskFillsMidSession", false, "diskFull", "Progress is not being saved: the disk is full.",
     [](Disk& d) {
         d.disk.Fill();
         return true;
     },
     [](Disk& d) { d.disk.Free(); }},
    {"AnotherProgramHoldsTheLock", false, "locked",
     "Progress is not being saved: another program is using the save file.",
     [](Disk& d) {
         d.other =
             std::make_unique<SqliteShell>((d.data / "prefs.sqlite").string(), "BEGIN IMMEDIATE;");
         return d.other->Holding();
     },
     [](Disk& d) { d.other->Release(); }},
};

}  // namespace

class StoreFault : public ::testing::TestWithParam<Fault> {};

TEST_P(StoreFault, IsShownAndNothingIsLostOnceItClears) {
    const Fault& fault = GetParam();
    test_support::TempFolder logs("store-notice");
    {
        Disk d;
        if (!d.disk.Ok()) GTEST_SKIP() << d.disk.Why();
        {
            Velquor first(d.data, logs / "first.err");
            WinFiveThousand(first);
            ASSERT_EQ(Bank(first), "5000");
        }
        if (fault.atStart) {
            ASSERT_TRUE(fault.apply(d));
        }
        {
            Velquor game(d.data, logs / "second.err");
            game("frames 3");
            EXPECT_EQ(game.State("StoreNotice")["shown"], fault.atStart);
            EXPECT_EQ(BankLabel(game), "Bank: $5,000") << "the bank it read";
            if (!fault.atStart) {
                ASSERT_TRUE(fault.apply(d));
            }
            WinFiveThousand(game);
            game("frames 2");
            nlohmann::json notice = game.State("StoreNotice");
            EXPECT_EQ(notice["problem"], fault.problem) << notice.dump();
            EXPECT_EQ(notice["shown"], true);
            EXPECT_EQ(notice["text"], fault.text);
            EXPECT_EQ(Bank(game), "10000");

            game("advance 6");
            EXPECT_EQ(game.State("StoreNotice")["shown"], true) << "retried while it lasts";
            fault.clear(d);
            game("advance 6");
            notice = game.State("StoreNotice");
            EXPECT_EQ(notice["shown"], false) << notice.dump();
            EXPECT_EQ(notice["saving"], true);
        }
        Velquor third(d.data, logs / "third.err");
        EXPECT_EQ(Bank(third), "10000") << "both prizes reached the disk";
        EXPECT_EQ(third.State("StoreNotice")["shown"], false);
    }
}

INSTANTIATE_TEST_SUITE_P(StoreNotice, StoreFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                             return std::string(info.param.name);
                         });

// Opened with other secrets, the encrypted values are not the player's: the bank is shown as
// unknown, the notice says why, and the file keeps them.
TEST(StoreNotice, AStoreSealedWithOtherSecretsShowsNoBank) {
    test_support::TempFolder dir("store-notice");
    const fs::path data = fs::path(dir.Path()) / "data";
    {
        Velquor first(data, dir / "first.err");
        WinFiveThousand(first);
    }
    {
        Velquor other(data, dir / "other.err", "EN", {"--set", "secure.passPhrase=Another-Pass1"});
        other("frames 3");
        nlohmann::json notice = other.State("StoreNotice");
        EXPECT_EQ(notice["problem"], "otherKey");
        EXPECT_EQ(notice["shown"], true);
        EXPECT_EQ(notice["text"],
                  "Progress is not being saved: the saved progress is sealed with another key; "
                  "it is kept untouched.");
        EXPECT_EQ(BankLabel(other), "Bank: ?");
    }
    Velquor again(data, dir / "again.err");
    EXPECT_EQ(Bank(again), "5000");
}
