#pragma once
// A real velquor-server for the web service tests, whose database the test can also open
// in-process: to issue games-service session tokens the way the games service's sign-in
// will, and to break a table so a real server failure can be seen.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/ServerClock.h"
#include "core/Sessions.h"
#include "storage/Database.h"
#include "support/ServerProcess.h"
#include "support/TempFolder.h"

namespace test_support {

class WebServiceServer {
 public:
    explicit WebServiceServer(const std::string& engine, std::vector<std::string> extra = {})
        : address_(Address(engine, folder_)) {
        extra.insert(extra.begin(), {"--database", address_});
        process_ = std::make_unique<ServerProcess>(engine, extra);
        if (process_->Running()) db_ = server::Database::Open(address_, 2);
    }

    ServerProcess& Process() { return *process_; }
    server::Database& Db() { return *db_; }

    // A session token of `kind` for `subject`, as the server's sign-ins issue them.
    std::string Issue(const std::string& kind, const std::string& subject) {
        server::ServerClock clock(process_->ClockFile());
        server::Sessions sessions(clock, 24LL * 3600 * 1000);
        auto lease = db_->Acquire();
        return sessions.Issue(*lease, kind, subject);
    }

 private:
    static std::string Address(const std::string& engine, const TempFolder& folder) {
        static int counter = 0;
        std::string unique =
            std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
        if (engine == "sqlite") return "sqlite:" + (folder / "web.sqlite");
        std::string base = std::getenv("VELQUOR_TEST_POSTGRES");
        return base + (base.find('?') == std::string::npos ? "?" : "&") + "schema=w" + unique;
    }

    TempFolder folder_{"webdb"};
    std::string address_;
    std::unique_ptr<ServerProcess> process_;
    std::unique_ptr<server::Database> db_;
};

}  // namespace test_support
