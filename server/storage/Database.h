#pragma once
// The server's storage: one interface over two SQL engines, SQLite (embedded, one file, WAL)
// and PostgreSQL. Every statement is parameterised: write it once with $1, $2, ... and pass
// the values; both engines read the same text. Keep to the SQL the two share (TEXT, BIGINT,
// INTEGER, DOUBLE PRECISION, INSERT ... ON CONFLICT ... DO UPDATE, RETURNING, no
// auto-increment: ids are made by the code).
//
// The server keeps no state between requests: each request leases a connection from the pool
// for its work and returns it. A failure throws DatabaseError; the HTTP layer answers 500.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace server {

using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string>;
using SqlParams = std::vector<SqlValue>;

class DatabaseError : public std::runtime_error {
 public:
    using std::runtime_error::runtime_error;
};

struct SqlRow {
    std::vector<SqlValue> values;

    bool IsNull(size_t column) const;
    // The column as an integer (a text column is parsed; NULL gives 0).
    int64_t Int(size_t column) const;
    double Real(size_t column) const;
    // The column as text (numbers are written in decimal; NULL gives "").
    std::string Text(size_t column) const;
};

struct SqlResult {
    std::vector<SqlRow> rows;
    // Rows an INSERT, UPDATE or DELETE touched.
    int64_t changed = 0;

    bool empty() const { return rows.empty(); }
    const SqlRow& operator[](size_t i) const { return rows.at(i); }
};

// One connection, used by one request at a time.
class SqlConnection {
 public:
    virtual ~SqlConnection() = default;
    virtual SqlResult Query(std::string_view sql, const SqlParams& params = {}) = 0;
    // Runs several statements without parameters (the schema).
    virtual void Script(std::string_view sql) = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // False once the connection is broken (the server went away): it is dropped, not pooled.
    virtual bool Healthy() const { return true; }
};

class Database {
 public:
    // A connection lent for the scope of one piece of work.
    class Lease {
     public:
        Lease(Database& owner, std::unique_ptr<SqlConnection> connection);
        ~Lease();
        Lease(Lease&&) = default;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        SqlConnection& operator*() { return *connection_; }
        SqlConnection* operator->() { return connection_.get(); }

     private:
        Database* owner_;
        std::unique_ptr<SqlConnection> connection_;
    };

    virtual ~Database() = default;
    // "sqlite" or "postgresql".
    virtual std::string_view Engine() const = 0;
    Lease Acquire();

    // Runs `work` inside one transaction on a leased connection: committed when it returns,
    // rolled back when it throws (the exception goes on).
    template <typename Work>
    auto Transaction(Work&& work) -> decltype(work(std::declval<SqlConnection&>())) {
        Lease lease = Acquire();
        lease->Begin();
        try {
            if constexpr (std::is_void_v<decltype(work(*lease))>) {
                work(*lease);
                lease->Commit();
            } else {
                auto result = work(*lease);
                lease->Commit();
                return result;
            }
        } catch (...) {
            try {
                lease->Rollback();
            } catch (...) {
            }
            throw;
        }
    }

    // Opens a database by its address: "postgresql://..." or "postgres://..." for PostgreSQL,
    // "sqlite:PATH" or a plain path for SQLite. `poolSize` connections at most.
    static std::unique_ptr<Database> Open(const std::string& address, int poolSize);

 protected:
    virtual std::unique_ptr<SqlConnection> Connect() = 0;

 private:
    friend class Lease;
    void Return(std::unique_ptr<SqlConnection> connection);
    std::unique_ptr<SqlConnection> Take();

    struct Pool;
    std::shared_ptr<Pool> pool_;
};

}  // namespace server
