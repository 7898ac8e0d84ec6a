/*
 * Runs the storage interface on an embedded SQLite file. Each connection has its own handle, while
 * all connections of one SqliteDatabase share a mutex that lets one transaction run at a time.
 * Begin takes that mutex and then SQLite's write lock; Commit or Rollback on the same connection
 * gives both up. Query binds its values, steps through the statement and copies the rows out
 * before the statement is finalized.
 */
#include "storage/SqliteDatabase.h"

#include <sqlite3.h>

#include <mutex>
#include <string>

namespace server {
namespace {

class SqliteConnection : public SqlConnection {
 public:
    SqliteConnection(const std::string& path, std::shared_ptr<std::mutex> writers)
        : writers_(std::move(writers)) {
        // NOMUTEX leaves out SQLite's own locking of the handle, so only one thread at a time may
        // use a connection.
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            // A failed open can still leave a handle, which holds the message and has to be
            // closed.
            std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw DatabaseError("cannot open the SQLite database " + path + ": " + why);
        }
        // Ten seconds. It also covers a write sent through Query outside a transaction, which does
        // not take the mutex.
        sqlite3_busy_timeout(db_, 10000);
        // Foreign keys and the synchronous level are settings of the connection, not of the file,
        // so each new one needs them.
        Script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    }
    ~SqliteConnection() override { sqlite3_close(db_); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    SqlResult Query(std::string_view sql, const SqlParams& params) override {
        sqlite3_stmt* stmt = nullptr;
        // Compiles the first statement only and ignores text after it; several statements go
        // through Script.
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
            SQLITE_OK)
            throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_));
        struct Finalize {
            sqlite3_stmt* s;
            ~Finalize() { sqlite3_finalize(s); }
        } finalize{stmt};
        // $N names its value by number, wherever it stands in the text.
        for (size_t i = 0; i < params.size(); ++i) {
            std::string name = "$" + std::to_string(i + 1);
            // SQLite numbers parameters by first appearance: in "SET a = $2 WHERE id = $1", $2 has
            // index 1. Looking up the name puts params[1] there.
            int index = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (index == 0) continue;
            const SqlValue& v = params[i];
            int rc = SQLITE_OK;
            if (std::holds_alternative<std::nullptr_t>(v))
                rc = sqlite3_bind_null(stmt, index);
            else if (auto* n = std::get_if<int64_t>(&v))
                rc = sqlite3_bind_int64(stmt, index, *n);
            else if (auto* d = std::get_if<double>(&v))
                rc = sqlite3_bind_double(stmt, index, *d);
            else {
                const auto& s = std::get<std::string>(v);
                rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()),
                                       SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK) throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_));
        }
        SqlResult result;
        int columns = sqlite3_column_count(stmt);
        // A statement without rows also does its work in sqlite3_step, and then reports
        // SQLITE_DONE at once.
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW)
                throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_));
            SqlRow row;
            row.values.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                    case SQLITE_INTEGER:
                        row.values.emplace_back(
                            static_cast<int64_t>(sqlite3_column_int64(stmt, c)));
                        break;
                    case SQLITE_FLOAT:
                        row.values.emplace_back(sqlite3_column_double(stmt, c));
                        break;
                    case SQLITE_NULL:
                        row.values.emplace_back(nullptr);
                        break;
                    default: {
                        const auto* text =
                            reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                        // Asked for after the text, because the conversion to text can change the
                        // length.
                        int bytes = sqlite3_column_bytes(stmt, c);
                        row.values.emplace_back(
                            std::string(text ? text : "", static_cast<size_t>(bytes)));
                    }
                }
            }
            result.rows.push_back(std::move(row));
        }
        // SQLite keeps the count of the last write, so a SELECT after an UPDATE of 3 rows would
        // otherwise report 3.
        result.changed = sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes64(db_);
        return result;
    }

    void Script(std::string_view sql) override {
        std::string text(sql);
        char* error = nullptr;
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string why = error ? error : "unknown error";
            sqlite3_free(error);
            throw DatabaseError("SQLite: " + why);
        }
    }

    // IMMEDIATE takes the write lock at once, so two writers never deadlock on an upgrade.
    // The writers of this process queue on a mutex first: SQLite's own wait for a busy file
    // sleeps in growing steps (up to 100 ms), which made the slowest requests wait for
    // nothing; the busy timeout is left for other processes on the same file.
    void Begin() override {
        // Waits here while any other connection of this database is in a transaction. Work inside
        // one must therefore not start a second through another lease: it would wait for itself.
        held_ = std::unique_lock<std::mutex>(*writers_);
        try {
            Script("BEGIN IMMEDIATE");
        } catch (...) {
            // Database::Transaction calls Begin outside its try block, so no Rollback follows a
            // failure here to free the mutex.
            held_.unlock();
            throw;
        }
    }
    void Commit() override {
        // If this throws, the mutex stays held until the Rollback that follows.
        Script("COMMIT");
        if (held_.owns_lock()) held_.unlock();
    }
    void Rollback() override {
        // Frees the mutex even when ROLLBACK throws, as it does if SQLite has already ended the
        // transaction itself.
        struct Release {
            std::unique_lock<std::mutex>& held;
            ~Release() {
                if (held.owns_lock()) held.unlock();
            }
        } release{held_};
        Script("ROLLBACK");
    }

 private:
    sqlite3* db_ = nullptr;
    std::shared_ptr<std::mutex> writers_;
    // Declared after writers_ so that it is destroyed first, while the mutex still exists.
    std::unique_lock<std::mutex> held_;
};

}  // namespace

// The mutex belongs to this object: a second SqliteDatabase on the same file would not queue on
// it.
SqliteDatabase::SqliteDatabase(std::string path)
    : path_(std::move(path)), writers_(std::make_shared<std::mutex>()) {}

std::unique_ptr<SqlConnection> SqliteDatabase::Connect() {
    return std::make_unique<SqliteConnection>(path_, writers_);
}

}  // namespace server
