/*
 * Runs libcurl transfers for many callers on one worker thread built around a curl multi handle. A
 * send copies the current settings into a Transfer, records its id in `live` and leaves it in
 * Shared's incoming list; the worker picks it up, configures an easy handle, drives it and turns
 * the result into an HttpResponse. Whoever removes the id from `live` first, delivery or
 * cancellation, decides whether the callback runs. Shared is held by the worker and by queued
 * replies, so it may outlive the client.
 */
#include "engine/net/HttpClient.h"

#include "engine/core/PendingWork.h"
#include "engine/net/CurlLibrary.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {
constexpr long kDefaultConnectTimeoutMs = 15000;
constexpr long kDefaultStallTimeoutMs = 30000;
constexpr size_t kDefaultMaxBodyBytes = size_t{256} << 20;
constexpr long kMaxRedirects = 5;
constexpr long kReceiveBufferBytes = 100 * 1024;

// Calls into libcurl go through this table. ensureWorker opens the library before any Transfer
// exists, so code that holds a Transfer may use it.
const curl_library::Functions& curl() {
    return curl_library::get();
}

bool startsWithHttps(const std::string& url) {
    static constexpr char kHttps[] = "https://";
    if (url.size() < sizeof kHttps - 1) return false;
    for (size_t i = 0; i + 1 < sizeof kHttps; ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kHttps[i]) return false;
    }
    return true;
}

// Used only when none of the Transfer's own flags explains the failure. The connect, total and
// low-speed limits all end as CURLE_OPERATION_TIMEDOUT, so they share Timeout.
HttpResponse::Failure classify(CURLcode code) {
    using F = HttpResponse::Failure;
    switch (code) {
    case CURLE_OK: return F::None;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return F::Connect;
    case CURLE_OPERATION_TIMEDOUT: return F::Timeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return F::Tls;
    default: return F::Other;
    }
}
} // namespace

// One request with its curl handles. Curl keeps raw pointers to this object, its error buffer and
// its request body, so it must stay at one address: it is owned through unique_ptr and cannot be
// copied.
struct HttpClient::Transfer {
    RequestId id = 0;
    HttpRequest request;
    Callback callback;
    bool onWorker = false;
    // Held until the reply is handed on (posted, or handled on the worker) or
    // the request is dropped, so the headless host waits for it.
    PendingWork::Token work;

    // Settings as they were when the request was sent.
    std::string caBundle;
    long connectTimeoutMs = 0;
    long stallTimeoutMs = 0;
    long totalTimeoutMs = 0;
    size_t maxBodyBytes = 0;

    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // These flags are set in the curl callbacks, which can only tell curl to abort; makeResponse
    // reads them to name the real reason.
    bool tooLarge = false;
    bool sinkRefused = false;
    bool stalled = false;
    // Stall watch: the last time a byte moved either way.
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    curl_off_t lastReceived = 0;
    curl_off_t lastSent = 0;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        // The easy handle goes first, because it still refers to the header list. A running
        // Transfer must be taken out of the multi handle before it gets here.
        if (easy) curl().easy_cleanup(easy);
        if (headers) curl().slist_free_all(headers);
    }
};

struct HttpClient::Shared {
    std::mutex mutex;
    std::string caBundle;
    long connectTimeoutMs = kDefaultConnectTimeoutMs;
    long stallTimeoutMs = kDefaultStallTimeoutMs;
    long totalTimeoutMs = 0;
    size_t maxBodyBytes = kDefaultMaxBodyBytes;

    // Starts at 1, so 0 is not the id of a request.
    RequestId nextId = 1;
    std::vector<std::unique_ptr<Transfer>> incoming;
    std::vector<RequestId> cancelled;
    // Requests whose callback may still run; removing an id silences it.
    std::unordered_map<RequestId, bool> live;
    bool stopping = false;
    CURLM* multi = nullptr;

    // Claims the right to call back. erase returns 1 to the first caller and 0 to later ones, so a
    // reply and a cancel racing for one id cannot both win.
    bool takeLive(RequestId id) {
        std::lock_guard lock(mutex);
        return live.erase(id) > 0;
    }

    // Wakes the transfer loop through the multi handle this state owns.
    void wakeLocked() { // NOLINT(readability-make-member-function-const)
        // The caller holds `mutex`, which keeps shutdown from freeing the handle during this call.
        if (multi) curl().multi_wakeup(multi);
    }
};

namespace {
size_t onWrite(char* data, size_t size, size_t count, void* user);
int onProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t);
} // namespace

HttpClient::HttpClient(TaskQueue& deliveryQueue)
    : queue_(deliveryQueue), shared_(std::make_shared<Shared>()) {}

