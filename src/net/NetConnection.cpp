/*
 * Builds the POST and GET requests, hands them to one HTTP client and keeps the id of the newest.
 * A game API callback is wrapped: while it runs, a file-level pointer names its reply, so a
 * condition raised in that span is traced with it, and a reply without one is traced with 0
 * afterwards. Contents requests pass their callback on unwrapped and get no trace line here. The
 * shared state is plain globals without a lock, so it relies on staying on one thread.
 */
#include "src/net/NetConnection.h"

#include "engine/core/Trace.h"
#include "engine/net/HttpClient.h"
#include "src/net/Config.h"

#include <utility>

namespace {
engine::HttpClient* overrideClient = nullptr;
uint64_t lastSentId = 0;

// Chosen anew on each call, so a client set later serves the next send or cancel, and null brings
// back the shared instance.
engine::HttpClient& client() {
    return overrideClient ? *overrideClient : engine::HttpClient::instance();
}

constexpr const char* kRequestTag = "MyTag";

// The game API reply being handed to its callback (main thread), so that the
// condition it raises lands in its trace line.
struct ReplyInDelivery {
    std::string api;
    long status = 0;
    bool traced = false;
};
ReplyInDelivery* delivering = nullptr;

void traceReply(ReplyInDelivery& reply, int condition) {
    // The first condition wins: after noteReplyCondition(5), the closing call with 0 emits
    // nothing.
    if (reply.traced) return;
    reply.traced = true;
    if (!engine::Trace::enabled()) return;
    engine::TraceEvent event;
    event.add("api", reply.api)
        .add("status", static_cast<long long>(reply.status))
        .add("condition", condition);
    engine::Trace::emit(event);
}
} // namespace

void NetConnection::noteReplyCondition(int condition) {
    if (delivering) traceReply(*delivering, condition);
}

void NetConnection::setHttpClient(engine::HttpClient* httpClient) {
    overrideClient = httpClient;
}

uint64_t NetConnection::lastRequestId() {
    return lastSentId;
}

void NetConnection::cancel(uint64_t id) {
    client().cancel(id);
}

std::string NetConnection::escapePath(const std::string& text, bool keepSlashes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Unsigned, because a byte such as 0xE3 in a signed char would be negative and index
        // outside `hex`.
        auto u = static_cast<unsigned char>(c);
        bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~' || (keepSlashes && c == '/');
        if (plain) {
            out += c;
        } else {
            out += '%';
            // High four bits first: a space, 0x20, becomes "%20".
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

void NetConnection::request(const std::string& category, const std::string& action, const std::string& body,
                            ResponseCallback callback) {
    engine::HttpRequest request;
    request.method = engine::HttpRequest::Method::Post;
    // Slashes are escaped here, so a "/" inside either name becomes "%2F" and cannot add a path
    // part.
    request.url = Config::appUrl + "/" + escapePath(category, false) + "/" + escapePath(action, false);
    request.body = body;
    request.tag = kRequestTag;
    request.useCookies = true;
    auto traced = [api = category + "/" + action,
                   callback = std::move(callback)](const engine::HttpResponse& r) {
        ReplyInDelivery reply{api, r.status, false};
        // The previous pointer is kept and put back, so a delivery nested in a callback does not
        // lose the outer reply.
        ReplyInDelivery* outer = std::exchange(delivering, &reply);
        // Calling an empty std::function would throw; a request without a callback is still
        // traced.
        if (callback) callback(r);
        delivering = outer;
        traceReply(reply, 0);
    };
    lastSentId = client().send(std::move(request), std::move(traced));
}

void NetConnection::requestContents(const std::string& path, ResponseCallback callback) {
    engine::HttpRequest request;
    request.method = engine::HttpRequest::Method::Get;
    request.url = Config::contUrl + "/" + escapePath(path, true);
    request.tag = kRequestTag;
    request.useCookies = true;
    // Shares lastSentId with request(), so lastRequestId() gives whichever of the two sent last.
    lastSentId = client().send(std::move(request), std::move(callback));
}
