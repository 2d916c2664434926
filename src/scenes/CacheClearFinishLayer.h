#pragma once

#include "src/scenes/ModalDialogLayer.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class Label;
} // namespace engine

// The cache clear's finish dialog: on its second frame it deletes the
// downloaded-content root (and drops the engine's cached pictures), then
// opens and says whether that worked. "bt_ok" or the back key close it
// with kOk; neither acts before the deletion has run.
class CacheClearFinishLayer : public ModalDialogLayer {
public:
    static constexpr int kOk = 2; // "bt_ok", and the result of the back key

    static constexpr const char* kLayout = "images/menu/CacheClearFinishDialog.csb";
    static constexpr const char* kMessageNode = "message";
    static constexpr const char* kFailedText =
        "キャッシュを削除できませんでした\n時間をおいて再度お試しください";
    static constexpr const char* kFont = "FOT-RodinNTLGPro-B.ttf";
    static constexpr float kMessageFontSize = 28;

    enum State { STATE_IDLE = 0, STATE_DELETING = 1, STATE_OPENING = 2, STATE_CLOSING = 3, STATE_CLOSED = 4 };

    static std::shared_ptr<CacheClearFinishLayer> create();
    CacheClearFinishLayer();

    // What is deleted, and the folder it must lie in. By default the
    // downloaded-content root inside the app's data folder.
    void setTarget(std::string path, std::string dataFolder);

    // Shows the dialog (add it to its parent first) and starts the deletion.
    void disp(std::function<void(int)> callback);
    // Starts closing with `result`; only while idle.
    void close(int result);

    void update(float dt) override;

    int getState() const { return state_; }
    int buttonMask() const { return mask_; }
    bool deletionRan() const { return deletionRan_; }
    bool deletionFailed() const { return deletionFailed_; }
    engine::Node* layoutRoot() const { return root_.get(); }
    // The text the dialog shows about the deletion ("" while the layout's own stands).
    const std::string& shownMessage() const { return shownMessage_; }

private:
    void deleteContent();
    void showFailure();
    void onBackKey() override;

    std::string target_;
    std::string dataFolder_;
    int mask_ = 0;
    int state_ = STATE_CLOSED;
    float progress_ = 0;
    float step_ = 0;
    int result_ = 0;
    bool deletionRan_ = false;
    bool deletionFailed_ = false;
    std::string shownMessage_;
    std::function<void(int)> callback_;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::Label> failureLabel_;
};
