#include "server/GameServer.h"

#include "server/WebPages.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace server {

namespace {
constexpr const char* kJson = "application/json";
constexpr const char* kHtml = "text/html; charset=utf-8";

bool isApiPath(const std::string& path) {
    return path.rfind("/application/", 0) == 0;
}
} // namespace

GameServer::GameServer(ServerConfig config) : config_(std::move(config)) {
    if (!config_.clock) config_.clock = [] { return std::time(nullptr); };
}

GameServer::~GameServer() {
    stop();
}

std::string GameServer::baseUrl() const {
    return "http://" + config_.host + ":" + std::to_string(port_);
}

bool GameServer::start(std::string& error) {
    if (running()) return true;
    if (api_) {
        error = "a GameServer starts once; make a new one to start again";
        return false;
    }
    std::string masterDir = config_.masterDir.empty() ? config_.contentRoot + "/master" : config_.masterDir;
    if (!master_.load(masterDir, error)) return false;
    if (!db_.open(config_.databasePath, error)) return false;
    secrets_ = std::make_unique<Secrets>(config_.secretKey);
    api_ = std::make_unique<GameApi>(master_, db_, *secrets_, config_.clock, config_.sessionLifetimeSeconds);
    if (config_.minAppVersion) api_->setMinAppVersion(*config_.minAppVersion);
    if (config_.dataVersion) api_->setDataVersion(*config_.dataVersion);
    if (config_.maintenance) api_->setMaintenance(*config_.maintenance);
    if (config_.unreachable) api_->setUnreachable(*config_.unreachable);
    content_ = std::make_unique<StaticContent>(config_.contentRoot);

    http_ = std::make_unique<httplib::Server>();
    http_->set_tcp_nodelay(true); // small replies would otherwise wait on Nagle's delay
    http_->set_payload_max_length(config_.maxRequestBytes);
    http_->set_read_timeout(10, 0);
    http_->set_write_timeout(10, 0);
    // Stopping waits for idle kept-alive connections, so keep them short.
    http_->set_keep_alive_timeout(1);
    installRoutes();

    if (config_.port == 0) {
        port_ = http_->bind_to_any_port(config_.host);
    } else {
        port_ = http_->bind_to_port(config_.host, config_.port) ? config_.port : -1;
    }
    if (port_ <= 0) {
        error = "cannot listen on " + config_.host + ":" + std::to_string(config_.port);
        port_ = 0;
        return false;
    }
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // Serving starts on the thread; wait (briefly) until it accepts.
    for (int i = 0; i < 500 && !http_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

void GameServer::stop() {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
}

void GameServer::installRoutes() {
    auto& http = *http_;

    http.Post(R"(/application/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        ApiReply reply = api_->handle(req.matches[1], req.matches[2], req.body);
        res.status = reply.httpStatus;
        res.set_content(reply.toJson(), kJson);
    });

    http.Get("/application/index/dummy", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(WebPages::dummy(), kHtml);
    });
    http.Get("/application/Index/maintenance", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(WebPages::maintenance(), kHtml);
    });
    http.Get("/application/index/store", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(WebPages::store(), kHtml);
    });
    http.Get("/application/news/detail", [this](const httplib::Request& req, httplib::Response& res) {
        int newsId = 0;
        if (req.has_param("news_id")) {
            std::string text = req.get_param_value("news_id");
            if (!text.empty() && text.size() <= 9 &&
                text.find_first_not_of("0123456789") == std::string::npos)
                newsId = std::stoi(text);
        }
        res.set_content(WebPages::newsDetail(master_, newsId, api_->nowText()), kHtml);
    });

    http.Get(R"(/content/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        auto path = content_->resolve(req.matches[1]);
        if (!path) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        std::ifstream in(*path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (!in) {
            res.status = 404;
            res.set_content("not found\n", "text/plain");
            return;
        }
        res.set_content(bytes.str(), StaticContent::contentType(*path));
    });

    // Replies that no route wrote (413 too large, 404 unknown path, ...).
    httplib::Server::HandlerWithResponse onError = [this](const httplib::Request& req,
                                                          httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        if (isApiPath(req.path) || res.status == 413) {
            ApiError error = res.status == 413   ? ApiError::BodyTooLarge
                             : res.status == 404 ? ApiError::UnknownOperation
                                                 : ApiError::BadRequest;
            std::string message = res.status == 413 ? "the request is too large" : "the request was refused";
            res.set_content(api_->errorReply(res.status, error, message).toJson(), kJson);
        } else {
            res.set_content(std::to_string(res.status) + "\n", "text/plain");
        }
        return httplib::Server::HandlerResponse::Handled;
    };
    http.set_error_handler(std::move(onError));

    http.set_exception_handler(
        [this](const httplib::Request&, httplib::Response& res, const std::exception_ptr&) {
            res.status = 500;
            res.set_content(api_->errorReply(500, ApiError::ServerFailure, "internal error").toJson(), kJson);
        });

    if (config_.logRequests) {
        // Paths only: queries and bodies carry uids and session ids.
        http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::fprintf(stderr, "%s %s -> %d\n", req.method.c_str(), req.path.c_str(), res.status);
        });
    }
}

} // namespace server
