#pragma once
// PostgreSQL through libpq, for deployments that outgrow one machine: several server
// instances may share one database, since no request relies on anything an instance keeps.

#include <string>

#include "storage/Database.h"

namespace server {

class PostgresDatabase : public Database {
 public:
    // `address` is a libpq connection URI, "postgresql://user@host:port/database", optionally
    // with "schema=NAME" among its query parameters: the server's tables then live in that
    // schema (made when missing), so several deployments or test runs can share one database.
    // A schema name is lowercase letters, digits and underscores.
    explicit PostgresDatabase(std::string address);
    const std::string& Schema() const { return schema_; }
    std::string_view Engine() const override { return "postgresql"; }

 protected:
    std::unique_ptr<SqlConnection> Connect() override;

 private:
    std::string address_;
    std::string schema_;
};

}  // namespace server
