#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace server {

// What one client may cost the server. Every request must arrive whole
// within `requestDeadline`; connections wait on the network without holding
// a thread, so slow clients never keep the others waiting.
struct HttpLimits {
    size_t maxHeaderBytes = 16 * 1024; // request line and header lines together
    size_t maxHeaderFields = 100;
    size_t maxBodyBytes = 64 * 1024;
    std::chrono::milliseconds requestDeadline{10'000}; // headers and body together
    std::chrono::milliseconds idleTimeout{1'000};      // between requests of a kept-alive connection
    size_t maxConnections = 1024;                      // further connections are closed at once
    int threads = 4;                                   // threads that run the handlers
};

struct HttpRequest {
    std::string method;
    std::string path;  // percent-decoded, without the query
    std::string query; // as sent, after "?"
    std::string body;
    std::string clientAddress;

    // The decoded value of the first `name=` of the query, or nothing.
    bool queryValue(const std::string& name, std::string& value) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain";
    std::string body;
};

// An HTTP/1.1 server on Boost.Beast: asynchronous reads under a deadline,
// capped headers, declared lengths checked before any body is read, and the
// request-smuggling rules (conflicting lengths, unknown transfer codings).
class HttpServer {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
    // The reply to a request refused before it reached the handler (400,
    // 413, 431, 501, or 500 when the handler threw). `path` is what was read
    // of the path, maybe empty.
    using Refusal = std::function<HttpResponse(int status, const std::string& path)>;

    HttpServer(HttpLimits limits, Handler handler, Refusal refusal);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds (port 0 picks a free one) and starts the threads.
    bool listen(const std::string& host, int port, std::string& error);
    int port() const;
    bool running() const;
    // Closes every connection and joins the threads.
    void stop();

    // "%2F" and the like decoded; `plusIsSpace` for query values. A broken
    // escape stays as it was.
    static std::string decode(const std::string& text, bool plusIsSpace);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace server
