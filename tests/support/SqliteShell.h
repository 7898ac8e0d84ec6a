/*
 * Runs sqlite3 in a child process that reads its script from a pipe and prints to a file beside
 * the database. The constructor sends the SQL plus a marker command and polls that file, so it
 * returns once the marker shows or the wait runs out. Release() closes the pipe and reaps the
 * child.
 */
#pragma once
// The sqlite3 shell on a database, as another program on the player's machine: it runs
// `sql` and keeps whatever lock that leaves until Release() (or the end of the test).

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace test_support {

class SqliteShell {
 public:
    SqliteShell(const std::string& path, const std::string& sql) {
        int in[2];
        if (::pipe(in) != 0) return;
        const std::string ready = path + ".ready";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            int out = ::open(ready.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(out, 1);
            ::close(in[1]);
            ::execlp("sqlite3", "sqlite3", path.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        // The write end stays open after the script, so the shell goes on waiting for input with
        // its transaction still open.
        to_ = in[1];
        const std::string script = sql + "\n.print holding\n";
        if (::write(to_, script.data(), script.size()) < 0) return;
        // At most 500 waits of 10 ms, about 5 seconds.
        for (int i = 0; i < 500 && ReadAll(ready).find("holding") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        holding_ = ReadAll(ready).find("holding") != std::string::npos;
    }
    ~SqliteShell() { Release(); }
    bool Holding() const { return holding_; }
    void Release() {
        // End of input is what makes the shell quit, so the close has to come before waitpid(),
        // which would block otherwise.
        if (to_ >= 0) ::close(to_);
        to_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

 private:
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    pid_t pid_ = -1;
    int to_ = -1;
    bool holding_ = false;
};

}  // namespace test_support
