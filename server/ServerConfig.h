#pragma once

#include "server/CodeThrottle.h"
#include "server/HttpServer.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace server {

// Everything a GameServer needs to start. The defaults suit a developer
// machine: loopback only, an ephemeral port, an in-memory database.
struct ServerConfig {
    std::string host = "127.0.0.1";
    int port = 0;            // 0 picks a free port; GameServer::port() tells which
    std::string contentRoot; // served under /content/
    std::string masterDir;   // empty: contentRoot + "/master"
    std::string databasePath = ":memory:";
    // Key from which take-over codes are derived; empty: a random key for
    // this run only (codes then do not survive a restart).
    std::string secretKey;
    size_t maxRequestBytes = 64 * 1024; // the body limit; the other HTTP limits are in `http`
    HttpLimits http;
    CodeThrottleLimits takeOverCodes;
    long sessionLifetimeSeconds = 24 * 60 * 60;
    // Start values of the condition switches; unset keeps what the database
    // (or, on first start, the master data) says.
    std::optional<int> minAppVersion;
    std::optional<int> dataVersion;
    std::optional<bool> maintenance;
    std::optional<bool> unreachable;
    bool logRequests = false;
    // The server's clock (UTC); tests replace it to cross day boundaries.
    std::function<std::time_t()> clock;
};

} // namespace server
