#pragma once
// Loopback servers and a frame-like poll loop for the HTTP, ping and reachability tests.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "host/http.h"
#include "host/log.h"

namespace http_test {

// A cpp-httplib server on 127.0.0.1 at a port the kernel picks, serving from its own thread.
// Register handlers on Server() first, then Start().
class LoopbackServer {
 public:
    explicit LoopbackServer(
        std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>())
        : server_(std::move(server)) {
        // Enough workers for every connection a test opens at once, and idle keep-alive
        // connections released quickly, so stopping never waits on a parked worker.
        server_->new_task_queue = [] { return new httplib::ThreadPool(48); };
        server_->set_keep_alive_timeout(1);
        server_->set_tcp_nodelay(true);
    }
    ~LoopbackServer() { Stop(); }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    httplib::Server& Server() { return *server_; }

    bool Start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        for (int i = 0; i < 500 && !server_->is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return server_->is_running();
    }

    void Stop() {
        if (!thread_.joinable()) return;
        server_->stop();
        thread_.join();
    }

    int Port() const { return port_; }
    std::string Url(std::string_view path = "/", std::string_view scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

 private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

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

// A loopback port where a connection is refused: bound, never listening, kept for the test's
// life so nothing else can take it.
class RefusingPort {
 public:
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~RefusingPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    uint16_t Port() const { return port_; }

 private:
    int fd_ = -1;
    uint16_t port_ = 0;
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
