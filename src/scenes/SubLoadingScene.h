#pragma once

#include "engine/core/Scene.h"
#include "engine/net/AssetsManager.h"
#include "src/scenes/ContentUpdate.h"
#include "src/scenes/LoadingGauge.h"
#include "src/scenes/SceneLife.h"

#include <memory>
#include <string>

namespace engine {
class Node;
}

// Brings one title's content folder up to date before the title is entered,
// on the title's own loading screen, then goes to the phase the global state
// names (the my page or the story). The layout, manifest and folder paths
// come from the global state, set by the title scene.
class SubLoadingScene : public engine::Scene {
public:
    enum Step {
        kStepWaiting = 0,
        kStepUpdating = 1,
        kStepFinished = 4,
        kStepLeft = 5,
    };
    // Frames shown before the update starts.
    static constexpr int kStartFrame = 40;
    static constexpr const char* kCheckingText = "データチェック中...";
    static constexpr const char* kFinishedText = "ダウンロード終了!";
    static constexpr const char* kFont = "FOT-RodinNTLGPro-B.ttf";

    static std::shared_ptr<SubLoadingScene> create();
    // For the phase table.
    static std::shared_ptr<engine::Scene> createScene() { return create(); }
    SubLoadingScene();
    ~SubLoadingScene() override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    void finishDownload();
    void checkFunc();

    // The phase after the update: the stored one when it is the my page or
    // the story, else the my page.
    static int nextPhase(int stored);

    int step() const { return step_; }
    int frameCount() const { return frameCount_; }
    const LoadingGauge& gauge() const { return gauge_; }
    std::string firstLabelText() const;
    std::string secondLabelText() const;
    // False when the title's layout could not be loaded (a plain screen).
    bool hasLayout() const { return hasLayout_; }

    static int retryCount() { return retryCount_; }
    static void resetRetryCount() { retryCount_ = 0; }

private:
    void build();
    void onProgress(const engine::AssetsManager::Event& event);
    void setFirstLabel(const std::string& text);
    void setSecondLabel(const std::string& text);
    void leave();

    static int retryCount_;

    SceneLife life_;
    int step_ = kStepWaiting;
    int frameCount_ = 0;
    bool hasLayout_ = false;
    LoadingGauge gauge_;
    // Either the layout's text widgets or labels of our own.
    std::shared_ptr<engine::Node> firstLabel_;
    std::shared_ptr<engine::Node> secondLabel_;
    ContentUpdate update_;
};
