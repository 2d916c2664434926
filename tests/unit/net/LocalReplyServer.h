/*
 * Lets client code talk real HTTP while the test stays in control of the answers. Requests are
 * handled on the server's own threads, so the log and the prepared reply are shared with the test
 * under mutex_. Replies come back to the client as main-thread tasks, which pumpUntil runs on the
 * caller's thread while it waits.
 */
#pragma once

#include "engine/core/TaskQueue.h"

#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback HTTP server for client tests: it records every request and
// answers with whatever the test set last.
class LocalReplyServer {
public:
    struct Seen {
        std::string method, path, body;
    };

    LocalReplyServer() {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            seen_.push_back({req.method, req.path, req.body});
            res.status = status_;
            // No keep-alive: stopping would wait for idle connections.
            res.set_header("Connection", "close");
            res.set_content(reply_, "application/json");
        };
        server_.Post(".*", handler);
        server_.Get(".*", handler);
        // Binding comes before the thread starts, so port_ is final and base() is valid once the
        // constructor returns. The system picks a free port.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~LocalReplyServer() {
        // listen_after_bind() returns only after a stop, so joining first would hang.
        server_.stop();
        thread_.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void reply(int status, std::string body) {
        std::lock_guard lock(mutex_);
        status_ = status;
        reply_ = std::move(body);
    }
    std::vector<Seen> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    Seen last() {
        std::lock_guard lock(mutex_);
        // With no request yet, this gives a Seen with empty strings.
        return seen_.empty() ? Seen{} : seen_.back();
    }

    // Runs main-thread tasks until `done` or about five seconds have passed.
    static bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2500; ++i) {
            // Drained before the check, so tasks already queued count in the first round.
            engine::TaskQueue::main().drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Seen> seen_;
    int status_ = 200;
    std::string reply_ = "{}";
};
