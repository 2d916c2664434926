/*
 * Runs one assets manager and turns its events into retries or a single outcome. start() creates
 * the manager, registers onEvent() through the scene's life and launches a worker that begins the
 * update. onEvent() then either reports progress, ends the run through finish(), or sends a
 * failure to retryOrGiveUp(), which launches another worker on the same manager. Once finished_ is
 * set, later events are dropped until stop() and a new start().
 */
#include "src/scenes/ContentUpdate.h"

#include "engine/core/Log.h"

using Code = engine::AssetsManager::EventCode;

ContentUpdate::ContentUpdate(SceneLife& life, int& retryCounter, Handlers handlers)
    : life_(life), retryCounter_(retryCounter), handlers_(std::move(handlers)) {}

ContentUpdate::~ContentUpdate() {
    stop();
}

void ContentUpdate::start(const std::string& manifestPath, const std::string& storagePath,
                          const std::string& baseUrl) {
    // A finished run still counts as under way here, because manager_ stays set until stop()
    // clears it.
    if (manager_) {
        return;
    }
    finished_ = false;
    manager_ = engine::AssetsManager::create(manifestPath, storagePath);
    manager_->setBaseUrl(baseUrl);
    // The listener is in place before the worker runs, so the first events of the update have a
    // receiver.
    listenerId_ = manager_->addListener(
        life_.bind([this](const engine::AssetsManager::Event& event) { onEvent(event); }), 1);
    startWorker(false);
}

void ContentUpdate::startWorker(bool failedOnly) {
    // Assigning to a std::thread that is still joinable terminates the program, so the old worker
    // is joined first.
    joinWorker();
    // Held until the update has started (and holds its own token), so a host
    // that waits for outstanding work never sees a gap between the two.
    auto starting = std::make_shared<engine::PendingWork::Token>("content update start");
    // The lambda holds its own reference to the manager and does not capture this, so the worker
    // touches no member of the object.
    worker_ = std::thread([manager = manager_, failedOnly, starting] {
        if (!failedOnly || !manager->downloadFailedAssets()) {
            manager->update();
        }
        starting->finish();
    });
}

void ContentUpdate::joinWorker() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void ContentUpdate::stop() {
    joinWorker();
    if (manager_) {
        manager_->removeListener(listenerId_);
        manager_.reset();
    }
}

std::string ContentUpdate::localManifestCopyPath() const {
    return manager_ ? manager_->localManifestCopyPath() : std::string();
}

void ContentUpdate::onEvent(const engine::AssetsManager::Event& event) {
    if (finished_) {
        return;
    }
    switch (event.code) {
    case Code::NoLocalManifest:
        engine::logError("content update: no local manifest (" + event.message + ")");
        finish(Outcome::NoLocalManifest);
        break;
    case Code::ManifestDownloadFailed:
    case Code::ManifestParseFailed:
        engine::logWarning("content update: " + event.assetId + " unreadable: " + event.message);
        retryOrGiveUp(false);
        break;
    case Code::AlreadyUpToDate: finish(Outcome::UpToDate); break;
    case Code::Progress:
        if (handlers_.onProgress) {
            handlers_.onProgress(event);
        }
        break;
    case Code::AssetFailed:
        engine::logWarning("content update: " + event.assetId + ": " + event.message);
        break;
    case Code::UpdateFinished: finish(Outcome::Updated); break;
    case Code::UpdateFailed:
        engine::logWarning("content update failed: " + event.message);
        retryOrGiveUp(true);
        break;
    case Code::NewVersionFound:
    case Code::AssetUpdated: break;
    }
}

void ContentUpdate::retryOrGiveUp(bool failedOnly) {
    // With a bound of 2, the first and second failures start a retry; the third raises the counter
    // to 3, resets it and gives up. Ending as UpToDate or Updated leaves the counter as it is, so
    // failures add up across runs.
    ++retryCounter_;
    if (retryCounter_ <= kMaxRetries) {
        engine::logInfo("content update: retry " + std::to_string(retryCounter_));
        startWorker(failedOnly);
        return;
    }
    retryCounter_ = 0;
    engine::logError("content update given up; going on with the content in place");
    finish(Outcome::GaveUp);
}

void ContentUpdate::finish(Outcome outcome) {
    // Set before the callback, so a handler that calls stop() and start() keeps the false that
    // start() writes.
    finished_ = true;
    if (handlers_.onFinished) {
        handlers_.onFinished(outcome);
    }
}
