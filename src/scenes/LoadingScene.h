#pragma once

#include "engine/core/Scene.h"
#include "engine/net/AssetsManager.h"
#include "src/scenes/ContentUpdate.h"
#include "src/scenes/LoadingGauge.h"
#include "src/scenes/SceneLife.h"

#include <memory>
#include <string>

namespace engine {
class Label;
class Node;
class WebView;
} // namespace engine
class ReceiveData;

// The wait for the warm-up page: over once the page finished or failed
// loading, or at the latest kMaxSeconds after it began, so a page that never
// answers cannot hold the app on the loading screen.
class PageWait {
public:
    static constexpr float kMaxSeconds = 10;
    void begin();
    void settle() { settled_ = true; }
    // Counts the frame's time; true once settled.
    bool tick(float dt);
    bool settled() const { return settled_; }
    bool timedOut() const { return timedOut_; }

private:
    bool settled_ = true;
    bool timedOut_ = false;
    float waited_ = 0;
};

// The first scene of every run: asks the server for the data version,
// brings the shared content up to date (with a gauge), records the data
// version and the agreement text's version, applies the sound switches and
// goes to the title.
class LoadingScene : public engine::Scene {
public:
    enum Step {
        kStepWaitingVersion = 0,
        kStepVersionReceived = 1,
        kStepDelay = 2,
        kStepUpdating = 3,
        kStepFinished = 4,
        kStepLeft = 5,
    };

    static constexpr const char* kLayout = "images/loading/MainScene.csb";
    static constexpr const char* kLoadIconLayout = "images/common/load_icon/LoadIcon.csb";
    static constexpr const char* kLocalManifest = "manifest_a.json";
    static constexpr const char* kAgreementArchive = "text/agreement2.zip";
    static constexpr const char* kWarmUpPath = "/index/dummy";
    static constexpr const char* kCheckingText = "データチェック中...";
    static constexpr const char* kFinishedText = "ダウンロード終了!";
    static constexpr const char* kFont = "FOT-RodinNTLGPro-B.ttf";

    static std::shared_ptr<LoadingScene> create();
    // For the phase table.
    static std::shared_ptr<engine::Scene> createScene() { return create(); }
    LoadingScene();
    ~LoadingScene() override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    void finishDownload();
    // Records the agreement text's version, only when the update committed a
    // new agreement archive and the version could be read from it.
    void unzipNewAgreement();
    // The worker body: starts the update of the shared content.
    void checkFunc();

    int step() const { return step_; }
    int newDataVersion() const { return newDataVersion_; }
    bool agreementArchiveUpdated() const { return agreementArchiveUpdated_; }
    const LoadingGauge& gauge() const { return gauge_; }
    std::string firstLabelText() const;
    std::string secondLabelText() const;
    const PageWait& pageWait() const { return pageWait_; }
    // The warm-up page (and with it the browser engine) was asked for.
    bool warmUpStarted() const { return warmUpStarted_; }
    engine::Node* loadIcon() const { return loadIcon_.get(); }

    // The process-wide retry counter of the start-up update.
    static int retryCount() { return retryCount_; }
    static void resetRetryCount() { retryCount_ = 0; }

private:
    void build();
    void startWarmUpPage();
    void releaseWebView();
    void onDataVersion(ReceiveData* data);
    void onProgress(const engine::AssetsManager::Event& event);
    void onUpdateFinished(ContentUpdate::Outcome outcome);
    void leave();
    // The agreement archive's entry in the manifest at `path`; "" when absent.
    static std::string agreementEntryIn(const std::string& path);

    static int retryCount_;

    SceneLife life_;
    int step_ = kStepWaitingVersion;
    int newDataVersion_ = 0;
    bool agreementArchiveUpdated_ = false;
    std::string agreementBefore_;
    LoadingGauge gauge_;
    std::shared_ptr<engine::Label> firstLabel_;
    std::shared_ptr<engine::Label> secondLabel_;
    std::shared_ptr<engine::Node> loadIcon_;
    std::shared_ptr<engine::WebView> webView_;
    PageWait pageWait_;
    bool warmUpStarted_ = false;
    int updates_ = 0;
    ContentUpdate update_;
};
