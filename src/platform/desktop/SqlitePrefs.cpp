#include "platform/desktop/SqlitePrefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/log.h"
#include "platform/desktop/AtomicFile.h"

namespace desktop {

namespace {

constexpr const char* kTag = "Prefs";
constexpr int kKindInt = 0;
constexpr int kKindText = 1;
// One b-tree keyed by the name: a flush of one key rewrites a single page.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";
// Another instance of the game may hold the write lock for a moment; wait rather than fail.
constexpr int kBusyTimeoutMs = 1000;

bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

host::StoreProblem Classify(int rc, int systemErrno, bool opening) {
    switch (rc & 0xff) {
        case SQLITE_FULL:
            return host::StoreProblem::DiskFull;
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return host::StoreProblem::ReadOnly;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return host::StoreProblem::Locked;
        default:
            break;
    }
    switch (systemErrno) {
        case ENOSPC:
        case EDQUOT:
            return host::StoreProblem::DiskFull;
        case EROFS:
        case EACCES:
        case EPERM:
            return host::StoreProblem::ReadOnly;
        default:
            break;
    }
    return opening ? host::StoreProblem::CannotOpen : host::StoreProblem::WriteFailed;
}

uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The log's running checksum over `bytes` (a multiple of 8), in the byte order its magic
// number names.
void WalChecksum(const unsigned char* bytes, size_t count, bool bigEndian, uint32_t& s0,
                 uint32_t& s1) {
    auto word = [bigEndian](const unsigned char* p) {
        return bigEndian ? BigEndian32(p)
                         : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 |
                               uint32_t{p[0]};
    };
    for (size_t i = 0; i + 8 <= count; i += 8) {
        s0 += word(bytes + i) + s1;
        s1 += word(bytes + i + 4) + s0;
    }
}

// A log SQLite would replay: its magic number and room for a frame past the header.
bool WalHoldsFrames(const std::string& walPath) {
    std::error_code ec;
    if (std::filesystem::file_size(walPath, ec) <= 32 || ec) return false;
    std::ifstream in(walPath, std::ios::binary);
    unsigned char magic[4] = {};
    if (!in.read(reinterpret_cast<char*>(magic), sizeof magic)) return false;
    return (BigEndian32(magic) & ~1u) == 0x377f0682;
}

// Why the write-ahead log beside a database has lost committed frames, or empty. SQLite
// stops reading a log at its first frame that does not check out and quietly drops the
// rest; frames cut short by a killed process only ever end the log, so a committing frame
// of the same log generation after a broken one means commits that were on the disk no
// longer read back.
std::string WalDamage(const std::string& walPath) {
    constexpr uint32_t kMagic = 0x377f0682;
    constexpr size_t kHeader = 32;
    constexpr size_t kFrameHeader = 24;
    constexpr uintmax_t kLargest = 64u << 20;  // larger logs are not read here, only by SQLite
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(walPath, ec);
    if (ec || size < kHeader || size > kLargest) return {};
    std::ifstream in(walPath, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) return {};
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());

