#pragma once

#include <httplib.h>

#include "engine/core/TaskQueue.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace nettest {

// A cpp-httplib server on 127.0.0.1 and an ephemeral port, running on its own
// thread for the life of the object.
class LocalServer {
public:
    LocalServer() : server_(std::make_unique<httplib::Server>()) {}
    LocalServer(const std::string& certPath, const std::string& keyPath)
        : server_(std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str())), tls_(true) {}
    ~LocalServer() { stop(); }
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    httplib::Server& http() { return *server_; }

    void start() {
        // Enough workers that kept-alive connections never starve new ones.
        server_->new_task_queue = [] { return new httplib::ThreadPool(48); };
        server_->set_tcp_nodelay(true); // no 40 ms Nagle stalls on small replies
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_->is_running() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void stop() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::unique_ptr<httplib::Server> server_;
    bool tls_ = false;
    int port_ = 0;
    std::thread thread_;
};

// Drains the main queue until `done` holds or the time runs out.
inline bool drainUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        engine::TaskQueue::main().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace nettest
