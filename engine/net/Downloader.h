#pragma once

#include "engine/core/TaskQueue.h"
#include "engine/net/HttpClient.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

// One file to fetch: from `requestURL` into `storagePath`, with an
// identifier the caller chooses.
struct DownloadTask {
    std::string requestURL;
    std::string storagePath;
    std::string identifier;
};

// Fetches files over the HTTP client. The file is written beside its target
// under a temporary name and renamed into place only once complete (and on
// the disk), so a failed or interrupted download never leaves a part under
// the target name. Missing directories are created. Callbacks run on the
// main thread; none runs after the downloader is destroyed, which also
// cancels the tasks still running.
class Downloader {
public:
    enum ErrorCode {
        kErrorNetwork = 1, // no reply: connection, TLS, time-out (internal code: 0)
        kErrorHttp = 2,    // the server answered with a non-2xx status (internal code: the status)
        kErrorFile = 3,    // the file could not be written (internal code: 0)
    };

    explicit Downloader(HttpClient& client = HttpClient::instance(), TaskQueue& queue = TaskQueue::main());
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // bytesReceived: since the last report; totalBytesExpected is 0 when the
    // server did not announce a length. Reported at most about 20 times a
    // second per task, and once at the end.
    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected)>
        onTaskProgress;
    std::function<void(const DownloadTask& task)> onFileTaskSuccess;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal,
                       const std::string& errorStr)>
        onTaskError;

    std::shared_ptr<const DownloadTask> createDownloadFileTask(const std::string& requestURL,
                                                               const std::string& storagePath,
                                                               const std::string& identifier = "");

    // Stops every task; their callbacks do not run.
    void cancelAll();
    // Tasks started and not yet reported.
    size_t pendingTasks() const;

    struct Core;

private:
    HttpClient& client_;
    std::shared_ptr<Core> core_;
};

} // namespace engine