    const uint32_t magic = BigEndian32(bytes);
    if ((magic & ~1u) != kMagic) return {};  // not a log SQLite would read at all
    const bool bigEndian = (magic & 1u) != 0;
    const uint32_t pageSize = BigEndian32(bytes + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return {};
    const uint32_t salt1 = BigEndian32(bytes + 16);
    const uint32_t salt2 = BigEndian32(bytes + 20);
    uint32_t s0 = 0;
    uint32_t s1 = 0;
    WalChecksum(bytes, 24, bigEndian, s0, s1);
    bool broken = s0 != BigEndian32(bytes + 24) || s1 != BigEndian32(bytes + 28);
    size_t brokenAt = 0;

    const size_t frameSize = kFrameHeader + pageSize;
    size_t frameNo = 0;
    for (size_t at = kHeader; at + frameSize <= text.size(); at += frameSize, ++frameNo) {
        const unsigned char* frame = bytes + at;
        const bool ours = BigEndian32(frame + 8) == salt1 && BigEndian32(frame + 12) == salt2;
        const bool commits = BigEndian32(frame + 4) != 0;
        if (broken) {
            if (ours && commits)
                return "committed frames after frame " + std::to_string(brokenAt) +
                       " of its write-ahead log no longer read back";
            continue;
        }
        uint32_t f0 = s0;
        uint32_t f1 = s1;
        WalChecksum(frame, 8, bigEndian, f0, f1);
        WalChecksum(frame + kFrameHeader, pageSize, bigEndian, f0, f1);
        if (!ours || f0 != BigEndian32(frame + 16) || f1 != BigEndian32(frame + 20)) {
            broken = true;
            brokenAt = frameNo;
            continue;
        }
        s0 = f0;
        s1 = f1;
    }
    return {};
}

}  // namespace

SqlitePrefs::SqlitePrefs(const std::string& path) { Open(path); }

SqlitePrefs::~SqlitePrefs() {
    // A flush that throws (no memory for a message) must not end the program from a
    // destructor: the changes are lost, as after any failed flush, and the file stays as its
    // last commit left it. Inside a batch nothing is written: a part of the batch's changes
    // would be worse than none of them.
    try {
        if ((db_ || loaded_) && !batching_.Open()) Flush();
    } catch (...) {
    }
    Close();
}

bool SqlitePrefs::Open(const std::string& path) {
    // Whatever the outcome, the values are others than before: say so once they are in.
    struct Announce {
        const SqlitePrefs& prefs;
        ~Announce() { prefs.Changed({}); }
    } announce{*this};
    if (db_) {
        Flush();
        Close();
    }
    values_.clear();
    dirty_.clear();
    path_ = path;
    health_ = {};
    movedTo_.clear();
    loaded_ = false;

    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            host::Log::Error(kTag, "cannot create the folder " + folder.string() + " for " + path +
                                       ": " + ec.message() + "; preferences stay in memory");
            // A folder that is not there holds no values: what is in memory is all there is.
            std::error_code existsEc;
            loaded_ = !std::filesystem::exists(path, existsEc);
            NoteFailure(Classify(0, ec.value(), true), ec.message(), loaded_);
            return false;
        }
    }

    std::error_code existsEc;
    if (!std::filesystem::exists(path, existsEc) && !existsEc && !CreateFresh()) {
        // Nothing was on the disk, so what is in memory is all there is and may go there
        // once it can.
        loaded_ = true;
        const int rc = failedRc_ != 0 ? failedRc_ : SQLITE_CANTOPEN;
        NoteFailure(ClassifyOpen(rc, failedErrno_), sqlite3_errstr(rc), true);
        host::Log::Error(kTag, "cannot create " + path + " (" + sqlite3_errstr(rc) +
                                   "); changes wait until it can be written");
        return false;
    }

    OpenResult result = TryOpen(true);
    if (result == OpenResult::Unusable) {
        Close();
        values_.clear();
        if (!MoveAside()) {
            NoteFailure(host::StoreProblem::CannotOpen, "damaged and cannot be moved aside", false);
            return false;
        }
        result = TryOpen(true);
    }
    if (result != OpenResult::Ok) {
        Close();
        values_.clear();
        const int rc = failedRc_;
        const int systemErrno = failedErrno_;
        loaded_ = LoadReadOnly();
        NoteFailure(ClassifyOpen(rc, systemErrno),
                    rc != 0 ? sqlite3_errstr(rc) : std::string("cannot be opened"), loaded_);
        if (loaded_)
            host::Log::Error(kTag, "cannot open " + path + " for writing; read " +
                                       std::to_string(values_.size()) +
                                       " values from it, and changes wait until it can be written");
        else
            host::Log::Error(kTag,
                             "cannot open " + path +
                                 "; its values cannot be read and preferences stay in memory");
        return false;
    }
    loaded_ = true;
    return true;
}

