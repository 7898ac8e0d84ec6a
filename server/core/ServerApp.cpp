/*
 * Puts the server together in the order its parts need each other. Start makes the log and clock,
 * opens the database, creates all tables in one transaction, then builds the HTTP service,
 * registers the modules' routes and binds; a database or binding failure returns false with a text
 * for the operator. Serve and Stop pass on to the HTTP service and do nothing before Start has
 * built it.
 */
#include "core/ServerApp.h"

#include <filesystem>

#include "backend/BackendRoutes.h"
#include "consent/GameInfoRoutes.h"
#include "core/HealthRoutes.h"
#include "core/Sessions.h"
#include "games/GamesRoutes.h"
#include "moderation/ModerationRoutes.h"
#include "push/PushRoutes.h"
#include "webservice/WebServiceRoutes.h"

namespace server {

std::vector<std::unique_ptr<ServiceModule>> ServerApp::AllModules(const ServerSettings& settings) {
    // Start creates tables and registers routes in this order. httplib takes the first route that
    // matches, so where two patterns fit a path, the earlier module wins.
    std::vector<std::unique_ptr<ServiceModule>> modules;
    modules.push_back(std::make_unique<HealthRoutes>());
    modules.push_back(std::make_unique<WebServiceRoutes>());
    modules.push_back(std::make_unique<ModerationRoutes>());
    modules.push_back(std::make_unique<GameInfoRoutes>());
    modules.push_back(std::make_unique<BackendRoutes>());
    modules.push_back(std::make_unique<GamesRoutes>(settings));
    modules.push_back(std::make_unique<PushRoutes>());
    return modules;
}

ServerApp::ServerApp(ServerSettings settings) : settings_(std::move(settings)) {}

ServerApp::~ServerApp() { Stop(); }

bool ServerApp::Start(std::string& error) {
    log_ = std::make_unique<AccessLog>(settings_.GetString("accessLog", "-"));
    clock_ = std::make_unique<ServerClock>(settings_.GetString("clockFile"));
    std::string address = settings_.DatabaseAddress();
    try {
        // SQLite creates a missing file but not its folder. For "sqlite:data/x.sqlite", substr(7)
        // drops the prefix and the folder "data" is made. With ec, a failure here does not throw.
        if (address.rfind("sqlite:", 0) == 0) {
            std::error_code ec;
            std::filesystem::create_directories(
                std::filesystem::path(address.substr(7)).parent_path(), ec);
        }
        db_ = Database::Open(address, static_cast<int>(settings_.GetInt("threads", 8)));
        modules_ = AllModules(settings_);
        db_->Transaction([&](SqlConnection& c) {
            // Two instances starting together on one PostgreSQL create the tables one at a time.
            if (db_->Engine() == "postgresql") c.Query("SELECT pg_advisory_xact_lock(8431)");
            // The advisory lock is held until the transaction ends, so it covers every table
            // created below.
            Sessions::CreateTables(c);
            for (auto& m : modules_) m->CreateTables(c);
        });
    } catch (const std::exception& e) {
        // The address may hold a password, so it is redacted before it goes into a message.
        error = std::string("cannot open the database ") + ServerSettings::Redacted(address) +
                ": " + e.what();
        return false;
    }
    // The service keeps references to the four objects passed here. http_ is declared after them
    // in the class and is therefore destroyed before them.
    http_ = std::make_unique<HttpService>(settings_, *db_, *clock_, *log_);
    for (auto& m : modules_) m->Register(*http_);
    port_ = http_->Bind();
    if (port_ <= 0) {
        error = "cannot listen on " + settings_.GetString("bind") + ":" +
                std::to_string(settings_.GetInt("port"));
        return false;
    }
    // The address is logged with port_ rather than the setting, which may be 0.
    log_->Event("info", "serving",
                {{"address", settings_.GetString("bind") + ":" + std::to_string(port_)},
                 {"engine", db_->Engine()},
                 {"database", ServerSettings::Redacted(address)}});
    return true;
}

bool ServerApp::Serve() { return http_ && http_->Serve(); }

void ServerApp::Stop() {
    if (http_) http_->Stop();
}

}  // namespace server
