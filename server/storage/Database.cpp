/*
 * Gives both engines common cell readers and a pool of idle connections. Open chooses the engine
 * from the address; Acquire wraps an idle or new connection in a Lease, whose destructor passes it
 * to Return. Return keeps it for the next request or lets it close.
 */
#include "storage/Database.h"

#include <charconv>
#include <mutex>

#include "storage/PostgresDatabase.h"
#include "storage/SqliteDatabase.h"

namespace server {

bool SqlRow::IsNull(size_t column) const {
    return std::holds_alternative<std::nullptr_t>(values.at(column));
}

int64_t SqlRow::Int(size_t column) const {
    const SqlValue& v = values.at(column);
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
    if (auto* s = std::get_if<std::string>(&v)) {
        int64_t out = 0;
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), out);
        // The whole text must be a number: "12abc" throws instead of giving 12.
        if (ec != std::errc() || end != s->data() + s->size())
            throw DatabaseError("column " + std::to_string(column) + " is not an integer: " + *s);
        return out;
    }
    return 0;
}

double SqlRow::Real(size_t column) const {
    const SqlValue& v = values.at(column);
    if (auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) return std::stod(*s);
    return 0;
}

std::string SqlRow::Text(size_t column) const {
    const SqlValue& v = values.at(column);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return std::to_string(*d);
    return {};
}

struct Database::Pool {
    std::mutex mutex;
    std::vector<std::unique_ptr<SqlConnection>> idle;
    // Bounds the idle connections only; when none is idle, Take opens another however many are
    // lent out.
    size_t keep = 4;
};

Database::Lease::Lease(Database& owner, std::unique_ptr<SqlConnection> connection)
    : owner_(&owner), connection_(std::move(connection)) {}

Database::Lease::~Lease() {
    // A moved-from lease holds null, so a connection goes back just once.
    if (connection_) owner_->Return(std::move(connection_));
}

Database::Lease Database::Acquire() { return Lease(*this, Take()); }

std::unique_ptr<SqlConnection> Database::Take() {
    if (!pool_) pool_ = std::make_shared<Pool>();
    {
        // The lock ends before Connect, so a slow connection attempt does not hold up other
        // requests.
        std::lock_guard lock(pool_->mutex);
        if (!pool_->idle.empty()) {
            auto c = std::move(pool_->idle.back());
            pool_->idle.pop_back();
            return c;
        }
    }
    return Connect();
}

void Database::Return(std::unique_ptr<SqlConnection> connection) {
    // Returning early destroys the broken connection together with its unique_ptr.
    if (!connection->Healthy()) return;
    std::lock_guard lock(pool_->mutex);
    if (pool_->idle.size() < pool_->keep) pool_->idle.push_back(std::move(connection));
}

std::unique_ptr<Database> Database::Open(const std::string& address, int poolSize) {
    std::unique_ptr<Database> db;
    if (address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0) {
        db = std::make_unique<PostgresDatabase>(address);
    } else {
        // The prefix is 7 characters long: "sqlite:data.db" opens "data.db".
        std::string path = address.rfind("sqlite:", 0) == 0 ? address.substr(7) : address;
        db = std::make_unique<SqliteDatabase>(path);
    }
    db->pool_ = std::make_shared<Pool>();
    // A size of zero or less becomes 1, which leaves room for the connection opened just below.
    db->pool_->keep = static_cast<size_t>(poolSize > 0 ? poolSize : 1);
    // Fail at start, not at the first request, when the database cannot be reached.
    db->Return(db->Connect());
    return db;
}

}  // namespace server
