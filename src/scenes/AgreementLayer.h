#pragma once

#include "src/scenes/ModalDialogLayer.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class ColorLayer;
namespace ui {
class ScrollView;
}
} // namespace engine

// The app's own terms viewer: the terms with agree and cancel, the terms or
// the privacy policy to read again, and the question shown after a cancel.
// Its layout is "images/top/<kind>.csb"; the texts come from the downloaded
// content. It reports one result after it has closed, then removes itself:
//
//   auto viewer = AgreementLayer::create();
//   scene->addChild(viewer, 100);
//   viewer->disp([](int result) { ... }, AgreementLayer::kKindPrivacy);
class AgreementLayer : public ModalDialogLayer {
public:
    // Button bits: the buttons a kind allows, named "close", "ok", "cancel".
    static constexpr int kButtonClose = 1;
    static constexpr int kButtonOk = 2;
    static constexpr int kButtonCancel = 4;

    // Results reported to the callback.
    static constexpr int kResultClosed = 1; // "close", or the back key
    static constexpr int kResultAgreed = 2; // "ok" on the terms

    static constexpr const char* kKindAgreement = "agreement";
    static constexpr const char* kKindAgreementAgain = "agreement2";
    static constexpr const char* kKindPrivacy = "privacy";
    static constexpr const char* kKindCancel = "agreement_cancel";

    static constexpr const char* kLayoutFormat = "images/top/%s.csb";
    static constexpr const char* kScrollLayout = "images/top/agreement_scroll.csb";
    static constexpr const char* kScrollAnimation = "scroll_scene";
    static constexpr const char* kScrollViewName = "scroll_view";
    static constexpr const char* kAgreementText = "text/agreement_a.txt";
    static constexpr const char* kPrivacyText = "text/privacy.txt";

    enum State { STATE_IDLE = 0, STATE_OPENING = 1, STATE_CLOSING = 2, STATE_CLOSED = 3 };

    static std::shared_ptr<AgreementLayer> create();

    // Shows `kind` growing from the centre (add the layer to its parent first).
    void disp(std::function<void(int)> callback, const std::string& kind);
    // Rebuilds the content for `kind`.
    void change(const std::string& kind);
    // Starts closing with `result`; ignored for 0 and unless idle.
    void close(int result);

    // The buttons `kind` allows.
    static int buttonMaskOf(const std::string& kind);
    // The text file a kind shows below the downloaded-content root; "" for none.
    static std::string textFileOf(const std::string& kind);

    void update(float dt) override;

    int getState() const { return state_; }
    int getButtonMask() const { return mask_; }
    int getResult() const { return result_; }
    const std::string& kind() const { return kind_; }
    engine::Node* content() const { return content_.get(); }
    // The scroll view that shows the text; null for a kind without one.
    engine::ui::ScrollView* textView() const { return textView_.get(); }

private:
    void wireButton(const char* name, int bit);
    void onButton(int bit);
    void addText();
    void runScale(bool opening);
    void finishClosing();
    void onBackKey() override;

    std::string kind_;
    int mask_ = 0;
    bool contentMissing_ = false; // the kind's layout could not be loaded
    int state_ = STATE_CLOSED;
    float progress_ = 0;
    float step_ = 0;
    int result_ = 0;
    std::function<void(int)> callback_;
    std::shared_ptr<engine::Node> content_;
    std::shared_ptr<engine::ColorLayer> dim_;
    std::shared_ptr<engine::ui::ScrollView> textView_;
};