HttpClient::~HttpClient() {
    shutdown();
}

HttpClient& HttpClient::instance() {
    static HttpClient client;
    static std::once_flag once;
    std::call_once(once, [] {
        if (const char* bundle = std::getenv("VELMONT_CA_BUNDLE"); bundle && *bundle)
            client.setCaBundle(bundle);
    });
    return client;
}

void HttpClient::setCaBundle(std::string path) {
    std::lock_guard lock(shared_->mutex);
    shared_->caBundle = std::move(path);
}

std::string HttpClient::caBundle() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->caBundle;
}

void HttpClient::setConnectTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(shared_->mutex);
    // At least 1, because curl takes 0 as its own default connect time-out, not as none.
    shared_->connectTimeoutMs = std::max<long>(1, static_cast<long>(timeout.count()));
}

void HttpClient::setStallTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(shared_->mutex);
    shared_->stallTimeoutMs = std::max<long>(1, static_cast<long>(timeout.count()));
}

void HttpClient::setTotalTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(shared_->mutex);
    shared_->totalTimeoutMs = std::max<long>(0, static_cast<long>(timeout.count()));
}

void HttpClient::setMaxBodyBytes(size_t bytes) {
    std::lock_guard lock(shared_->mutex);
    shared_->maxBodyBytes = bytes;
}

HttpClient::RequestId HttpClient::send(HttpRequest request, Callback callback) {
    return enqueue(std::move(request), std::move(callback), false);
}

HttpClient::RequestId HttpClient::sendOnWorker(HttpRequest request, Callback callback) {
    return enqueue(std::move(request), std::move(callback), true);
}

HttpClient::RequestId HttpClient::enqueue(HttpRequest request, Callback callback, bool onWorker) {
    if (std::string why; !ensureWorker(why)) {
        // Answered like a request that could not start, through the queue
        // (never inside the caller's call) and cancellable until then.
        HttpResponse failed;
        failed.tag = request.tag;
        failed.failure = HttpResponse::Failure::Other;
        failed.error = why;
        std::lock_guard lock(shared_->mutex);
        const RequestId id = shared_->nextId++;
        shared_->live.emplace(id, true);
        queue_.post([shared = shared_, id, callback = std::move(callback), failed = std::move(failed)] {
            if (shared->takeLive(id) && callback) callback(failed);
        });
        return id;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->callback = std::move(callback);
    transfer->onWorker = onWorker;
    transfer->work = PendingWork::Token("HTTP " + transfer->request.url);
    std::lock_guard lock(shared_->mutex);
    RequestId id = shared_->nextId++;
    transfer->id = id;
    transfer->caBundle = shared_->caBundle;
    transfer->connectTimeoutMs = shared_->connectTimeoutMs;
    transfer->stallTimeoutMs = shared_->stallTimeoutMs;
    transfer->totalTimeoutMs = shared_->totalTimeoutMs;
    transfer->maxBodyBytes = shared_->maxBodyBytes;
    // Registered under the same lock that hands over the transfer: if it came later, the worker
    // could finish first and takeLive would drop the reply.
    shared_->live.emplace(id, true);
    shared_->incoming.push_back(std::move(transfer));
    shared_->wakeLocked();
    return id;
}

void HttpClient::cancel(RequestId id) {
    std::lock_guard lock(shared_->mutex);
    // Erasing the id silences the callback at once; the worker drops the transfer itself on its
    // next round. An id already delivered is no longer in `live`, so nothing happens.
    if (shared_->live.erase(id) == 0) return;
    // Without a worker (libcurl did not open) nobody takes the list; the
    // queued failure finds the request gone.
    if (!shared_->multi) return;
    shared_->cancelled.push_back(id);
    shared_->wakeLocked();
}

size_t HttpClient::pending() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->live.size();
}

bool HttpClient::ensureWorker(std::string& why) {
    // Taken before Shared's mutex, here and in shutdown. A joinable worker means that libcurl is
    // open and the loop was started; the join in shutdown ends that state, so a later send starts
    // a new thread.
    std::lock_guard workerLock(workerMutex_);
    if (worker_.joinable()) return true;
    if (!curl_library::open(&why)) return false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = false;
        shared_->multi = curl().multi_init();
    }
    worker_ = std::thread(&HttpClient::run, shared_, &queue_);
    return true;
}

