/*
 * Turns a request for a file into an HTTP transfer whose body goes straight into a temporary file,
 * and reports progress and outcome to the owner's callbacks. The HTTP client runs the body sink,
 * the progress hook and the completion, which share one TaskState per task and post their results
 * to the task queue. Core is the state both sides share, kept apart from the Downloader so that a
 * late step finds the owner gone instead of a dangling pointer. Lock order is Core's mutex first,
 * then the HTTP client's.
 */
#include "engine/net/Downloader.h"

#include "engine/net/FileSink.h"

#include <chrono>
#include <mutex>
#include <unordered_set>

namespace engine {

namespace {
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

// The part of a task that the HTTP worker touches.
struct TaskState {
    explicit TaskState(DownloadTask t) : task(std::move(t)), sink(task.storagePath) {}
    DownloadTask task;
    // Built from `task`, so it must stay declared after it: members are initialised in declaration
    // order.
    FileSink sink;
    // Tells a disk failure from a refused status: the body sink returns false for both, and the
    // client reports both as an abort.
    bool fileFailed = false;
    int64_t reported = 0;
    std::chrono::steady_clock::time_point lastReport{};
};
} // namespace

struct Downloader::Core {
    TaskQueue* queue = nullptr;
    mutable std::mutex mutex;
    bool alive = true;
    std::unordered_set<HttpClient::RequestId> running;
    // The downloader's callbacks are read on the main thread only; Core keeps
    // a pointer to the owner, valid while `alive`.
    Downloader* owner = nullptr;

    // Runs `fn` on the main thread, unless the downloader is gone by then.
    template <class Fn> void post(Fn fn) {
        // The strong reference keeps the mutex alive during the check. `fn` runs after the lock is
        // released, because a callback may start a task or destroy the downloader, and both take
        // this mutex.
        queue->post([self = weakSelf.lock(), fn = std::move(fn)]() mutable {
            if (!self) return;
            Downloader* downloader = nullptr;
            {
                std::lock_guard lock(self->mutex);
                if (!self->alive) return;
                downloader = self->owner;
            }
            fn(*downloader);
        });
    }
    std::weak_ptr<Core> weakSelf;
};

Downloader::Downloader(HttpClient& client, TaskQueue& queue)
    : client_(client), core_(std::make_shared<Core>()) {
    core_->queue = &queue;
    core_->owner = this;
    core_->weakSelf = core_;
}

Downloader::~Downloader() {
    cancelAll();
    std::lock_guard lock(core_->mutex);
    core_->alive = false;
    core_->owner = nullptr;
}

size_t Downloader::pendingTasks() const {
    std::lock_guard lock(core_->mutex);
    return core_->running.size();
}

void Downloader::cancelAll() {
    // The ids are taken out under the lock and cancelled outside it. A dropped transfer releases
    // its TaskState, whose sink then removes the partial file.
    std::unordered_set<HttpClient::RequestId> running;
    {
        std::lock_guard lock(core_->mutex);
        running.swap(core_->running);
    }
    for (auto id : running)
        client_.cancel(id);
}

std::shared_ptr<const DownloadTask> Downloader::createDownloadFileTask(const std::string& requestURL,
                                                                       const std::string& storagePath,
                                                                       const std::string& identifier) {
    auto task = std::make_shared<const DownloadTask>(DownloadTask{requestURL, storagePath, identifier});
    // Refused before any TaskState exists: no file is touched, and the error still arrives through
    // the queue, not inside this call.
    if (requestURL.empty() || storagePath.empty()) {
        core_->post([task](Downloader& d) {
            // Copies: a callback may destroy the downloader.
            if (auto cb = d.onTaskError)
                cb(*task, kErrorFile, 0, "a download needs an address and a storage path");
        });
        return task;
    }

    auto state = std::make_shared<TaskState>(*task);
    HttpRequest request;
    request.url = requestURL;
    request.tag = identifier;
    request.bodySink = [state](long status, std::string_view chunk) {
        if (status < 200 || status >= 300) return false; // an error page is not the file
        if (!state->sink.write(chunk)) {
            state->fileFailed = true;
            return false;
        }
        return true;
    };
    std::weak_ptr<Core> weakCore = core_;
    request.onProgress = [state, weakCore, task](int64_t received, int64_t total) {
        auto now = std::chrono::steady_clock::now();
        if (now - state->lastReport < kProgressInterval) return;
        auto core = weakCore.lock();
        if (!core) return;
        state->lastReport = now;
        // Throttled calls lose nothing: with 1000 bytes reported and 5000 received by now, the
        // delta is 4000.
        int64_t delta = received - state->reported;
        state->reported = received;
        core->post([task, delta, received, total](Downloader& d) {
            if (auto cb = d.onTaskProgress) cb(*task, delta, received, total);
        });
    };

    // The id is known only after sending; the worker may finish first, so
    // the completion removes it under the same lock that records it.
    auto idSlot = std::make_shared<HttpClient::RequestId>(0);
    // Held across the send, so a worker that finishes early waits at the erase until the id is
    // stored and inserted. Otherwise the erase could come first and leave a finished id in
    // `running`.
    std::lock_guard lock(core_->mutex);
    HttpClient::RequestId id = client_.sendOnWorker(std::move(request), [state, weakCore, task, idSlot](
                                                                            const HttpResponse& response) {
        auto core = weakCore.lock();
        if (!core) return;
        bool ok = false;
        int code = 0;
        int internal = 0;
        std::string message;
        // A write failure is reported the same way during the transfer and at
        // commit; commit runs only once every other check has passed.
        if (state->fileFailed) { // NOLINT(bugprone-branch-clone)
            code = kErrorFile;
            message = state->sink.error();
        } else if (response.status != 0 && (response.status < 200 || response.status >= 300)) {
            // Checked before the error text, because the sink refuses such a body and the client
            // then reports an abort as well. A 404 gives internal code 404; status 0 means no
            // reply and falls through to the next cases.
            code = kErrorHttp;
            internal = static_cast<int>(response.status);
            message = "the server answered " + std::to_string(response.status) + " for " + task->requestURL;
        } else if (!response.error.empty()) {
            code = kErrorNetwork;
            message = response.error;
        } else if (!state->sink.commit(true)) {
            code = kErrorFile;
            message = state->sink.error();
        } else {
            ok = true;
        }
        if (!ok) state->sink.discard();
        {
            std::lock_guard doneLock(core->mutex);
            core->running.erase(*idSlot);
        }
        int64_t total = state->sink.written();
        // What the last report did not cover: 10000 written and 7000 reported gives 3000, so the
        // deltas of a finished task add up to its total.
        int64_t delta = total - state->reported;
        core->post([task, ok, code, internal, message, delta, total](Downloader& d) {
            if (ok) {
                // Copied before progress runs, since that callback may destroy the downloader and
                // `d` with it.
                auto success = d.onFileTaskSuccess;
                if (auto progress = d.onTaskProgress) progress(*task, delta, total, total);
                if (success) success(*task);
            } else if (auto cb = d.onTaskError) {
                cb(*task, code, internal, message);
            }
        });
    });
    *idSlot = id;
    core_->running.insert(id);
    return task;
}

} // namespace engine
