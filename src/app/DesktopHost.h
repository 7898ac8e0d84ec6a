#pragma once
// The desktop host: every platform facility of the game from its desktop implementation,
// set up from the command line and the settings, and the engine that runs on them.

#include <memory>
#include <string>

#include "app/Options.h"
#include "host/host.h"
#include "host/settings.h"

namespace host {
class Clock;
class VirtualClock;
class Scheduler;
class Engine;
class Resources;
}  // namespace host

class DesktopHost {
 public:
    // Sets everything up; Error() tells what went wrong when the game cannot start.
    explicit DesktopHost(const Options& options);
    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    const std::string& Error() const { return error_; }
    host::Host& Get() { return host_; }
    host::Engine& Engine() { return *engine_; }
    host::Settings& Settings() { return settings_; }
    // Null unless the game runs with --virtual-time.
    host::VirtualClock* VirtualClock() const { return virtualClock_; }
    const std::string& Edition() const { return edition_; }
    const std::string& DataDir() const { return dataDir_; }
    // The ping and reachability layers report no connection (false) or a connection.
    void SetOnline(bool online);
    // The edition the player chose to restart on; empty when the run just ends.
    std::string NextEdition() const;

    // Where the install data is: the build's generated folder and the source data folder
    // while running from the build tree, the installed folder otherwise.
    static std::vector<std::string> DataFolders();

 private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    host::Host host_;
    host::Settings settings_;
    std::unique_ptr<host::Scheduler> scheduler_;
    std::unique_ptr<host::Engine> engine_;
    host::VirtualClock* virtualClock_ = nullptr;
    std::string edition_;
    std::string dataDir_;
    std::string error_;
};