bool SqlitePrefs::LoadReadOnly() {
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return !ec;  // nothing there: a new player
    // Without the checkpoint on close, so nothing is written into a file that may belong to
    // a folder that must not change.
    auto load = [this](const std::string& name, int flags) {
        bool ok = false;
        if (sqlite3_open_v2(name.c_str(), &db_, flags, nullptr) == SQLITE_OK) {
            sqlite3_extended_result_codes(db_, 1);
            sqlite3_busy_timeout(db_, kBusyTimeoutMs);
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            ok = LoadValues() == OpenResult::Ok;
        }
        Close();
        if (!ok) values_.clear();
        return ok;
    };
    // The line that sums up the open speaks for these attempts.
    quiet_ = true;
    const bool read = load(path_, SQLITE_OPEN_READONLY);
    quiet_ = false;
    if (read) return true;
    // A log-mode database needs its shared-memory index, which a read-only folder or a full
    // disk cannot give it. With no log frames beside it and no other program on it, the file
    // alone is the whole database and can be read as one that nothing changes.
    std::error_code walEc;
    const uintmax_t walSize = std::filesystem::file_size(path_ + "-wal", walEc);
    if (!walEc && walSize > 0) return false;
    if (HeldElsewhere()) return false;
    std::string uri = "file:";
    for (char c : std::filesystem::absolute(path_, ec).string()) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[static_cast<unsigned char>(c) >> 4];
            uri += kHex[static_cast<unsigned char>(c) & 15];
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    if (ec) return false;
    quiet_ = true;
    const bool readAlone = load(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    quiet_ = false;
    return readAlone;
}

bool SqlitePrefs::CreateFresh() {
    // Made beside it and renamed into place: a process killed while creating the store leaves
    // no empty or half-made file under its name, so an empty file there is always damage.
    const std::string fresh = path_ + ".new";
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::filesystem::remove(fresh + suffix, ec);
    failedRc_ = 0;
    failedErrno_ = 0;
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(fresh.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        const std::string setup =
            std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; ") + kCreateTable;
        rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            failedRc_ = sqlite3_extended_errcode(db);
            failedErrno_ = sqlite3_system_errno(db);
        }
    } else {
        failedRc_ = rc;
        failedErrno_ = errno;
    }
    // Closing moves the log into the file and syncs it.
    if (sqlite3_close_v2(db) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR;
    bool ok = rc == SQLITE_OK;
    if (ok) {
        std::filesystem::rename(fresh, path_, ec);
        if (ec) {
            ok = false;
            failedRc_ = SQLITE_CANTOPEN;
            failedErrno_ = ec.value();
        }
    }
    if (!ok) {
        if (failedRc_ == 0) failedRc_ = rc;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            std::filesystem::remove(fresh + suffix, ec);
        return false;
    }
    AtomicFile::SyncFolder(std::filesystem::path(path_).parent_path().string());
    return true;
}

bool SqlitePrefs::HeldElsewhere() const {
    // Every connection to a database holds one of SQLite's locks on these bytes of the file
    // while it is open (they lie past any data, at 1 GiB).
    constexpr off_t kLockBytes = 0x40000000;
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kLockBytes;
    probe.l_len = 512;
    const bool asked = ::fcntl(fd, F_GETLK, &probe) == 0;
    ::close(fd);
    return !asked || probe.l_type != F_UNLCK;
}

bool SqlitePrefs::ReopenForWriting() {
    std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) {
        if (NoteFailure(Classify(0, ec.value(), true), ec.message(), true))
            host::Log::Error(kTag, "cannot save preferences: cannot create " + folder.string() +
                                       ": " + ec.message());
        return false;
    }
    failedRc_ = 0;
    failedErrno_ = 0;
    // What fails here failed before: the line below says it once, not every step each time.
    quiet_ = true;
    std::error_code existsEc;
    const bool there = std::filesystem::exists(path_, existsEc) || CreateFresh();
    const OpenResult reopened = there ? TryOpen(false) : OpenResult::Failed;
    quiet_ = false;
    if (reopened == OpenResult::Ok) {
        host::Log::Info(kTag, path_ + " can be written again");
        return true;
    }
    Close();
    const int rc = failedRc_ != 0 ? failedRc_ : SQLITE_CANTOPEN;
    if (NoteFailure(ClassifyOpen(rc, failedErrno_), sqlite3_errstr(rc), true))
        host::Log::Error(kTag, "cannot save " + std::to_string(dirty_.size()) +
                                   " changed preferences: " + path_ +
                                   " cannot be opened for writing (" + sqlite3_errstr(rc) +
                                   "); they wait for the next save");
    return false;
}

host::StoreProblem SqlitePrefs::ClassifyOpen(int rc, int systemErrno) const {
    host::StoreProblem problem = Classify(rc, systemErrno, true);
    if (problem != host::StoreProblem::CannotOpen) return problem;
    // SQLite names a missing index or log file only "unable to open"; the folder says why.
    std::string folder = std::filesystem::path(path_).parent_path().string();
    if (folder.empty()) folder = ".";
    if (::access(folder.c_str(), W_OK) != 0) return Classify(0, errno, true);
    return problem;
}

