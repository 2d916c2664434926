#pragma once

#include "engine/core/TaskQueue.h"
#include "engine/net/HttpClient.h"
#include "engine/net/Manifest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Keeps one content root (the storage path) at the version its remote
// manifest names. It reads the local manifest (its own copy under the
// storage path after a first update, else the one given), fetches the remote
// version file and, when the version differs, the remote manifest; then it
// downloads every new or changed asset with a bounded number of parallel
// transfers, checks each one's size and SHA-256, and only when all of them
// are in hand moves them into place, removes the assets that the new
// manifest no longer lists and makes the new manifest the local one. An
// update that fails or is killed leaves the previous version in place; the
// next run keeps what was already downloaded and verified. Work runs on a
// worker thread of its own; events are delivered on the main thread.
// The on-disk rules are in docs/net.md.
class AssetsManager {
public:
    enum class EventCode {
        NoLocalManifest = 0,
        ManifestDownloadFailed = 1, // the remote version file or manifest
        ManifestParseFailed = 2,    // ... could not be read (or was refused)
        NewVersionFound = 3,
        AlreadyUpToDate = 4,
        Progress = 5,
        AssetUpdated = 6,
        AssetFailed = 7,
        UpdateFinished = 8,
        UpdateFailed = 9,
    };

    struct Event {
        EventCode code = EventCode::Progress;
        std::string assetId; // an asset path, kVersionId, kManifestId or empty
        std::string message;
        float percent = 0.0f;       // progress by bytes, 0..100
        float percentByFile = 0.0f; // progress by files, 0..100
        int64_t downloadedBytes = 0;
        int64_t totalBytes = 0;
        int downloadedFiles = 0;
        int totalFiles = 0;
    };

    using Listener = std::function<void(const Event&)>;

    // Events that end a run (0, 1, 2, 4, 8, 9). When one is heard the run
    // is over, so a listener may call downloadFailedAssets() right away.
    static bool isTerminal(EventCode code);

    // The reserved asset ids of the version file and the manifest.
    static constexpr const char* kVersionId = "@version";
    static constexpr const char* kManifestId = "@manifest";
    // What the manager keeps under the storage path for itself.
    static constexpr const char* kStagingFolder = ".velmont-update";
    static constexpr const char* kLockFile = ".velmont-update.lock";
    static constexpr const char* kUnflushedFile = ".velmont-update.unflushed";
    static constexpr int kDefaultMaxConcurrentTasks = 8;

    // `manifestPath`: absolute, or found through the search paths.
    AssetsManager(std::string manifestPath, std::string storagePath,
                  HttpClient& client = HttpClient::instance(), TaskQueue& queue = TaskQueue::main());
    static std::shared_ptr<AssetsManager> create(std::string manifestPath, std::string storagePath);
    // Stops a running update (what is verified stays for the next run) and
    // waits for its thread; no event is delivered afterwards.
    ~AssetsManager();
    AssetsManager(const AssetsManager&) = delete;
    AssetsManager& operator=(const AssetsManager&) = delete;

    // Lower priorities hear an event first; equal ones in order of adding.
    int addListener(Listener listener, int priority = 0);
    void removeListener(int id);

    // Starts checking and updating; may be called from any thread. Ignored
    // while a run is going on.
    void update();
    // After UpdateFailed: downloads the assets that failed, then finishes
    // the update. False (and nothing starts) when there is nothing to retry.
    bool downloadFailedAssets();

    // The content base address against which the manifests' relative
    // addresses are read (Manifest::resolveUrl). Set before update().
    void setBaseUrl(std::string url);

    // For hosts that step time themselves (the headless app host): each
    // event but the last waits until it has been delivered before the run
    // goes on, so every event arrives in a frame of its own, and timed
    // byte-progress reports are left out. Off by default; applies to every
    // manager of the process.
    static void setPacedDelivery(bool paced);

    void setMaxConcurrentTasks(int count);
    bool isRunning() const;
    std::vector<std::string> failedAssets() const;

    const std::string& storagePath() const;
    // Where the manager keeps its copy of the local manifest.
    std::string localManifestCopyPath() const;

    struct Core;

private:
    void start(bool retryOnly);

    std::shared_ptr<Core> core_;
    std::mutex workerMutex_;
    std::thread worker_;
};

} // namespace engine
