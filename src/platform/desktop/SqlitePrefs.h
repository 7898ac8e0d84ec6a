#pragma once
// The desktop plain preferences: every value is held in memory and the keys changed since
// the last flush are written to a SQLite file in one durable transaction. A file that is not
// a usable database is moved aside (never deleted) and the store starts again empty.

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // already open is flushed and closed first. When the file cannot be used at all the store
    // keeps working in memory and Save() reports failure.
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
    OpenResult TryOpen();
    bool PrepareStatements();
    OpenResult LoadValues();
    bool MoveAside();
    void Close();
    bool Exec(const char* sql);
    void MarkDirty(std::string_view key);
    bool Flush();

    std::string path_;
    std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> values_;
    std::set<std::string, std::less<>> dirty_;
    host::FlushBatching batching_;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
};

}  // namespace desktop