bool SqlitePrefs::NoteFailure(host::StoreProblem problem, const std::string& detail,
                              bool readable) {
    const bool changed = health_.saving || health_.problem != problem;
    health_.saving = false;
    health_.readable = readable;
    health_.problem = problem;
    health_.detail = detail;
    return changed;
}

host::StoreHealth SqlitePrefs::Health() const {
    host::StoreHealth health = health_;
    if (health.Fine() && !movedTo_.empty()) {
        health.problem = host::StoreProblem::MovedAside;
        health.detail = movedTo_;
    }
    return health;
}

bool SqlitePrefs::IsDamaged() const {
    std::error_code ec;
    auto size = std::filesystem::file_size(path_, ec);
    if (ec) return false;  // nothing there yet, or not a file: the open decides
    const std::string wal = path_ + "-wal";
    // Until the first checkpoint a database can live wholly in its log.
    if (size == 0 && !WalHoldsFrames(wal)) {
        host::Log::Error(kTag, "cannot use " + path_ + ": the file is empty");
        return true;
    }
    if (std::string why = WalDamage(wal); !why.empty()) {
        host::Log::Error(kTag, "cannot use " + path_ + ": " + why);
        return true;
    }
    if (size == 0) return false;

    // Read-only and without the checkpoint on close, so the check cannot write anything into
    // a file that may have to be kept exactly as it was found.
    sqlite3* check = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &check, SQLITE_OPEN_READONLY, nullptr);
    bool damaged = false;
    std::string reason;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(check, 1);
        sqlite3_db_config(check, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // Reads every page: nothing at the size preferences have, and no value is trusted
        // from a file with a broken page.
        sqlite3_stmt* stmt = nullptr;
        rc = sqlite3_prepare_v2(check, "PRAGMA quick_check", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const unsigned char* verdict = sqlite3_column_text(stmt, 0);
            std::string text = verdict ? reinterpret_cast<const char*>(verdict) : "";
            if (text != "ok") {
                damaged = true;
                reason = "integrity check: " + text;
            }
        } else if (IsDamage(rc)) {
            damaged = true;
            reason = sqlite3_errmsg(check);
        }
        sqlite3_finalize(stmt);

        if (!damaged && rc == SQLITE_ROW) {
            // A table of our name with other columns is some other program's file.
            rc =
                sqlite3_prepare_v2(check, "SELECT count(*) FROM sqlite_schema WHERE name = 'prefs'",
                                   -1, &stmt, nullptr);
            bool ours = rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
                        sqlite3_column_int(stmt, 0) == 1;
            sqlite3_finalize(stmt);
            if (ours) {
                rc = sqlite3_prepare_v2(check, "SELECT key, kind, value FROM prefs", -1, &stmt,
                                        nullptr);
                if (rc != SQLITE_OK) {
                    damaged = true;
                    reason = sqlite3_errmsg(check);
                }
                sqlite3_finalize(stmt);
            }
        }
    } else if (IsDamage(rc)) {
        damaged = true;
        reason = sqlite3_errstr(rc);
    }
    sqlite3_close_v2(check);
    if (damaged) host::Log::Error(kTag, "cannot use " + path_ + ": " + reason);
    return damaged;
}

