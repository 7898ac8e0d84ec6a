#pragma once
// A cpp-httplib server on 127.0.0.1 at a port the kernel picks, serving from its own thread,
// for every test that talks to a real HTTP server.
//
// httplib's stop() only takes effect once the serving thread has entered its accept loop:
// called earlier it does nothing, and joining the thread then waits forever. So Start()
// returns only when the server is serving (or has given up), and Stop() never calls stop()
// on a server that has not begun.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace test_support {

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

    // True once the server accepts connections. The socket listens from the bind on, so a
    // request sent right after this is queued, never refused.
    bool Start() {
        if (thread_.joinable()) return false;
        int port = server_->bind_to_any_port("127.0.0.1");
        if (port <= 0) return false;
        ended_ = false;
        thread_ = std::thread([this] {
            server_->listen_after_bind();
            ended_ = true;
        });
        // Bounded by the thread itself: it either enters the accept loop or returns.
        while (!server_->is_running() && !ended_)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (ended_) {
            thread_.join();
            return false;
        }
        port_ = port;
        return true;
    }

    // Waits for the handlers in flight; idle keep-alive connections close within a second.
    void Stop() {
        if (!thread_.joinable()) return;
        // A server whose accept loop ended on its own is not running, and stop() would find
        // no socket to close.
        if (server_->is_running()) server_->stop();
        thread_.join();
    }

    // 0 until started.
    int Port() const { return port_; }
    std::string Url(std::string_view path = "/", std::string_view scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

 private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::atomic<bool> ended_ = false;
    int port_ = 0;
};

}  // namespace test_support
