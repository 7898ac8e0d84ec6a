#pragma once
// Loopback servers and a frame-like poll loop for the HTTP, ping and reachability tests.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/http.h"
#include "host/log.h"
#include "support/LoopbackServer.h"
#include "support/RefusingPort.h"

namespace http_test {

using test_support::LoopbackServer;
using test_support::RefusingPort;

// Holds handlers back until released, so a test can keep a request in flight as long as it
// needs. Released at the latest by its destructor, so a server can always stop.
class Gate {
 public:
    ~Gate() { Release(); }
    // Called by a handler: waits for Release() (or gives up after `limit`).
    void Wait(std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait_for(lock, limit, [this] { return released_; });
    }
    void Release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int Arrived() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

 private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    int arrived_ = 0;
};

// A loopback listener. With `silent`, its accept queue is filled at once and never served, so
// the kernel drops every further connection attempt without a word: a host that does not
// answer, without leaving the machine.
class ListeningPort {
 public:
    explicit ListeningPort(bool silent = false) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(fd_, silent ? 0 : 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        port_ = ntohs(a.sin_port);
        if (!silent) return;
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (filler_ < 0 || ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            port_ = 0;
    }
    ~ListeningPort() {
        if (filler_ >= 0) ::close(filler_);
        if (fd_ >= 0) ::close(fd_);
    }
    ListeningPort(const ListeningPort&) = delete;
    ListeningPort& operator=(const ListeningPort&) = delete;
    uint16_t Port() const { return port_; }

 private:
    int fd_ = -1;
    int filler_ = -1;
    uint16_t port_ = 0;
};

// Calls `poll` as a frame loop would, with a short sleep per frame, until `done` holds or
// `seconds` have passed. True when `done` held.
template <class Poll, class Done>
bool PollUntil(Poll&& poll, Done&& done, double seconds = 5.0) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline bool PollUntilDone(host::Http& http, const host::RequestPtr& r, double seconds = 5.0) {
    return PollUntil([&] { http.Poll(); }, [&] { return r->isDone; }, seconds);
}

// Collects the log lines written while it lives.
class LogLines {
 public:
    LogLines() {
        id_ = host::Log::AddSink([this](host::LogLevel, const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
    }
    ~LogLines() { host::Log::RemoveSink(id_); }
    int Count(std::string_view fragment) {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& l : lines_)
            if (l.find(fragment) != std::string::npos) ++n;
        return n;
    }

 private:
    int id_ = 0;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace http_test
