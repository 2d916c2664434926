#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webviewtest {

using namespace std::chrono_literals;

// Pages of one colour each, links over the whole page, a field, a page
// taller than the view, a redirect and a 404.
class PageServer {
public:
    PageServer() {
        server_.set_tcp_nodelay(true);
        // One request per connection ("Connection: close"), and a
        // connection opened ahead without a request is dropped after a
        // second: nothing idle holds the server's stop for long.
        server_.set_keep_alive_max_count(1);
        server_.set_keep_alive_timeout(1);
        auto page = [](const std::string& colour, const std::string& body = "") {
            return "<html><head><meta name='viewport' content='width=device-width'></head>"
                   "<body style='margin:0;background:" +
                   colour + "'>" + body + "</body></html>";
        };
        auto serve = [this](const std::string& path, std::string html) {
            server_.Get(path, [this, html](const httplib::Request& req, httplib::Response& res) {
                record(req.path);
                res.set_content(html, "text/html");
            });
        };
        serve("/", page("#ff0000"));
        serve("/next", page("#00ff00"));
        serve("/target", page("#00ff00"));
        const std::string fullLink = "style='display:block;position:absolute;left:0;top:0;right:0;bottom:0'";
        serve("/link", page("#0000ff", "<a id='go' " + fullLink + " href='/next?from=link&amp;n=1'></a>"));
        serve("/flwk", page("#0000ff", "<a id='go' " + fullLink + " href='flwk:play_bgm_512'></a>"));
        serve("/field", page("#ffffff",
                             "<input id='f' style='position:absolute;left:0;top:0;width:100%;height:100%'>"));
        // A screen of blue, then two of green: the wheel scrolls from one to the other.
        serve("/tall", page("#0000ff", "<div style='height:100vh'></div>"
                                       "<div style='height:200vh;background:#00ff00'></div>"));
        // A link that asks for a new window.
        serve("/popup",
              page("#0000ff", "<a id='go' " + fullLink + " target='_blank' href='/next?from=popup'></a>"));
        // Red, answered late: a load of it is still under way when the app replaces it.
        server_.Get("/slow",
                    [this, red = page("#ff0000")](const httplib::Request& req, httplib::Response& res) {
                        record(req.path);
                        std::this_thread::sleep_for(300ms);
                        res.set_content(red, "text/html");
                    });
        server_.Get("/redirect", [this](const httplib::Request& req, httplib::Response& res) {
            record(req.path);
            res.set_redirect("/target?via=redirect");
        });
        server_.Get("/missing", [this](const httplib::Request& req, httplib::Response& res) {
            record(req.path);
            res.status = 404;
            res.set_content("<html><body>not here</body></html>", "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!server_.is_running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
    }
    ~PageServer() {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    bool requested(const std::string& path) const { return requests(path) > 0; }
    size_t requests(const std::string& path) const {
        std::lock_guard lock(mutex_);
        return static_cast<size_t>(std::count(paths_.begin(), paths_.end(), path));
    }

private:
    void record(const std::string& path) {
        std::lock_guard lock(mutex_);
        paths_.push_back(path);
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
};

} // namespace webviewtest
