// velquor-server: the game's web service, player-account backend, games service and push
// service on one HTTP port. See `velquor-server --help`.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "core/ServerApp.h"
#include "core/ServerSettings.h"

namespace {

// Printed as it stands by --help. The defaults named here, such as port 8431, are plain text and
// are not read from the settings, so a changed default has to be edited here as well.
const char* kHelp = R"(usage: velquor-server [options]

Serves the game's web service, player accounts, leaderboards, achievements and push
notifications over HTTP.

  --port N             the port (default 8431; 0 lets the system pick one)
  --bind ADDRESS       the address to listen on (default 127.0.0.1)
  --data-dir DIR       where the SQLite database and other files live
                       (default ./velquor-server-data)
  --database ADDRESS   postgresql://user@host:port/name to use PostgreSQL instead of SQLite
  --config FILE        a JSON settings file, read before the options that follow it
  --set KEY=VALUE      one setting, e.g. --set adminToken=... or --set consent.inEeaOrUnknown=false
  --clock-file FILE    take the time from FILE (seconds since 1970), read at every use; for tests
  --help               this text
  --version            the version

Settings (file or --set): port, bind, dataDir, database, threads, bodyLimitBytes,
sessionDays, accessLog ("-" standard output, "" none, or a file), adminToken (admin paths are
closed while it is empty); the admin token may also come from VELQUOR_ADMIN_TOKEN.
The first line on standard output is "velquor-server listening on http://ADDRESS:PORT".
)";

// Takes the argument after the option at argv[i] as its value and moves i onto it, so the loop in
// main goes on behind the value. When nothing follows, it prints the message itself and leaves i
// and out alone.
bool Value(int& i, int argc, char** argv, std::string& out) {
    if (i + 1 >= argc) {
        std::cerr << "velquor-server: " << argv[i] << " needs a value\n";
        return false;
    }
    out = argv[++i];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    server::ServerSettings settings;
    // Taken before the options are read, so an adminToken from --config or --set is applied after
    // this one.
    if (const char* token = std::getenv("VELQUOR_ADMIN_TOKEN")) settings.Set("adminToken", token);
    // Options take effect one by one in the order given, which is why --config loads its file on
    // the spot and not after the loop.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i], value, error;
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "velquor-server " << VELQUOR_VERSION << "\n";
            return 0;
        }
        bool ok = true;
        if (arg == "--port") {
            ok = Value(i, argc, argv, value);
            if (ok) {
                try {
                    size_t used = 0;
                    int port = std::stoi(value, &used);
                    // stoi stops quietly at the first character that is no digit: "80a" gives 80
                    // with used 2 against a size of 3, and is refused here. The throw joins stoi's
                    // own failures in the one handler below.
                    if (used != value.size() || port < 0 || port > 65535)
                        throw std::out_of_range("");
                    settings.Set("port", port);
                } catch (...) {
                    std::cerr << "velquor-server: --port takes a number from 0 to 65535\n";
                    return 2;
                }
            }
        } else if (arg == "--bind") {
            ok = Value(i, argc, argv, value);
            if (ok) settings.Set("bind", value);
        } else if (arg == "--data-dir") {
            ok = Value(i, argc, argv, value);
            if (ok) settings.Set("dataDir", value);
        } else if (arg == "--database") {
            ok = Value(i, argc, argv, value);
            if (ok) settings.Set("database", value);
        } else if (arg == "--clock-file") {
            ok = Value(i, argc, argv, value);
            if (ok) settings.Set("clockFile", value);
        } else if (arg == "--config") {
            ok = Value(i, argc, argv, value) && settings.LoadFile(value, error);
        } else if (arg == "--set") {
            ok = Value(i, argc, argv, value) && settings.SetFromText(value, error);
        } else {
            error = "unknown option " + arg + " (see --help)";
            ok = false;
        }
        if (!ok) {
            // Error is empty when Value failed, because Value has already printed its message; the
            // other failures leave their text here.
            if (!error.empty()) std::cerr << "velquor-server: " << error << "\n";
            return 2;
        }
    }

    // Signals are taken by one thread that stops the server; the serving threads never see them.
    sigset_t stopSignals;
    // The mask has to be set before any thread starts, since new threads inherit it. A stop signal
    // that arrives before the stopper runs stays pending until sigwait takes it.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Without this, writing to a connection the client has closed would end the process; now the
    // write fails with an error.
    signal(SIGPIPE, SIG_IGN);

    server::ServerApp app(settings);
    std::string error;
    if (!app.Start(error)) {
        std::cerr << "velquor-server: " << error << "\n";
        return 1;
    }
    // The port comes from the running app, not the settings, because with port 0 the system picks
    // it. endl flushes, so a program waiting for this line gets it at once.
    std::cout << "velquor-server listening on http://" << settings.GetString("bind") << ":"
              << app.Port() << std::endl;
    std::thread stopper([&app, stopSignals] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        app.Stop();
    });
    bool ok = app.Serve();
    // Serving ended without a signal (a failure): wake the stopper so it can be joined. The
    // signal is blocked in every thread and only ends the stopper's sigwait, never a thread.
    pthread_kill(stopper.native_handle(), SIGTERM);  // NOLINT(bugprone-bad-signal-to-kill-thread)
    // A std::thread destroyed while still joinable ends the program, and the stopper uses app by
    // reference, so it must finish before main returns.
    stopper.join();
    return ok ? 0 : 1;
}
