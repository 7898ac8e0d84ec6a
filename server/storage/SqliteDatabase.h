#pragma once
// The embedded engine: one SQLite file in write-ahead-log mode, a connection per concurrent
// request, writers waiting for each other up to the busy timeout.

#include <memory>
#include <mutex>
#include <string>

#include "storage/Database.h"

namespace server {

class SqliteDatabase : public Database {
 public:
    explicit SqliteDatabase(std::string path);
    std::string_view Engine() const override { return "sqlite"; }
    const std::string& Path() const { return path_; }

 protected:
    std::unique_ptr<SqlConnection> Connect() override;

 private:
    std::string path_;
    // Taken by a connection from its Begin to its Commit or Rollback.
    std::shared_ptr<std::mutex> writers_;
};

}  // namespace server
