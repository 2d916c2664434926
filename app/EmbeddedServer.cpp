/*
 * Runs the game server inside the process on the loopback address: start fills a config, obtains
 * the key kept beside the database and launches the server, which server_ then owns until stop.
 * The URLs and the switches go through server_, so they work only between a successful start and
 * stop. Outside that time the URLs are empty and setSwitch fails.
 */
#include "app/EmbeddedServer.h"

#include "server/GameServer.h"
#include "server/Secrets.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {
constexpr size_t kMinKeyLength = 16;
constexpr size_t kKeyBytes = 32;
} // namespace

EmbeddedServer::EmbeddedServer() = default;

EmbeddedServer::~EmbeddedServer() {
    stop();
}

bool EmbeddedServer::loadOrCreateKey(const std::string& path, std::string& key, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        key = text.str();
        // Dropping the line ends makes the text equal to the key as first returned, since a new
        // key is written with a newline after it.
        while (!key.empty() && (key.back() == '\n' || key.back() == '\r'))
            key.pop_back();
        if (key.size() < kMinKeyLength) {
            error = path + ": the key is too short";
            return false;
        }
        return true;
    }
    key = server::Secrets::randomHex(kKeyBytes);
    // With umask 077 a new file gets at most mode 0600. The mask belongs to the whole process, so
    // it is put back as soon as the file is closed.
    const mode_t old = umask(077);
    std::ofstream out(path, std::ios::binary);
    out << key << "\n";
    // Closing before the test lets a failed flush show up as a write error too.
    out.close();
    umask(old);
    if (!out) {
        error = "cannot write the key file " + path;
        return false;
    }
    return true;
}

bool EmbeddedServer::start(const std::string& contentRoot, const std::string& databasePath,
                           std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(contentRoot, ec)) {
        error = "no server content at " + contentRoot;
        return false;
    }
    server::ServerConfig config;
    config.host = "127.0.0.1";
    config.port = 0;
    config.contentRoot = contentRoot;
    config.databasePath = databasePath;
    const auto folder = std::filesystem::path(databasePath).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (!loadOrCreateKey(databasePath + ".key", config.secretKey, error)) return false;
    auto gameServer = std::make_unique<server::GameServer>(config);
    if (!gameServer->start(error)) return false;
    // Taken over only once it runs: a failed start leaves server_ as it was.
    server_ = std::move(gameServer);
    return true;
}

void EmbeddedServer::stop() {
    if (server_) server_->stop();
    server_.reset();
}

std::string EmbeddedServer::appUrl() const {
    return server_ ? server_->appUrl() : "";
}

std::string EmbeddedServer::contUrl() const {
    return server_ ? server_->contUrl() : "";
}

bool EmbeddedServer::setSwitch(const std::string& name, int value, std::string& error) {
    if (!server_) {
        error = "the in-process server is not running";
        return false;
    }
    auto& database = server_->database();
    std::lock_guard lock(database.mutex());
    if (!database.setSwitch(name, value)) {
        error = "cannot set the server switch " + name;
        return false;
    }
    return true;
}
