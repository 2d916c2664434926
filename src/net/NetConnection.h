#pragma once

#include "engine/net/HttpResponse.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {
class HttpClient;
}

// Sends the game's requests over the engine's HTTP client, so that every
// reply reaches its callback on the main thread between frames.
class NetConnection {
public:
    using ResponseCallback = std::function<void(const engine::HttpResponse&)>;

    // POST of `body` to Config::appUrl + "/" + category + "/" + action.
    static void request(const std::string& category, const std::string& action, const std::string& body,
                        ResponseCallback callback);
    // GET of Config::contUrl + "/" + path.
    static void requestContents(const std::string& path, ResponseCallback callback);

    // The id of the request sent last (0 before the first), so that a caller
    // can cancel what an operation sent without every operation returning it.
    static uint64_t lastRequestId();
    // After this, that request's callback never runs; unknown or finished ids
    // are ignored.
    static void cancel(uint64_t id);

    // Every game API reply is traced as {"api":"user/login","status":200,
    // "condition":0} once its callback has run; a condition the callback
    // raises while it runs is reported here first, so the line carries it
    // (and comes before what the condition shows).
    static void noteReplyCondition(int condition);

    // The client used (the program's by default); tests may give their own.
    static void setHttpClient(engine::HttpClient* client);

    // Percent-escapes everything outside the unreserved characters; with
    // `keepSlashes` the "/" between path parts stays.
    static std::string escapePath(const std::string& text, bool keepSlashes);
};
