/*
 * Builds the server from its configuration, then answers each HTTP request with an API reply, a
 * web page or a content file. start() loads the data, creates the API and the content resolver,
 * and opens the port last, because HttpServer calls serve() and refusal() from its own threads as
 * soon as it listens. serve() picks the answer by method and path and falls through to a 404 from
 * refusal(). HttpServer also calls refusal() directly for requests it turns down itself and for
 * handlers that throw.
 */
#include "server/GameServer.h"

#include "server/WebPages.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace server {

namespace {
constexpr const char* kJson = "application/json";
constexpr const char* kHtml = "text/html; charset=utf-8";

// A prefix test: rfind with position 0 can match only at the start, so "/application" without the
// closing slash does not count.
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
    // port_ is 0 until start() succeeds, so the URL is usable only after that.
    return "http://" + config_.host + ":" + std::to_string(port_);
}

bool GameServer::start(std::string& error) {
    if (running()) return true;
    // api_ marks an earlier attempt. A failed master data load or database open leaves it null and
    // start() may be called again; a failed listen does not.
    if (api_) {
        error = "a GameServer starts once; make a new one to start again";
        return false;
    }
    std::string masterDir = config_.masterDir.empty() ? config_.contentRoot + "/master" : config_.masterDir;
    if (!master_.load(masterDir, error)) return false;
    if (!db_.open(config_.databasePath, error)) return false;
    secrets_ = std::make_unique<Secrets>(config_.secretKey);
    api_ = std::make_unique<GameApi>(master_, db_, *secrets_, config_.clock, config_.sessionLifetimeSeconds,
                                     config_.takeOverCodes);
    // Only switches present in the configuration are written, so a configured false turns one off,
    // while an absent one keeps what the database holds.
    if (config_.minAppVersion) api_->setMinAppVersion(*config_.minAppVersion);
    if (config_.dataVersion) api_->setDataVersion(*config_.dataVersion);
    if (config_.maintenance) api_->setMaintenance(*config_.maintenance);
    if (config_.unreachable) api_->setUnreachable(*config_.unreachable);
    content_ = std::make_unique<StaticContent>(config_.contentRoot);

    HttpLimits limits = config_.http;
    // maxRequestBytes replaces whatever body limit config_.http carried.
    limits.maxBodyBytes = config_.maxRequestBytes;
    http_ = std::make_unique<HttpServer>(
        limits, [this](const HttpRequest& request, HttpResponse& response) { serve(request, response); },
        [this](int status, const std::string& path) { return refusal(status, path); });
    if (!http_->listen(config_.host, config_.port, error)) return false;
    // Read back from the listener, since a configured port 0 makes the system choose one.
    port_ = http_->port();
    return true;
}

void GameServer::stop() {
    if (http_) http_->stop();
}

void GameServer::log(const std::string& method, const std::string& path, int status) const {
    // Paths only: queries and bodies carry uids and session ids.
    if (config_.logRequests) std::fprintf(stderr, "%s %s -> %d\n", method.c_str(), path.c_str(), status);
}

void GameServer::serve(const HttpRequest& request, HttpResponse& response) {
    const std::string& path = request.path;
    // HEAD requests arrive here as GET; HttpServer drops the body afterwards.
    bool get = request.method == "GET";
    static const std::string kApi = "/application/";
    static const std::string kContent = "/content/";

    if (request.method == "POST" && isApiPath(path)) {
        std::string operation = path.substr(kApi.size());
        size_t slash = operation.find('/');
        // Exactly two non-empty parts pass: "/application/user/login" leaves "user/login" with the
        // slash at 4, giving "user" and "login". "user/", "/login" and "a/b/c" end in the 404
        // below.
        if (slash != std::string::npos && slash > 0 && slash + 1 < operation.size() &&
            operation.find('/', slash + 1) == std::string::npos) {
            ApiReply reply = api_->handle(operation.substr(0, slash), operation.substr(slash + 1),
                                          request.body, request.clientAddress);
            response.status = reply.httpStatus;
            response.contentType = kJson;
            response.body = reply.toJson();
            return log(request.method, path, response.status);
        }
    } else if (get && path == "/application/index/dummy") {
        response.contentType = kHtml, response.body = WebPages::dummy();
        return log(request.method, path, response.status);
    } else if (get &&
               (path == "/application/Index/maintenance" || path == "/application/index/maintenance")) {
        response.contentType = kHtml, response.body = WebPages::maintenance();
        return log(request.method, path, response.status);
    } else if (get && path == "/application/index/store") {
        response.contentType = kHtml, response.body = WebPages::store();
        return log(request.method, path, response.status);
    } else if (get && path == "/application/index/inquiry") {
        std::string device;
        request.queryValue("device", device);
        response.contentType = kHtml, response.body = WebPages::inquiry(device);
        return log(request.method, path, response.status);
    } else if (get && path == "/application/news/detail") {
        int newsId = 0;
        std::string text;
        // At most nine digits, so the largest value, 999999999, fits an int and stoi cannot throw.
        // Anything else leaves newsId at 0.
        if (request.queryValue("news_id", text) && !text.empty() && text.size() <= 9 &&
            text.find_first_not_of("0123456789") == std::string::npos)
            newsId = std::stoi(text);
        response.contentType = kHtml;
        response.body = WebPages::newsDetail(master_, newsId, api_->nowText());
        return log(request.method, path, response.status);
    } else if (get && path.size() > kContent.size() && path.rfind(kContent, 0) == 0) {
        // The path is already percent-decoded, so "/content/a%20b.png" is resolved as "a b.png".
        if (auto file = content_->resolve(path.substr(kContent.size()))) {
            std::ifstream in(*file, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            // Tests the file stream, not bytes: a file that did not open falls through to the 404,
            // while an empty one is still served.
            if (in) {
                response.contentType = StaticContent::contentType(*file);
                response.body = bytes.str();
                return log(request.method, path, response.status);
            }
        }
    }
    response = refusal(404, path);
    log(request.method, path, response.status);
}

HttpResponse GameServer::refusal(int status, const std::string& path) {
    HttpResponse response;
    response.status = status;
    // A 413 gets the JSON form whatever the path; other refusals outside the API get just the
    // status number as text.
    if (isApiPath(path) || status == 413) {
        ApiError error = status == 413   ? ApiError::BodyTooLarge
                         : status == 404 ? ApiError::UnknownOperation
                         : status == 500 ? ApiError::ServerFailure
                                         : ApiError::BadRequest;
        std::string message = status == 413   ? "the request is too large"
                              : status == 500 ? "internal error"
                                              : "the request was refused";
        response.contentType = kJson;
        response.body = api_->errorReply(status, error, message).toJson();
    } else {
        response.body = std::to_string(status) + "\n";
    }
    // serve() logs its own 404 with the method, so logging it here would print it twice. The
    // method is unknown here, hence the "-".
    if (status != 404) log("-", path.empty() ? "-" : path, status);
    return response;
}

} // namespace server
