// The data folder's lock on a real file: one holder at a time, and a holder that goes away in
// any manner (released, destroyed, killed) frees the folder for the next one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "StoreTestSupport.h"
#include "platform/desktop/DataFolderLock.h"

extern char** environ;

namespace {

using desktop::DataFolderLock;
using Outcome = DataFolderLock::Outcome;
using stores_test::TempFolder;

// Whether the lock file can be locked through a fresh open file description, as another
// process would try it.
bool LockableFromOutside(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

TEST(DataFolderLock, OneHolderAtATimeUntilItReleases) {
    TempFolder folder;
    DataFolderLock first;
    ASSERT_EQ(first.Acquire(folder.Path()), Outcome::Held) << first.Reason();
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(first.Path(), folder / DataFolderLock::kFileName);
    EXPECT_FALSE(LockableFromOutside(first.Path()));

    {
        DataFolderLock second;
        EXPECT_EQ(second.Acquire(folder.Path()), Outcome::Busy);
        EXPECT_FALSE(second.Held());
    }
    EXPECT_FALSE(LockableFromOutside(first.Path())) << "a refused attempt leaves the lock alone";

    first.Release();
    EXPECT_FALSE(first.Held());
    EXPECT_TRUE(LockableFromOutside(first.Path()));

    auto third = std::make_unique<DataFolderLock>();
    ASSERT_EQ(third->Acquire(folder.Path()), Outcome::Held);
    EXPECT_EQ(first.Acquire(folder.Path()), Outcome::Busy);
    third.reset();  // destroyed without an explicit release
    EXPECT_EQ(first.Acquire(folder.Path()), Outcome::Held);
}

TEST(DataFolderLock, AKilledHolderLeavesNoStaleLock) {
    TempFolder folder;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        DataFolderLock lock;
        const char held = lock.Acquire(folder.Path()) == Outcome::Held ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(held, 'y');

    DataFolderLock lock;
    EXPECT_EQ(lock.Acquire(folder.Path()), Outcome::Busy) << "another process holds it";
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(lock.Acquire(folder.Path()), Outcome::Held) << "the kernel dropped it at the kill";
}

// A program the game starts (a file opener that stays behind) does not inherit the lock.
TEST(DataFolderLock, AStartedProgramDoesNotKeepTheFolderLocked) {
    TempFolder folder;
    auto lock = std::make_unique<DataFolderLock>();
    ASSERT_EQ(lock->Acquire(folder.Path()), Outcome::Held);
    pid_t pid = -1;
    char sleepName[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {sleepName, seconds, nullptr};
    ASSERT_EQ(::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
    lock.reset();
    DataFolderLock next;
    EXPECT_EQ(next.Acquire(folder.Path()), Outcome::Held);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(DataFolderLock, AFolderThatIsNotThereFailsWithTheReason) {
    TempFolder folder;
    DataFolderLock lock;
    EXPECT_EQ(lock.Acquire(folder / "missing"), Outcome::Failed);
    EXPECT_FALSE(lock.Held());
    EXPECT_NE(lock.Reason().find("No such file"), std::string::npos) << lock.Reason();
}

}  // namespace
