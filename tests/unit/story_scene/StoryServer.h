/*
 * Runs an HTTP server on its own thread, so that the game's real network code can be tested
 * without a network. POST requests are recorded and answered from a table keyed by path, GET
 * requests are recorded and served from a table of bytes. The test fills these tables and reads
 * the records from its own thread while handlers run on the server's, so they share one mutex.
 * Answers and files may be set or replaced at any time and count from the next request on.
 */
#pragma once

#include <httplib.h>
#include <rapidjson/document.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loopback game and content server for the story scene's tests: it
// records every game API request, answers each operation with what the test
// set for it, and serves the content files the test put in.
class StoryServer {
public:
    struct Seen {
        std::string path;
        std::string body;
        // The request's "body" member as "chapter,route,status,times,prev,prevRoute"
        // for updateChapter; empty otherwise.
        std::string progress() const {
            // The body is parsed anew on each call. A value that is missing or no integer becomes
            // "?", so a wrong report shows up in the comparison instead of failing here: a
            // complete one reads "2,0,201,1,0,0".
            rapidjson::Document doc;
            doc.Parse(body.c_str());
            if (!doc.IsObject() || !doc.HasMember("body") || !doc["body"].IsObject()) return "";
            const auto& b = doc["body"];
            std::string text;
            for (const char* key :
                 {"chapter_id", "route", "status", "times", "prev_chapter_id", "prev_route"}) {
                if (!text.empty()) text += ",";
                text += b.HasMember(key) && b[key].IsInt() ? std::to_string(b[key].GetInt()) : "?";
            }
            return text;
        }
    };

    using Answer = std::function<std::string(const std::string& requestBody)>;

    StoryServer() {
        // The lock is held while the Answer runs. An Answer must therefore not call back into this
        // object, since the mutex is not recursive.
        server_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            seen_.push_back({req.path, req.body});
            // Each reply ends its connection, so no idle one stays open between requests.
            res.set_header("Connection", "close");
            auto it = answers_.find(req.path);
            // An operation the test has not set gets a successful envelope with an empty body
            // object.
            const std::string reply = it == answers_.end() ? ok("{}") : it->second(req.body);
            res.set_content(reply, "application/json");
        });
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            // Recorded before the lookup, so requests that end in a 404 are listed too.
            contentRequests_.push_back(req.path);
            res.set_header("Connection", "close");
            auto it = files_.find(req.path);
            if (it == files_.end()) {
                res.status = 404;
                return;
            }
            res.set_content(it->second, "application/octet-stream");
        });
        // The system picks a free port, which lets several test processes run side by side.
        // Binding comes before the thread starts, so port_ is fixed when the addresses are built.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits until the listener is up, for at most 500 rounds of 2 ms, about one second.
        for (int i = 0; i < 500 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~StoryServer() {
        // Stopping makes the listen call return; without it the join would wait forever.
        server_.stop();
        thread_.join();
    }

    std::string appUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/application"; }
    std::string contUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/content"; }

    // A status-200 envelope around `body` (JSON text) with `errorCode`.
    static std::string ok(const std::string& body, int errorCode = 0) {
        // The body is pasted in as it is, so it has to be valid JSON itself: ok("{}", 8) ends in
        // "error_code":8,"body":{}}.
        return R"({"service_status_code":200,"service_status_time":"2026-12-31 10:00:00","error_code":)" +
               std::to_string(errorCode) + R"(,"body":)" + body + "}";
    }

    // `operation` is the path after "/application/" ("user/updateChapter").
    void answer(const std::string& operation, Answer answer) {
        std::lock_guard lock(mutex_);
        // A second answer for the same operation replaces the first, which lets a test override
        // what its SetUp chose.
        answers_["/application/" + operation] = std::move(answer);
    }
    void answer(const std::string& operation, const std::string& reply) {
        answer(operation, [reply](const std::string&) { return reply; });
    }
    // `path` below the content root ("c001/scripts/chapter_02_01.bin").
    void serve(const std::string& path, std::string bytes) {
        std::lock_guard lock(mutex_);
        files_["/content/" + path] = std::move(bytes);
    }

    std::vector<Seen> seen(const std::string& operation) {
        std::lock_guard lock(mutex_);
        // Copies are returned, so the caller can go through them without the lock while requests
        // still arrive.
        std::vector<Seen> out;
        for (const auto& s : seen_)
            if (s.path == "/application/" + operation) out.push_back(s);
        return out;
    }
    std::vector<std::string> progressReports() {
        std::vector<std::string> out;
        // seen() takes the lock; taking it here as well would deadlock.
        for (const auto& s : seen("user/updateChapter"))
            out.push_back(s.progress());
        return out;
    }
    std::vector<std::string> contentRequests() {
        std::lock_guard lock(mutex_);
        return contentRequests_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    // Guards the records and tables below, which the handlers and the test's thread both use.
    std::mutex mutex_;
    std::vector<Seen> seen_;
    std::vector<std::string> contentRequests_;
    std::map<std::string, Answer> answers_;
    std::map<std::string, std::string> files_;
};
