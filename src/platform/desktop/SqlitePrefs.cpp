#include "platform/desktop/SqlitePrefs.h"

#include <sqlite3.h>

#include <climits>
#include <filesystem>
#include <system_error>

#include "host/log.h"
#include "platform/desktop/AtomicFile.h"

namespace desktop {

namespace {

constexpr const char* kTag = "Prefs";
constexpr int kKindInt = 0;
constexpr int kKindText = 1;
// Another instance of the game may hold the write lock for a moment; wait rather than fail.
constexpr int kBusyTimeoutMs = 1000;

bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

}  // namespace

SqlitePrefs::SqlitePrefs(const std::string& path) { Open(path); }

SqlitePrefs::~SqlitePrefs() {
    // A flush that throws (no memory for a message) must not end the program from a
    // destructor: the changes are lost, as after any failed flush, and the file stays as its
    // last commit left it. Inside a batch nothing is written: a part of the batch's changes
    // would be worse than none of them.
    try {
        if (db_ && !batching_.Open()) Flush();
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

    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            host::Log::Error(kTag, "cannot create the folder " + folder.string() + " for " + path +
                                       ": " + ec.message() + "; preferences stay in memory");
            return false;
        }
    }

    OpenResult result = TryOpen();
    if (result == OpenResult::Unusable) {
        Close();
        values_.clear();
        if (!MoveAside()) return false;
        result = TryOpen();
    }
    if (result != OpenResult::Ok) {
        Close();
        values_.clear();
        host::Log::Error(kTag, "cannot open " + path + "; preferences stay in memory");
        return false;
    }
    return true;
}

bool SqlitePrefs::IsDamaged() const {
    std::error_code ec;
    auto size = std::filesystem::file_size(path_, ec);
    if (ec || size == 0) return false;  // nothing there yet, or not a file: the open decides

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

SqlitePrefs::OpenResult SqlitePrefs::TryOpen() {
    auto fail = [this](int rc, const std::string& what) {
        host::Log::Error(
            kTag, what + " " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc)));
        return IsDamage(rc) ? OpenResult::Unusable : OpenResult::Failed;
    };

    if (IsDamaged()) return OpenResult::Unusable;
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
    if (!Exec("CREATE TABLE IF NOT EXISTS prefs("
              "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID"))
        return fail(sqlite3_errcode(db_), "cannot create the table in");

    if (OpenResult loaded = LoadValues(); loaded != OpenResult::Ok) return loaded;
    if (!PrepareStatements()) return fail(sqlite3_errcode(db_), "cannot prepare statements for");
    return OpenResult::Ok;
}

SqlitePrefs::OpenResult SqlitePrefs::LoadValues() {
    sqlite3_stmt* read = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &read, nullptr);
    if (rc != SQLITE_OK) {
        host::Log::Error(kTag, "cannot read " + path_ + ": " + sqlite3_errmsg(db_));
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
        host::Log::Error(kTag, "cannot read " + path_ + ": " + sqlite3_errmsg(db_));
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
        host::Log::Error(kTag, "cannot save " + std::to_string(dirty_.size()) +
                                   " changed preferences: " + path_ + " is not open");
        return false;
    }

    auto step = [this](sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    };
    auto abandon = [this](const char* what) {
        host::Log::Error(kTag, std::string("cannot save preferences to ") + path_ + " (" + what +
                                   "): " + sqlite3_errmsg(db_));
        if (!sqlite3_get_autocommit(db_)) {
            sqlite3_step(rollback_);
            sqlite3_reset(rollback_);
        }
        return false;
    };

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
    return true;
}

}  // namespace desktop
