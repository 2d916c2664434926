#pragma once

#include "engine/core/KeyCode.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widget.h"
#include "src/scenes/SceneLife.h"

#include <memory>

namespace engine {
class EventListenerKeyboard;
}
class CacheClearFinishLayer;

// Deletes all downloaded content after a confirmation; when the finish
// dialog closes the app goes back to the content update at start, which
// downloads everything again. Play data on the server stays as it is.
//
// Buttons and the back key count only in STATE_IDLE, which begins after a
// pause of kStartFrames.
class CacheClearScene : public engine::Scene {
public:
    enum State {
        STATE_STARTING = 0, // input is ignored for kStartFrames
        STATE_IDLE = 1,
        STATE_DIALOG = 2, // the confirmation or the finish dialog is up
        STATE_LEFT = 3,
    };

    static constexpr const char* kLayout = "images/menu/CacheClearScene.csb";
    static constexpr const char* kConfirmTitle = "キャッシュクリア";
    static constexpr const char* kConfirmMessage =
        "ゲームのキャッシュをクリアします\nよろしいですか？\n※ゲームのプレイデータは削除されません";
    static constexpr int kStartFrames = 30;
    static constexpr int kLayoutDepth = 0;
    static constexpr int kDialogDepth = 10;

    static std::shared_ptr<CacheClearScene> create();
    // For the phase table.
    static std::shared_ptr<engine::Scene> createScene() { return create(); }
    CacheClearScene();
    ~CacheClearScene() override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    int getState() const { return state_; }
    engine::Node* rootLayout() const { return root_.get(); }
    // The finish dialog while it is up, else null.
    CacheClearFinishLayer* finishDialog() const { return dialog_.get(); }

    // Made before the dialog opens, so a test can point it elsewhere.
    std::shared_ptr<CacheClearFinishLayer> makeFinishDialog();

private:
    void build();
    void onConfirmClosed(int result);
    void onFinishClosed(int result);
    void leaveToMenu();
    void onReturnButton(engine::ui::Widget::TouchEventType type);
    void onClearButton(engine::ui::Widget::TouchEventType type);
    void onKeyReleased(engine::KeyCode key);

    SceneLife life_;
    int state_ = STATE_STARTING;
    int countdown_ = kStartFrames;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::ui::Widget> returnButton_;
    std::shared_ptr<engine::ui::Widget> clearButton_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
    std::shared_ptr<CacheClearFinishLayer> pending_;
    std::shared_ptr<CacheClearFinishLayer> dialog_;
};
