#pragma once

#include "src/scenes/ModalDialogLayer.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class ColorLayer;
class Label;
} // namespace engine

// The take-over screen's modal message: one layout per kind
// ("images/menu/<kind>.csb"), over a dimmed screen. "bt_ok" closes with
// kOk; the confirmation ("TakeOverConfirm") also has "bt_cancel" (and the
// back key), which close with kCancel, and shows the entered code. The
// result reaches the opener after the dialog has shrunk away:
//
//   auto dialog = TakeOverLayer::create();
//   scene->addChild(dialog, 10);
//   dialog->disp([](int result) { ... }, TakeOverLayer::kKindConfirm, code);
class TakeOverLayer : public ModalDialogLayer {
public:
    // Button bits; the pressed one is the result.
    static constexpr int kOk = 2;     // "bt_ok"
    static constexpr int kCancel = 4; // "bt_cancel", confirmation only

    static constexpr const char* kLayoutFormat = "images/menu/%s.csb";
    static constexpr const char* kKindConfirm = "TakeOverConfirm";
    static constexpr const char* kKindError = "TakeOverError";  // an emoji, or the server refused the code
    static constexpr const char* kKindBlank = "TakeOverError2"; // nothing but blanks
    static constexpr const char* kKindFinished = "TakeOverFin"; // the account is on this device now
    static constexpr const char* kCodeNode = "sp_code";
    static constexpr const char* kFont = "FOT-RodinNTLGPro-B.ttf";
    static constexpr float kCodeFontSize = 34;

    enum State { STATE_IDLE = 0, STATE_OPENING = 1, STATE_CLOSING = 2, STATE_CLOSED = 3 };

    static std::shared_ptr<TakeOverLayer> create();

    // Shows `kind` (add the dialog to its parent first); `text` is the code
    // the confirmation shows, unused by the other kinds.
    void disp(std::function<void(int)> callback, const std::string& kind, const std::string& text);
    // Replaces the content with `kind` and opens it again.
    void change(const std::string& kind, const std::string& text);
    // Starts closing with `result`; only while idle.
    void close(int result);

    void update(float dt) override;

    int getState() const { return state_; }
    int buttonMask() const { return mask_; }
    int getResult() const { return result_; }
    const std::string& kind() const { return kind_; }
    engine::Node* layoutRoot() const { return root_.get(); }
    // The code shown by the confirmation; null for the other kinds.
    engine::Label* codeLabel() const { return codeLabel_.get(); }

private:
    void buildContent(const std::string& text);
    void wireButton(const char* name, int bit);
    void onBackKey() override;

    std::string kind_;
    int mask_ = 0;
    std::function<void(int)> callback_;
    int result_ = 0;
    int state_ = STATE_CLOSED;
    float progress_ = 0;
    float step_ = 0;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::ColorLayer> dim_;
    std::shared_ptr<engine::Label> codeLabel_;
};