SqlitePrefs::OpenResult SqlitePrefs::TryOpen(bool load) {
    auto fail = [this](int rc, const std::string& what) {
        failedRc_ = db_ ? sqlite3_extended_errcode(db_) : rc;
        failedErrno_ = db_ ? sqlite3_system_errno(db_) : errno;
        if (!quiet_)
            host::Log::Error(
                kTag, what + " " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
        return IsDamage(rc) ? OpenResult::Unusable : OpenResult::Failed;
    };

    if (IsDamaged()) {
        failedRc_ = SQLITE_CORRUPT;
        return OpenResult::Unusable;
    }
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot open");
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);

    // WAL with a full sync per commit: a flush that returned is on the disk, and a crash in
    // the middle of one leaves the previous state intact.
    sqlite3_stmt* mode = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
    if (rc != SQLITE_OK) return fail(rc, "cannot set the journal mode of");
    rc = sqlite3_step(mode);
    std::string journal = rc == SQLITE_ROW && sqlite3_column_text(mode, 0)
                              ? reinterpret_cast<const char*>(sqlite3_column_text(mode, 0))
                              : "";
    sqlite3_finalize(mode);
    if (rc != SQLITE_ROW) return fail(rc, "cannot set the journal mode of");
    if (journal != "wal")
        host::Log::Warning(kTag, "the file system refused WAL for " + path_ + " (journal mode " +
                                     journal + "); flushes stay atomic but are slower");

    if (!Exec("PRAGMA synchronous=FULL")) return fail(sqlite3_errcode(db_), "cannot configure");
    // One b-tree keyed by the name: a flush of one key rewrites a single page.
    if (!Exec(kCreateTable)) return fail(sqlite3_errcode(db_), "cannot create the table in");

    if (load) {
        if (OpenResult loaded = LoadValues(); loaded != OpenResult::Ok) {
            failedRc_ = sqlite3_extended_errcode(db_);
            failedErrno_ = sqlite3_system_errno(db_);
            return loaded;
        }
    }
    if (!PrepareStatements()) return fail(sqlite3_errcode(db_), "cannot prepare statements for");
    return OpenResult::Ok;
}

SqlitePrefs::OpenResult SqlitePrefs::LoadValues() {
    sqlite3_stmt* read = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &read, nullptr);
    if (rc != SQLITE_OK) {
        if (!quiet_) host::Log::Error(kTag, "cannot read " + path_ + ": " + sqlite3_errmsg(db_));
        return IsDamage(rc) ? OpenResult::Unusable : OpenResult::Failed;
    }
    int skipped = 0;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
        const char* keyText = reinterpret_cast<const char*>(sqlite3_column_blob(read, 0));
        std::string key(keyText ? keyText : "", sqlite3_column_bytes(read, 0));
        int kind = sqlite3_column_int(read, 1);
        if (kind == kKindInt && sqlite3_column_type(read, 2) == SQLITE_INTEGER) {
            sqlite3_int64 number = sqlite3_column_int64(read, 2);
            if (number < INT_MIN || number > INT_MAX) {
                ++skipped;
                continue;
            }
            values_[std::move(key)] = static_cast<int>(number);
        } else if (kind == kKindText) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(read, 2));
            values_[std::move(key)] = std::string(text ? text : "", sqlite3_column_bytes(read, 2));
        } else {
            ++skipped;
        }
    }
    sqlite3_finalize(read);
    if (rc != SQLITE_DONE) {
        if (!quiet_) host::Log::Error(kTag, "cannot read " + path_ + ": " + sqlite3_errmsg(db_));
        return IsDamage(rc) ? OpenResult::Unusable : OpenResult::Failed;
    }
    if (skipped > 0)
        host::Log::Warning(kTag, "ignored " + std::to_string(skipped) +
                                     " stored values of unknown kind in " + path_);
    return OpenResult::Ok;
}

bool SqlitePrefs::PrepareStatements() {
    auto prepare = [this](const char* sql, sqlite3_stmt** stmt) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) ==
               SQLITE_OK;
    };
    return prepare("BEGIN IMMEDIATE", &begin_) && prepare("COMMIT", &commit_) &&
           prepare("ROLLBACK", &rollback_) &&
           prepare("INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", &upsert_) &&
           prepare("DELETE FROM prefs WHERE key = ?1", &erase_);
}

bool SqlitePrefs::MoveAside() {
    // The files SQLite keeps beside the database go along: left behind, they would be
    // replayed into the fresh file that replaces the damaged one.
    AtomicFile::Failure failure;
    std::string target =
        AtomicFile::MoveAside(path_, "corrupt", {"-wal", "-shm", "-journal"}, &failure);
    if (target.empty()) {
        if (failure.file == path_)
            host::Log::Error(kTag, path_ + " is damaged but cannot be moved to " + failure.target +
                                       ": " + failure.reason + "; preferences stay in memory");
        else
            host::Log::Error(kTag, "cannot move " + failure.file + " to " + failure.target + ": " +
                                       failure.reason + "; preferences stay in memory");
        return false;
    }
    host::Log::Error(kTag, path_ + " is not a usable preferences database; moved it to " + target +
                               " and starting with empty preferences");
    movedTo_ = target;
    return true;
}

