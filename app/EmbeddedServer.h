#pragma once

#include <memory>
#include <string>

namespace server {
class GameServer;
}

// The reference server inside the program, on 127.0.0.1 at a free port: the
// app needs no other process. Its database (and the key of its take-over
// codes, beside it as DB.key) lives in the app's data folder unless another
// file is named, so several data folders can share one server in turn.
class EmbeddedServer {
public:
    EmbeddedServer();
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // False with `error` when the content, the database or the port fails.
    bool start(const std::string& contentRoot, const std::string& databasePath, std::string& error);
    void stop();

    std::string appUrl() const;
    std::string contUrl() const;

    // maintenance / unreachable (0 or 1), data_version / min_app_version;
    // the server reads them for every request.
    bool setSwitch(const std::string& name, int value, std::string& error);

    // The key file's text, made (readable by its owner only) when missing.
    static bool loadOrCreateKey(const std::string& path, std::string& key, std::string& error);

private:
    std::unique_ptr<server::GameServer> server_;
};
