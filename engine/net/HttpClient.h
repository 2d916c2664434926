#pragma once

#include "engine/core/TaskQueue.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

// HTTP and HTTPS on libcurl (opened at the first request). Any number of requests are in flight at once on
// one worker thread; every reply is delivered through a task queue (by
// default the main one, drained by the director at the start of each frame).
// TLS peers are always verified; the CA bundle can be replaced (tests use
// their own certificate). One cookie jar per client, kept in memory for the
// life of the client; the program uses `instance()`.
class HttpClient {
public:
    using RequestId = uint64_t;
    using Callback = std::function<void(const HttpResponse&)>;

    explicit HttpClient(TaskQueue& deliveryQueue = TaskQueue::main());
    ~HttpClient(); // shutdown()
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The program's client. Its CA bundle starts from $VELMONT_CA_BUNDLE when set.
    static HttpClient& instance();

    // Settings apply to requests sent afterwards. Empty bundle: the system's.
    void setCaBundle(std::string path);
    std::string caBundle() const;
    // Giving up on a connection (TCP and TLS handshake) after this long.
    void setConnectTimeout(std::chrono::milliseconds timeout);
    // Giving up when no byte has moved either way for this long (checked
    // about once a second, so it fires up to a second late).
    void setStallTimeout(std::chrono::milliseconds timeout);
    // Giving up on the whole request after this long; 0 means never.
    void setTotalTimeout(std::chrono::milliseconds timeout);
    // Replies kept in memory larger than this fail (bodies sent to a sink
    // are not limited).
    void setMaxBodyBytes(size_t bytes);

    // The callback runs through the delivery queue, once, unless the request
    // is cancelled or the client shut down first.
    RequestId send(HttpRequest request, Callback callback);
    // The callback runs on the worker thread as soon as the transfer ends;
    // for engine parts that hand work on themselves. Keep it short.
    RequestId sendOnWorker(HttpRequest request, Callback callback);

    // After cancel returns on the delivery thread, that request's callback
    // never runs. Unknown or finished ids are ignored.
    void cancel(RequestId id);

    // Stops the worker, drops every transfer in flight and every reply not
    // yet delivered. Nothing is delivered afterwards; sending again restarts
    // the worker. Never call it from a sendOnWorker callback.
    void shutdown();

    // Requests sent and not yet delivered (or cancelled).
    size_t pending() const;

    // Implementation details, declared here for the worker's helpers.
    struct Transfer;
    struct Shared;

private:
    RequestId enqueue(HttpRequest request, Callback callback, bool onWorker);
    // False (with the reason) when libcurl cannot be opened.
    bool ensureWorker(std::string& why);
    static void run(std::shared_ptr<Shared> shared, TaskQueue* queue);

    TaskQueue& queue_;
    std::shared_ptr<Shared> shared_;
    std::mutex workerMutex_;
    std::thread worker_;
};

} // namespace engine
