/*
 * Runs the storage interface over libpq. PostgresDatabase takes the schema name out of the address
 * once, and each connection it opens then selects that schema for its own session. Query sends the
 * values as text beside the statement and turns the text that comes back into integers, doubles or
 * strings by column type. Script carries statements without values, including those that begin and
 * end transactions.
 */
#include "storage/PostgresDatabase.h"

#include <libpq-fe.h>

#include <cstdio>
#include <string>

namespace server {
namespace {

// The type numbers of PostgreSQL's built-in catalogue that come back as numbers.
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701;

class PostgresConnection : public SqlConnection {
 public:
    PostgresConnection(const std::string& address, const std::string& schema)
        : conn_(PQconnectdb(address.c_str())) {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // The message names host and port, never the password.
            std::string why = conn_ ? PQerrorMessage(conn_) : "out of memory";
            // The destructor does not run when a constructor throws, so the handle is released
            // here, after its message was copied.
            PQfinish(conn_);
            conn_ = nullptr;
            throw DatabaseError("cannot connect to PostgreSQL: " + Trim(why));
        }
        // Silences notices, such as the one for a table that CREATE TABLE IF NOT EXISTS finds
        // already there.
        Script("SET client_min_messages TO WARNING");
        if (!schema.empty()) {
            // The name was checked to be a plain identifier, so it can stand in the text.
            try {
                Script("CREATE SCHEMA IF NOT EXISTS " + schema);
            } catch (const DatabaseError&) {
                // Another connection made it at the same moment.
            }
            // The search path belongs to the session, so every new connection has to set it before
            // unqualified table names resolve to this schema.
            Script("SET search_path TO " + schema);
        }
    }
    ~PostgresConnection() override { PQfinish(conn_); }
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    SqlResult Query(std::string_view sql, const SqlParams& params) override {
        // Sized once and never grown, because the pointers in values refer to the strings held
        // here.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            const SqlValue& v = params[i];
            // A null pointer is how libpq is told of SQL NULL; an empty string stays an empty
            // string.
            if (std::holds_alternative<std::nullptr_t>(v)) continue;
            if (auto* n = std::get_if<int64_t>(&v))
                texts[i] = std::to_string(*n);
            else if (auto* d = std::get_if<double>(&v)) {
                char buf[64];
                // Seventeen significant digits bring a double back unchanged: 0.1 is sent as
                // 0.10000000000000001.
                std::snprintf(buf, sizeof buf, "%.17g", *d);
                texts[i] = buf;
            } else
                texts[i] = std::get<std::string>(v);
            values[i] = texts[i].c_str();
        }
        std::string text(sql);
        // With no types given, the server infers them from the statement; the final 0 asks for
        // results as text, which the conversions below rely on.
        PGresult* res = PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0);
        // Frees the result on every way out, including the throws below.
        struct Clear {
            PGresult* r;
            ~Clear() { PQclear(r); }
        } clear{res};
        ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw DatabaseError("PostgreSQL: " + Trim(PQresultErrorMessage(res)));
        SqlResult result;
        int rows = PQntuples(res), columns = PQnfields(res);
        result.rows.reserve(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            SqlRow row;
            row.values.reserve(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // Must come before the value is read, since PQgetvalue gives an empty string for
                // NULL too.
                if (PQgetisnull(res, r, c)) {
                    row.values.emplace_back(nullptr);
                    continue;
                }
                const char* v = PQgetvalue(res, r, c);
                switch (PQftype(res, c)) {
                    case kInt2:
                    case kInt4:
                    case kInt8:
                        row.values.emplace_back(static_cast<int64_t>(std::stoll(v)));
                        break;
                    case kBool:
                        // Booleans arrive as "t" or "f" and become 1 or 0, so SqlRow::Int can read
                        // them.
                        row.values.emplace_back(static_cast<int64_t>(v[0] == 't'));
                        break;
                    case kFloat4:
                    case kFloat8:
                        row.values.emplace_back(std::stod(v));
                        break;
                    // Other types stay text. The sum of a BIGINT column is NUMERIC, for example,
                    // and arrives as "12", which SqlRow::Int parses.
                    default:
                        row.values.emplace_back(
                            std::string(v, static_cast<size_t>(PQgetlength(res, r, c))));
                }
            }
            result.rows.push_back(std::move(row));
        }
        const char* tuples = PQcmdTuples(res);
        result.changed = (tuples && *tuples && status == PGRES_COMMAND_OK) ? std::stoll(tuples) : 0;
        // libpq reports a row count for SELECT as well, so rows that came back count as changed
        // only when the statement has RETURNING. The search is case-sensitive: write the keyword
        // in capitals.
        if (status == PGRES_TUPLES_OK && tuples && *tuples &&
            text.find("RETURNING") != std::string::npos)
            result.changed = std::stoll(tuples);
        return result;
    }

    void Script(std::string_view sql) override {
        std::string text(sql);
        PGresult* res = PQexec(conn_, text.c_str());
        ExecStatusType status = PQresultStatus(res);
        // The message belongs to the result, so it is copied before PQclear.
        std::string why = PQresultErrorMessage(res);
        PQclear(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw DatabaseError("PostgreSQL: " + Trim(why));
    }

    void Begin() override { Script("BEGIN"); }
    void Commit() override { Script("COMMIT"); }
    void Rollback() override { Script("ROLLBACK"); }
    // Reads the state libpq already holds, without asking the server.
    bool Healthy() const override { return PQstatus(conn_) == CONNECTION_OK; }

 private:
    static std::string Trim(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        return s;
    }
    PGconn* conn_ = nullptr;
};

}  // namespace

// Splits the query part at "&", keeps "schema=" for itself and puts the rest back, because libpq
// refuses parameters it does not know. "?schema=test1&connect_timeout=5" leaves schema_ as "test1"
// and the address ending in "?connect_timeout=5".
PostgresDatabase::PostgresDatabase(std::string address) : address_(std::move(address)) {
    auto q = address_.find('?');
    if (q == std::string::npos) return;
    std::string kept, query = address_.substr(q + 1);
    size_t start = 0;
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        std::string part =
            query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        if (part.rfind("schema=", 0) == 0) {
            schema_ = part.substr(7);
            bool plain = !schema_.empty() && schema_.size() <= 63;
            for (char c : schema_)
                plain = plain && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
            // An unquoted SQL name cannot start with a digit, and the name is later joined into
            // statements without quotes.
            if (!plain || (schema_[0] >= '0' && schema_[0] <= '9'))
                throw DatabaseError("the schema name \"" + schema_ +
                                    "\" must be lowercase letters, digits and underscores");
        } else if (!part.empty()) {
            kept += (kept.empty() ? "" : "&") + part;
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    address_ = address_.substr(0, q) + (kept.empty() ? "" : "?" + kept);
}

std::unique_ptr<SqlConnection> PostgresDatabase::Connect() {
    return std::make_unique<PostgresConnection>(address_, schema_);
}

}  // namespace server
