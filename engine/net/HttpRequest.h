#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// One HTTP request as the caller describes it. Bodies are bytes held in a
// std::string (no text encoding is implied).
struct HttpRequest {
    enum class Method { Get, Post };

    Method method = Method::Get;
    std::string url;
    std::string body; // sent with POST
    std::vector<std::pair<std::string, std::string>> headers;
    std::string tag;        // handed back in the response, for the caller's bookkeeping
    bool useCookies = true; // the program's one cookie jar

    // Optional, run on the HTTP worker thread (keep them short, never block):
    // bodySink receives the body in pieces instead of the response keeping
    // it; returning false aborts the transfer. `status` is the final reply's.
    std::function<bool(long status, std::string_view chunk)> bodySink;
    // Bytes received so far and the announced total (0 when unknown).
    std::function<void(int64_t received, int64_t total)> onProgress;
};

} // namespace engine
