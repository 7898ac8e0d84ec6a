#pragma once
// A real velquor-server for one test: started on a loopback port the kernel picks, with its
// own data (a fresh SQLite folder, or a fresh schema of the test PostgreSQL), stopped with
// SIGTERM when the test is done. Its access and error logs are kept in files of the data
// folder, so a test can read what the server logged.
//
// The engines a test should run on: ServerEngines() gives "sqlite", plus "postgresql" when the
// test command has started a PostgreSQL (VELQUOR_TEST_POSTGRES holds its address).

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"

namespace test_support {

inline std::vector<std::string> ServerEngines() {
    std::vector<std::string> engines{"sqlite"};
    const char* pg = std::getenv("VELQUOR_TEST_POSTGRES");
    if (pg && *pg) engines.push_back("postgresql");
    return engines;
}

class ServerProcess {
 public:
    // `extraArgs` go after the standard ones (--set key=value and the like). On PostgreSQL
    // the server gets `database` when it is given (several servers sharing one schema), else
    // a fresh schema of its own.
    explicit ServerProcess(const std::string& engine = "sqlite",
                           std::vector<std::string> extraArgs = {},
                           const std::string& database = {})
        : folder_("server"), engine_(engine) {
        std::vector<std::string> args{VELQUOR_SERVER_BINARY,
                                      "--port",
                                      "0",
                                      "--data-dir",
                                      folder_.Path(),
                                      "--set",
                                      "accessLog=" + (folder_ / "access.log"),
                                      "--clock-file",
                                      ClockFile()};
        if (engine == "postgresql")
            args.insert(args.end(),
                        {"--database", database.empty() ? NewPostgresSchema() : database});
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        Launch(args);
    }
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool Running() const { return port_ > 0; }
    int Port() const { return port_; }
    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    const std::string& Engine() const { return engine_; }
    const TempFolder& Folder() const { return folder_; }

    // The server's clock: unset it follows the system's; set, every request sees this time.
    void SetTime(double unixSeconds) {
        std::ofstream(ClockFile() + ".tmp") << std::fixed << unixSeconds;
        std::rename((ClockFile() + ".tmp").c_str(), ClockFile().c_str());
    }
    std::string ClockFile() const { return folder_ / "clock"; }

    std::string AccessLog() const { return Read(folder_ / "access.log"); }
    std::string ErrorLog() const { return Read(folder_ / "stderr.log"); }

    // The address of a schema of the test PostgreSQL that no test has used yet.
    static std::string NewPostgresSchema() {
        static std::atomic<int> made{0};
        std::string base = std::getenv("VELQUOR_TEST_POSTGRES");
        std::string schema =
            "t" + std::to_string(::getpid()) + "_" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
            std::to_string(++made);
        return base + (base.find('?') == std::string::npos ? "?" : "&") + "schema=" + schema;
    }

    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 500 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        port_ = 0;
    }

 private:
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void Launch(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe(out) != 0) return;
        std::string errPath = folder_ / "stderr.log";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            FILE* err = std::fopen(errPath.c_str(), "w");
            if (err) ::dup2(fileno(err), 2);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The first line names the port: "velquor-server listening on http://127.0.0.1:N".
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        ::close(out[0]);
        auto colon = line.rfind(':');
        if (line.rfind("velquor-server listening on", 0) == 0 && colon != std::string::npos)
            port_ = std::atoi(line.c_str() + colon + 1);
    }

    TempFolder folder_;
    std::string engine_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace test_support
