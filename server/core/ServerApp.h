#pragma once
// The whole server: settings, database, schema, modules, serving. Used by the velquor-server
// binary (src/app/server_main.cpp) and by tests that run a server in their own process.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/AccessLog.h"
#include "core/HttpService.h"
#include "core/ServerClock.h"
#include "core/ServerSettings.h"
#include "core/ServiceModule.h"
#include "storage/Database.h"

namespace server {

class ServerApp {
 public:
    explicit ServerApp(ServerSettings settings);
    ~ServerApp();

    // Opens the database, creates the tables and binds. False with `error` when it cannot.
    bool Start(std::string& error);
    int Port() const { return port_; }
    // Serves until Stop() (from another thread or a signal handler's flag).
    bool Serve();
    void Stop();

    HttpService& Http() { return *http_; }
    Database& Db() { return *db_; }

    // Every module the server runs, in order.
    static std::vector<std::unique_ptr<ServiceModule>> AllModules(const ServerSettings& settings);

 private:
    ServerSettings settings_;
    std::unique_ptr<AccessLog> log_;
    std::unique_ptr<ServerClock> clock_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<HttpService> http_;
    std::vector<std::unique_ptr<ServiceModule>> modules_;
    int port_ = -1;
};

}  // namespace server
