#pragma once

#include "server/Database.h"
#include "server/GameApi.h"
#include "server/HttpServer.h"
#include "server/MasterData.h"
#include "server/Secrets.h"
#include "server/ServerConfig.h"
#include "server/StaticContent.h"

#include <memory>
#include <string>

namespace server {

// velmont-server in one object: the game API under /application/, the web
// pages the app opens, and the content root under /content/. Tests start it
// in-process on an ephemeral port; the executable wraps it.
class GameServer {
public:
    explicit GameServer(ServerConfig config);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Loads the master data, opens the database, binds and starts serving on
    // a thread of its own. False with `error` filled when any step fails.
    // A server starts once; after stop(), make a new one.
    bool start(std::string& error);
    void stop();
    bool running() const { return http_ && http_->running(); }

    int port() const { return port_; }
    std::string baseUrl() const;
    std::string appUrl() const { return baseUrl() + "/application"; }
    std::string contUrl() const { return baseUrl() + "/content"; }

    GameApi& api() { return *api_; }
    Database& database() { return db_; }
    const MasterData& master() const { return master_; }

private:
    void serve(const HttpRequest& request, HttpResponse& response);
    HttpResponse refusal(int status, const std::string& path);
    void log(const std::string& method, const std::string& path, int status) const;

    ServerConfig config_;
    MasterData master_;
    Database db_;
    std::unique_ptr<Secrets> secrets_;
    std::unique_ptr<GameApi> api_;
    std::unique_ptr<StaticContent> content_;
    std::unique_ptr<HttpServer> http_;
    int port_ = 0;
};

} // namespace server
