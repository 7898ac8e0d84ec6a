#pragma once
// One game process per data folder. The stores read their files once at start and write their
// own copy of what changed, so two processes on one folder would silently overwrite each
// other's progress. The lock is flock() on a file in the folder, held for the life of the
// process: the kernel drops it when the process ends in any way, so a crash or a kill never
// leaves a stale lock behind, and nothing has to be cleaned up by hand.

#include <string>

namespace desktop {

class DataFolderLock {
 public:
    enum class Outcome {
        Held,    // this object holds the folder
        Busy,    // another open lock file (another process, as a rule) holds it
        Failed,  // the lock file could not be opened or locked; Reason() says why
    };

    static constexpr const char* kFileName = "velquor.lock";

    DataFolderLock() = default;
    // Releases the lock.
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Takes the lock on `folder` (which must exist) without waiting. A lock already held by
    // this object is released first.
    Outcome Acquire(const std::string& folder);
    bool Held() const { return fd_ >= 0; }
    void Release();
    // The lock file's path, set by Acquire().
    const std::string& Path() const { return path_; }
    // The system's description of why the last Acquire() failed.
    const std::string& Reason() const { return reason_; }

 private:
    int fd_ = -1;
    std::string path_;
    std::string reason_;
};

}  // namespace desktop
