#pragma once

#include "engine/core/PendingWork.h"
#include "engine/net/AssetsManager.h"
#include "src/scenes/SceneLife.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

// One content root brought up to date for a loading scene. The assets
// manager is created and destroyed on the main thread; only the start of its
// update runs on a worker thread, at most one at a time, and that worker is
// joined before another starts and before the manager goes. Events arrive on
// the main thread through the scene's life, so none reaches a gone scene.
//
// Failed runs are retried against a process-wide counter owned by the scene
// class: after event 9 the failed assets are fetched again (a whole new run
// when there is nothing to re-fetch); after event 1 or 2 (the remote version
// file or manifest unreadable) the run is started again. While the counter,
// raised first, is 2 or less a retry starts; past 2 the counter goes back to
// 0 and the update ends as given up, so a loading scene never hangs.
class ContentUpdate {
public:
    enum class Outcome {
        UpToDate,        // event 4
        Updated,         // event 8: a new version was committed
        NoLocalManifest, // event 0
        GaveUp,          // failures past the retry bound
    };
    static constexpr int kMaxRetries = 2;

    struct Handlers {
        std::function<void(const engine::AssetsManager::Event&)> onProgress;
        std::function<void(Outcome)> onFinished;
    };

    // `retryCounter` outlives every instance (a static of the scene class).
    ContentUpdate(SceneLife& life, int& retryCounter, Handlers handlers);
    // Joins the worker and drops the manager.
    ~ContentUpdate();
    ContentUpdate(const ContentUpdate&) = delete;
    ContentUpdate& operator=(const ContentUpdate&) = delete;

    // Creates the manager (main thread) and starts the worker that starts
    // its update. `baseUrl` is the content base address against which
    // relative manifest addresses are read. Ignored while one is under way.
    void start(const std::string& manifestPath, const std::string& storagePath, const std::string& baseUrl);
    // Waits for the worker (it only starts the update, so this is short).
    void joinWorker();
    // Joins the worker, removes the listener and drops the manager; a run
    // still going on stops (what it verified stays for the next run).
    void stop();

    bool started() const { return manager_ != nullptr; }
    // The manager's copy of the local manifest (where the committed version
    // lies); empty before start.
    std::string localManifestCopyPath() const;

private:
    void startWorker(bool failedOnly);
    void onEvent(const engine::AssetsManager::Event& event);
    void retryOrGiveUp(bool failedOnly);
    void finish(Outcome outcome);

    SceneLife& life_;
    int& retryCounter_;
    Handlers handlers_;
    std::shared_ptr<engine::AssetsManager> manager_;
    int listenerId_ = 0;
    std::thread worker_;
    bool finished_ = false;
};