void HttpClient::shutdown() {
    std::lock_guard workerLock(workerMutex_);
    {
        std::lock_guard lock(shared_->mutex);
        shared_->live.clear(); // replies already queued find nobody to call
        shared_->stopping = true;
        shared_->wakeLocked();
    }
    // Joined without holding Shared's mutex, which the worker needs to see `stopping`. The multi
    // handle is freed only afterwards, since the worker uses it until it returns.
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(shared_->mutex);
    shared_->incoming.clear();
    shared_->cancelled.clear();
    if (shared_->multi) {
        curl().multi_cleanup(shared_->multi);
        shared_->multi = nullptr;
    }
}

namespace {

// Takes each piece of a reply body. Returning a count other than `length` makes curl end the
// transfer with a write error, so a refusal sets its flag first.
size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<HttpClient::Transfer*>(user);
    size_t length = size * count;
    if (transfer->request.bodySink) {
        long status = 0;
        curl().easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        if (!transfer->request.bodySink(status, std::string_view(data, length))) {
            transfer->sinkRefused = true;
            return 0;
        }
        return length;
    }
    // With a limit of 100 and 90 bytes held, 10 more are accepted and 11 fail. Data for a sink has
    // returned above and is not counted.
    if (transfer->body.size() + length > transfer->maxBodyBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, length);
    return length;
}

// curl calls this at least about once a second, also while nothing moves.
int onProgress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t sent) {
    auto* transfer = static_cast<HttpClient::Transfer*>(user);
    auto now = std::chrono::steady_clock::now();
    // A change in either direction restarts the stall clock. It first starts when the Transfer is
    // built, so time spent connecting counts too. With a limit of 30000 ms and the last movement
    // at second 10, the first call after second 40 aborts.
    if (received != transfer->lastReceived || sent != transfer->lastSent) {
        transfer->lastReceived = received;
        transfer->lastSent = sent;
        transfer->lastActivity = now;
        if (transfer->request.onProgress) {
            transfer->request.onProgress(static_cast<int64_t>(received), static_cast<int64_t>(total));
        }
    } else if (now - transfer->lastActivity > std::chrono::milliseconds(transfer->stallTimeoutMs)) {
        transfer->stalled = true;
        return 1; // abort
    }
    return 0;
}

// Sockets are opened close-on-exec: a process the program starts (a
// browser engine's helpers) must not keep its connections open, or a
// connection the peer closed would stay half alive.
curl_socket_t openSocket(void*, curlsocktype purpose, struct curl_sockaddr* address) {
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Fills a new easy handle from the Transfer, on the worker thread. False means that curl gave no
// handle. `t` must outlive the handle, since the callbacks receive its address.
bool configure(HttpClient::Transfer& t, CURLSH* cookieShare) {
    t.easy = curl().easy_init();
    if (!t.easy) return false;
    CURL* e = t.easy;
    const HttpRequest& r = t.request;
    curl().easy_setopt(e, CURLOPT_URL, r.url.c_str());
    // Lets run() find the Transfer again from a finished easy handle.
    curl().easy_setopt(e, CURLOPT_PRIVATE, &t);
    curl().easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(e, CURLOPT_USERAGENT, "velmont/1.0");
    curl().easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes); // fewer, larger writes
    curl().easy_setopt(e, CURLOPT_WRITEFUNCTION, &onWrite);
    curl().easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl().easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl().easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl().easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
    curl().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    // A secure request never continues over plain HTTP.
    curl().easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, startsWithHttps(r.url) ? "https" : "http,https");

    curl().easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl().easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.caBundle.empty()) curl().easy_setopt(e, CURLOPT_CAINFO, t.caBundle.c_str());

    curl().easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t.connectTimeoutMs);
    // Backstop for the stall watch in onProgress (curl's own check averages
    // over a window, so it fires later; it also keeps curl's timers running).
    curl().easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Whole seconds, rounded up: 1500 ms gives 2, and 200 ms gives 1.
    curl().easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, (t.stallTimeoutMs + 999) / 1000));
    if (t.totalTimeoutMs > 0) curl().easy_setopt(e, CURLOPT_TIMEOUT_MS, t.totalTimeoutMs);

    if (r.method == HttpRequest::Method::Post) {
        curl().easy_setopt(e, CURLOPT_POST, 1L);
        // The explicit size lets the body contain null bytes. Curl does not copy the body but
        // reads it from the Transfer's request while sending.
        curl().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        curl().easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data());
    } else {
        curl().easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    // No "Expect: 100-continue" round trip for larger bodies.
    t.headers = curl().slist_append(t.headers, "Expect:");
    for (const auto& [name, value] : r.headers) {
        std::string line = name;
        line += ": ";
        line += value;
        if (line.find_first_of("\r\n") != std::string::npos) continue; // no header injection
        t.headers = curl().slist_append(t.headers, line.c_str());
    }
    curl().easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);

    if (r.useCookies) {
        curl().easy_setopt(e, CURLOPT_COOKIEFILE, ""); // cookie engine on, no file
        curl().easy_setopt(e, CURLOPT_SHARE, cookieShare);
    }
    return true;
}

