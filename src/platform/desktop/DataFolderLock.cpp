#include "platform/desktop/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace desktop {

DataFolderLock::~DataFolderLock() { Release(); }

DataFolderLock::Outcome DataFolderLock::Acquire(const std::string& folder) {
    Release();
    reason_.clear();
    path_ = (std::filesystem::path(folder) / kFileName).string();
    // Close-on-exec: a helper the game starts (a file opener, say) that outlives it must not
    // keep the folder locked.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason_ = std::strerror(errno);
        return Outcome::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return Outcome::Busy;
        reason_ = std::strerror(error);
        return Outcome::Failed;
    }
    fd_ = fd;
    return Outcome::Held;
}

void DataFolderLock::Release() {
    if (fd_ < 0) return;
    ::close(fd_);  // closing the only descriptor of the open file drops the lock
    fd_ = -1;
}

}  // namespace desktop