void SqlitePrefs::Close() {
    for (sqlite3_stmt** stmt : {&begin_, &commit_, &rollback_, &upsert_, &erase_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool SqlitePrefs::Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void SqlitePrefs::MarkDirty(std::string_view key) {
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

int SqlitePrefs::GetInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const int* number = std::get_if<int>(&it->second);
    return number ? *number : defaultValue;
}

void SqlitePrefs::SetInt(std::string_view key, int value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const int* number = std::get_if<int>(&it->second); number && *number == value) return;
        it->second = value;
    } else {
        values_.emplace(std::string(key), value);
    }
    MarkDirty(key);
    Changed(key);
}

std::string SqlitePrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const std::string* text = std::get_if<std::string>(&it->second);
    return text ? *text : std::string(defaultValue);
}

void SqlitePrefs::SetString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (const std::string* text = std::get_if<std::string>(&it->second); text && *text == value)
            return;
        it->second = std::string(value);
    } else {
        values_.emplace(std::string(key), std::string(value));
    }
    MarkDirty(key);
    Changed(key);
}

bool SqlitePrefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

std::vector<std::string> SqlitePrefs::KeysStartingWith(std::string_view prefix) const {
    std::vector<std::string> keys;
    for (const auto& entry : values_)
        if (std::string_view(entry.first).starts_with(prefix)) keys.push_back(entry.first);
    return keys;
}

void SqlitePrefs::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    MarkDirty(key);
    Changed(key);
}

bool SqlitePrefs::Save() {
    return batching_.Save([this] { return Flush(); });
}

void SqlitePrefs::BeginBatch() { batching_.Begin(); }

bool SqlitePrefs::EndBatch() {
    return batching_.End(kTag, [this] { return Flush(); });
}

bool SqlitePrefs::Flush() {
    if (dirty_.empty()) return true;
    if (!db_) {
        // Values read from the file (or no file at all) may go over it once it can be
        // written; values that stand in for a file nobody could read never do.
        if (loaded_ && !path_.empty()) {
            if (!ReopenForWriting()) return false;
        } else {
            host::Log::Error(kTag, "cannot save " + std::to_string(dirty_.size()) +
                                       " changed preferences: " + path_ + " is not open");
            return false;
        }
    }

    auto step = [this](sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    };
    auto abandon = [this](const char* what) {
        const int rc = sqlite3_extended_errcode(db_);
        // A fault that lasts is retried every few seconds: its line comes once, not each time.
        if (NoteFailure(Classify(rc, sqlite3_system_errno(db_), false), sqlite3_errmsg(db_), true))
            host::Log::Error(kTag, std::string("cannot save preferences to ") + path_ + " (" +
                                       what + "): " + sqlite3_errmsg(db_) +
                                       "; the changes wait for the next save");
        if (!sqlite3_get_autocommit(db_)) {
            sqlite3_step(rollback_);
            sqlite3_reset(rollback_);
        }
        return false;
    };

    // Once another program is known to hold the lock, a save does not wait for it: the game
    // would stall at every answer. The retries find out when it is gone.
    const bool waitedBefore = health_.problem == host::StoreProblem::Locked;
    sqlite3_busy_timeout(db_, waitedBefore ? 0 : kBusyTimeoutMs);
    if (!step(begin_)) return abandon("begin");
    for (const std::string& key : dirty_) {
        auto it = values_.find(key);
        sqlite3_stmt* stmt = it == values_.end() ? erase_ : upsert_;
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (it != values_.end()) {
            if (const int* number = std::get_if<int>(&it->second)) {
                sqlite3_bind_int(stmt, 2, kKindInt);
                sqlite3_bind_int(stmt, 3, *number);
            } else {
                const std::string& text = std::get<std::string>(it->second);
                sqlite3_bind_int(stmt, 2, kKindText);
                sqlite3_bind_text(stmt, 3, text.data(), static_cast<int>(text.size()),
                                  SQLITE_STATIC);
            }
        }
        if (!step(stmt)) return abandon(stmt == erase_ ? "delete" : "write");
    }
    if (!step(commit_)) return abandon("commit");
    dirty_.clear();
    if (!health_.saving) host::Log::Info(kTag, "preferences are saved to " + path_ + " again");
    health_.saving = true;
    health_.problem = host::StoreProblem::None;
    health_.detail.clear();
    return true;
}

}  // namespace desktop