// Builds the reply from a finished transfer. The status is kept even on failure, so a refused 404
// body still shows 404, and whatever was buffered before the failure is passed along too.
HttpResponse makeResponse(HttpClient::Transfer& t, CURLcode code) {
    HttpResponse response;
    response.tag = t.request.tag;
    curl().easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &response.status);
    if (code != CURLE_OK) {
        // The flags come before curl's code, which would show these cases only as a write error or
        // a callback abort.
        if (t.tooLarge) {
            response.failure = HttpResponse::Failure::TooLarge;
            response.error = "reply larger than " + std::to_string(t.maxBodyBytes) + " bytes";
        } else if (t.stalled) {
            response.failure = HttpResponse::Failure::Timeout;
            response.error = "no data moved for " + std::to_string(t.stallTimeoutMs) + " ms";
        } else if (t.sinkRefused) {
            response.failure = HttpResponse::Failure::Aborted;
            response.error = "transfer aborted by the receiver";
        } else {
            response.failure = classify(code);
            response.error = t.errorBuffer[0] ? t.errorBuffer : curl().easy_strerror(code);
        }
    }
    response.body = std::move(t.body);
    return response;
}

} // namespace

// The worker's loop: take new work, start it, drop cancelled transfers, move data, deliver what
// finished, then sleep. It is static and holds Shared itself, so it touches no HttpClient member.
void HttpClient::run(std::shared_ptr<Shared> shared, TaskQueue* queue) {
    CURLM* multi = shared->multi;
    CURLSH* cookieShare = curl().share_init();
    // Needs no lock functions, as only this thread uses the handles that share it.
    curl().share_setopt(cookieShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> active;

    // Hands on a reply without holding the mutex, so a callback may send or cancel. For queued
    // delivery the id is claimed just before the callback, so a cancel made while the reply waits
    // in the queue still counts.
    auto deliver = [&](std::unique_ptr<Transfer> t, HttpResponse response) {
        RequestId id = t->id;
        if (t->onWorker) {
            if (shared->takeLive(id) && t->callback) t->callback(response);
            return;
        }
        queue->post([shared, id, callback = std::move(t->callback), response = std::move(response)] {
            if (shared->takeLive(id) && callback) callback(response);
        });
    };

    for (;;) {
        std::vector<std::unique_ptr<Transfer>> incoming;
        std::vector<RequestId> cancelled;
        {
            std::lock_guard lock(shared->mutex);
            if (shared->stopping) break;
            incoming.swap(shared->incoming);
            cancelled.swap(shared->cancelled);
        }
        for (auto& t : incoming) {
            if (!configure(*t, cookieShare) || curl().multi_add_handle(multi, t->easy) != CURLM_OK) {
                HttpResponse failed;
                failed.tag = t->request.tag;
                failed.failure = HttpResponse::Failure::Other;
                failed.error = "could not start the request";
                deliver(std::move(t), std::move(failed));
                continue;
            }
            RequestId id = t->id;
            active.emplace(id, std::move(t));
        }
        // Handled after the new transfers, so a request sent and cancelled within one round is
        // already in `active`. In the other order it would be missed here and run to its end.
        for (RequestId id : cancelled) {
            auto it = active.find(id);
            if (it == active.end()) continue;
            curl().multi_remove_handle(multi, it->second->easy);
            active.erase(it);
        }

        int running = 0;
        curl().multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl().multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* raw = nullptr;
            curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
            // Read before the handle is removed, because that makes `msg` invalid.
            CURLcode code = msg->data.result;
            curl().multi_remove_handle(multi, msg->easy_handle);
            auto it = active.find(raw->id);
            if (it == active.end()) continue;
            std::unique_ptr<Transfer> owned = std::move(it->second);
            active.erase(it);
            HttpResponse response = makeResponse(*owned, code);
            deliver(std::move(owned), std::move(response));
        }
        // Sleeps for up to a second, less when a socket is ready, a curl timer is due or
        // wakeLocked is called. A wake-up between the swap above and this call is not lost: the
        // poll then returns at once.
        curl().multi_poll(multi, nullptr, 0, 1000, nullptr);
    }

    // A handle must leave the multi handle before its Transfer cleans it up.
    for (auto& [id, t] : active)
        curl().multi_remove_handle(multi, t->easy);
    active.clear(); // easy handles go before the share they use
    curl().share_cleanup(cookieShare);
}

} // namespace engine
