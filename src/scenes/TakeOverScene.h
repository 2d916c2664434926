#pragma once

#include "engine/core/KeyCode.h"
#include "engine/core/Scene.h"
#include "engine/ui/EditBoxDelegate.h"
#include "engine/ui/ScrollViewDelegate.h"
#include "engine/ui/Widget.h"
#include "src/scenes/SceneLife.h"

#include <memory>
#include <string>

namespace engine {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Label;
namespace ui {
class EditBox;
class ScrollView;
} // namespace ui
} // namespace engine
class InputBlockLayer;
class ReceiveData;
class ScrollBarView;
class TakeOverLayer;

// Moves an account between devices. The screen shows this device's
// take-over code (issued by the server) with a copy button, and takes the
// code of another device: after a confirmation the server binds that
// account to this device, whose stored uid and agreement version are then
// replaced, and the app goes back to the title.
//
// Buttons count only in STATE_IDLE; every other state is a box on screen, a
// wait for the server or the way out.
class TakeOverScene : public engine::Scene,
                      public engine::ui::ScrollViewDelegate,
                      public engine::ui::EditBoxDelegate {
public:
    enum State {
        STATE_NEW = 0,
        STATE_IDLE = 1,
        STATE_CONFIRM = 2,  // the confirmation is up
        STATE_ERROR = 3,    // an error box is up
        STATE_SEND = 4,     // the code goes out next frame
        STATE_WAITING = 5,  // the server's answer is awaited
        STATE_FINISHED = 6, // the account moved; its box is up
        STATE_TO_TITLE = 7,
        STATE_TO_MENU = 8,
        STATE_LEFT = 9,
    };

    static constexpr const char* kLayout = "images/menu/TakeOverScene.csb";
    static constexpr const char* kPageLayout = "images/menu/TakeOverPage.csb";
    static constexpr const char* kEditBackground = "images/common/bg_trans01.png";
    static constexpr const char* kFont = "FOT-RodinNTLGPro-B.ttf";
    static constexpr const char* kPlaceholder = "ここに入力";
    static constexpr const char* kCopied = "コピーしました";
    static constexpr int kCodeMaxLength = 16;
    static constexpr float kEditWidth = 385;
    static constexpr float kEditHeight = 73;
    static constexpr float kCodeFontSize = 34;
    static constexpr float kMessageFontSize = 30;
    static constexpr int kLayoutDepth = 2;
    static constexpr int kGuardDepth = 1;
    static constexpr int kScrollDepth = 0;
    static constexpr int kDialogDepth = 10;
    static constexpr int kMessageDepth = 20;
    static constexpr int kInputBlockDepth = 30000;

    static std::shared_ptr<TakeOverScene> create();
    // For the phase table.
    static std::shared_ptr<engine::Scene> createScene() { return create(); }
    TakeOverScene();
    ~TakeOverScene() override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void scrollViewDidScroll(engine::ui::ScrollView* view) override;
    // The box's reports change nothing: the code is read when it is sent.
    void editBoxReturn(engine::ui::EditBox*) override {}

    // Reply handlers (public so that a test can hand a reply in directly).
    void onGetCode(ReceiveData* data);
    void onUseCode(ReceiveData* data);

    int getState() const { return state_; }
    // The code the confirmation accepted (sent, or about to be).
    const std::string& enteredCode() const { return enteredCode_; }
    engine::Node* rootLayout() const { return root_.get(); }
    engine::Node* page() const { return page_.get(); }
    engine::ui::EditBox* codeBox() const { return codeBox_.get(); }
    engine::Label* ownCodeLabel() const { return ownCode_.get(); }
    // The dialog on screen, or null.
    TakeOverLayer* dialog() const { return dialog_.get(); }
    InputBlockLayer* inputBlock() const { return inputBlock_.get(); }

private:
    void build();
    void buildScrollView();
    void buildCodeBox();
    void buildOwnCode();
    void wireButtons();
    void buildGuard();

    void showDialog(const std::string& kind, const std::string& text, void (TakeOverScene::*onClosed)(int));
    void onConfirmClosed(int result);
    void onInputErrorClosed(int result);
    void onRefusedClosed(int result);
    void onFinishedClosed(int result);
    void sendCode();

    void onReturnButton(engine::ui::Widget::TouchEventType type);
    void onCopyButton(engine::ui::Widget::TouchEventType type);
    void onTakeOverButton(engine::ui::Widget::TouchEventType type);
    void onKeyReleased(engine::KeyCode key);

    SceneLife life_;
    int state_ = STATE_NEW;
    std::string enteredCode_;
    // The device id the use-code request carried: the uid kept on success.
    std::string sentUuid_;

    std::shared_ptr<InputBlockLayer> inputBlock_;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::Node> page_;
    std::shared_ptr<engine::ui::ScrollView> scrollView_;
    std::shared_ptr<ScrollBarView> scrollBar_;
    std::shared_ptr<engine::Node> guard_;
    std::shared_ptr<engine::EventListenerTouchOneByOne> guardListener_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
    std::shared_ptr<engine::ui::EditBox> codeBox_;
    std::shared_ptr<engine::Label> ownCode_;
    std::shared_ptr<engine::ui::Widget> returnButton_;
    std::shared_ptr<engine::ui::Widget> copyButton_;
    std::shared_ptr<engine::ui::Widget> takeOverButton_;
    std::shared_ptr<TakeOverLayer> dialog_;
};
