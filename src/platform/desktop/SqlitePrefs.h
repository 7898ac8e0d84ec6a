#pragma once
// The desktop plain preferences: every value is held in memory and the keys changed since
// the last flush are written to a SQLite file in one durable transaction. A file that is not
// a usable database (an empty file, damaged pages, committed log frames that no longer read
// back) is moved aside, never deleted, and the store starts again empty. A file that can be
// read but not written (a read-only folder, a full disk, another program's lock) is read
// as it is and the changes stay pending until a flush gets through; Health() says which.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "host/flush_batching.h"
#include "host/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace desktop {

class SqlitePrefs : public host::Prefs {
 public:
    SqlitePrefs() = default;
    // Opens `path` at once; check IsOpen() for the outcome.
    explicit SqlitePrefs(const std::string& path);
    // Flushes what is still dirty.
    ~SqlitePrefs() override;

    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    // Opens (creating the folder and the file when needed) and reads every value. A store
    // already open is flushed and closed first. When the file cannot be opened for writing,
    // its values are read without writing; when it cannot be read either, the store keeps
    // working in memory, Health() says the values are not the player's, and nothing is
    // ever written over the file.
    bool Open(const std::string& path);
    bool IsOpen() const { return db_ != nullptr; }
    const std::string& Path() const { return path_; }

    int GetInt(std::string_view key, int defaultValue = 0) const override;
    void SetInt(std::string_view key, int value) override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    void SetString(std::string_view key, std::string_view value) override;
    bool HasKey(std::string_view key) const override;
    void DeleteKey(std::string_view key) override;
    std::vector<std::string> KeysStartingWith(std::string_view prefix) const override;
    bool Save() override;
    void BeginBatch() override;
    bool EndBatch() override;
    host::StoreHealth Health() const override;

 private:
    using Value = std::variant<int, std::string>;
    // Hashed, with lookups by string_view: a pick reads hundreds of "quest<id>" counters, and
    // ordered keys sharing that prefix cost a long compare at every tree level.
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    enum class OpenResult { Ok, Unusable, Failed };

    bool IsDamaged() const;
    OpenResult TryOpen(bool load);
    bool PrepareStatements();
    OpenResult LoadValues();
    bool LoadReadOnly();
    // Makes a new, empty store at the path; false (with failedRc_) when it cannot.
    bool CreateFresh();
    // Another program has the database open.
    bool HeldElsewhere() const;
    bool ReopenForWriting();
    host::StoreProblem ClassifyOpen(int rc, int systemErrno) const;
    // Records what went wrong; true when it differs from what was recorded before.
    bool NoteFailure(host::StoreProblem problem, const std::string& detail, bool readable);
    bool MoveAside();
    void Close();
    bool Exec(const char* sql);
    void MarkDirty(std::string_view key);
    bool Flush();

    std::string path_;
    std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> values_;
    // Hashed like the values: a pick marks its counter dirty among as many keys as the bank
    // has questions, and a key already dirty is found without allocating.
    std::unordered_set<std::string, KeyHash, std::equal_to<>> dirty_;
    host::FlushBatching batching_;
    host::StoreHealth health_;
    // Where a damaged file was moved this session; empty when none was.
    std::string movedTo_;
    // The values in memory are the file's (or there was no file): a later open for writing
    // may flush over it. False after a file that could not be read at all.
    bool loaded_ = false;
    bool quiet_ = false;
    int failedRc_ = 0;
    int failedErrno_ = 0;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
};

}  // namespace desktop
