#pragma once
// Whole-file replacement and quarantine for the files the game keeps in its folders.
// Write() goes through a temporary file beside the target that is flushed to the disk and
// renamed over it, so a reader or a crash sees the old file or the whole new one, never a
// part. MoveAside() renames a damaged file to a time-stamped name next to it, so nothing the
// player had is deleted. Neither logs: each owner words its own log line from the Failure.

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "host/resources.h"

namespace desktop {

class AtomicFile {
 public:
    // The step that failed and the files it was working on.
    struct Failure {
        enum class Step { Folder, Temp, Write, Replace, Move };
        Step step = Step::Write;
        // Folder: the folder that could not be created. Temp: the target beside which no
        // temporary file could be made. Write: the temporary file. Replace and Move: the file
        // being renamed.
        std::string file;
        // Replace and Move: the name it was to get.
        std::string target;
        // The system's description of the error.
        std::string reason;
    };

    // Replaces `path` with `bytes`, creating its folder when needed; the file gets `mode`.
    // False when any step failed: the old file is untouched, no temporary file is left, and
    // `failure` (when given) says what went wrong. errno holds the failing call's error.
    static bool Write(const std::string& path, std::string_view bytes, mode_t mode = 0644,
                      Failure* failure = nullptr);
    static bool Write(const std::string& path, const host::Bytes& bytes, mode_t mode = 0644,
                      Failure* failure = nullptr);

    // Renames `path` to "<path>.<label>-YYYYMMDDTHHMMSSZ" (UTC), adding -2, -3 ... when that
    // name is taken, and returns the new name. Files beside `path` named `path` + a suffix in
    // `companions` (a database's "-wal", say) move along to the new name + the same suffix;
    // a name is taken when any of those would be. The folder is synced afterwards. Empty on
    // failure, with `failure` filled in; when a companion cannot be moved, the file and the
    // companions before it keep their new names.
    static std::string MoveAside(const std::string& path, std::string_view label,
                                 std::initializer_list<std::string_view> companions = {},
                                 Failure* failure = nullptr);

    // Flushes a folder's entries, which is what makes a rename in it survive a power cut.
    static void SyncFolder(const std::string& folder);
};

}  // namespace desktop
