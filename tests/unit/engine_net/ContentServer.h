/*
 * Plays the remote side of an update: tests put, remove, drop or hold files while the server
 * answers requests from the same maps. One mutex guards that shared state, and a condition
 * variable parks requests for held paths until release. A request is counted on arrival, so a test
 * can wait for one that is still being held.
 */
#pragma once

#include "LocalServer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace nettest {

// Serves files from memory under /content/, and can misbehave on request:
// drop the connection half way through a file, or hold a file back until
// released. Counts the requests per path.
class ContentServer {
public:
    ContentServer() {
        server_.http().Get(R"(/content/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            serve(req.matches[1], res);
        });
        server_.start();
    }
    // Release comes first, or a held request could keep its handler waiting while the server
    // stops. Stopping here also ends the handlers' use of the members before they are destroyed.
    ~ContentServer() {
        release();
        server_.stop();
    }

    std::string url(const std::string& path) const { return server_.url("/content/" + path); }

    void put(const std::string& path, std::string bytes) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(bytes);
    }
    void remove(const std::string& path) {
        std::lock_guard lock(mutex_);
        files_.erase(path);
    }
    void dropHalfWay(const std::string& path, bool on = true) {
        std::lock_guard lock(mutex_);
        if (on) {
            dropping_.insert(path);
        } else {
            dropping_.erase(path);
        }
    }
    void hold(const std::string& path) {
        std::lock_guard lock(mutex_);
        held_.insert(path);
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_.clear();
        released_.notify_all();
    }
    int requests(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = requests_.find(path);
        return it == requests_.end() ? 0 : it->second;
    }
    void clearRequests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

private:
    void serve(const std::string& path, httplib::Response& res) {
        std::unique_lock lock(mutex_);
        ++requests_[path];
        // Waiting gives up the mutex, so tests can still call in. After 15 seconds a held file is
        // served anyway, so a missing release cannot block a handler for good.
        released_.wait_for(lock, std::chrono::seconds(15), [&] { return !held_.count(path); });
        auto it = files_.find(path);
        if (it == files_.end()) {
            res.status = 404;
            return;
        }
        std::string body = it->second;
        if (dropping_.count(path)) {
            // The full size is announced but half is sent: of 70000 bytes the first call writes
            // 35000, the second starts at offset 35000 and returns false.
            size_t half = body.size() / 2;
            // Captured by value, since the provider runs after this method has returned.
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [body, half](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset < half) sink.write(body.data() + offset, half - offset);
                                         return offset < half; // then the connection goes down
                                     });
            return;
        }
        res.set_content(body, "application/octet-stream");
    }

    LocalServer server_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, std::string> files_;
    std::set<std::string> dropping_;
    std::set<std::string> held_;
    std::map<std::string, int> requests_;
};

} // namespace nettest
