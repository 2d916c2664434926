/*
 * Shows a take-over code the user can copy, and sends an entered code to the server to bring its
 * account to this device. Everything turns on state_: buttons and the back key act only in
 * STATE_IDLE, while update() does the sending and the scene changes that they or a closing dialog
 * have asked for. An entered code passes the button's checks, the confirmation, sendCode() and
 * onUseCode(); a success ends at the title, a refusal back in idle. Replies and dialog results are
 * bound through life_, which onExit() and the destructor end.
 */
#include "src/scenes/TakeOverScene.h"

#include "src/scenes/SceneNodes.h"

#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ScrollView.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/net/NetAPI.h"
#include "src/net/ReceiveData.h"
#include "src/net/ReceiveDataBodyGetCode.h"
#include "src/net/ReceiveDataBodyUseCode.h"
#include "src/platform/CommonUtil.h"
#include "src/platform/NativeBridge.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/TakeOverLayer.h"
#include "src/story/AudioHelper.h"
#include "src/ui/InputBlockLayer.h"
#include "src/ui/ScrollBarView.h"
#include "src/ui/SimpleMessageLayer.h"

namespace {
constexpr int kButtonSound = 1;
// The view reaches under the header by a point each side.
constexpr float kViewOverlap = 2;
constexpr engine::Color4B kBackground{255, 233, 233, 255};
constexpr engine::Color4B kBlack{0, 0, 0, 255};
constexpr engine::Color4B kWhite{255, 255, 255, 255};
constexpr engine::Color4B kMessageBox{0, 0, 0, 128};

// The height as drawn, with the scale applied. A missing node counts as 0, so without a header the
// scroll view takes the full height.
float heightOf(const engine::Node* node) {
    return node ? node->getContentSize().height * node->getScaleY() : 0;
}

using scene_nodes::isEnded;
} // namespace

std::shared_ptr<TakeOverScene> TakeOverScene::create() {
    auto scene = std::make_shared<TakeOverScene>();
    scene->build();
    return scene;
}

TakeOverScene::TakeOverScene() {
    setName("TakeOverScene");
}

TakeOverScene::~TakeOverScene() {
    life_.end();
    // The page still holds the edit box while this body runs, and the box has this scene as its
    // delegate, so the link is cut here. codeBox_ is null if build() never ran.
    if (codeBox_) codeBox_->setDelegate(nullptr);
}

// ---- building ---------------------------------------------------------------

void TakeOverScene::build() {
    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();

    auto background = engine::ColorLayer::create(kBackground, visible.width, visible.height);
    background->setPosition(origin);
    addChild(background, -1);
    inputBlock_ = InputBlockLayer::create(true);
    // The block starts switched off. sendCode() switches it on for the time of the request and
    // onUseCode() switches it off again.
    inputBlock_->invalidate();
    addChild(inputBlock_, kInputBlockDepth);

    auto layout = engine::LayoutLoader::load(kLayout);
    if (layout) {
        root_ = layout.root;
        layout.timeline->play(0, true);
    } else {
        // Without its frame the screen still answers the back key.
        engine::logError(layout.error.toString());
        root_ = engine::Node::create();
    }
    addChild(root_, kLayoutDepth);

    // The order matters: this call creates page_, which the next three search for their nodes, and
    // the scroll view, whose size and position buildGuard() copies.
    buildScrollView();
    buildCodeBox();
    buildOwnCode();
    wireButtons();
    buildGuard();

    // Sent last, because the reply writes into ownCode_, which has to exist by then.
    life_.send([this] { NetAPI::getCode(life_.bind([this](ReceiveData* data) { onGetCode(data); })); });
}

void TakeOverScene::buildScrollView() {
    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    const float header = heightOf(root_->findChildByNameRecursive("header").get());
    // With a visible height of 1136 and a header of 100 the view is 1136 - 100 + 2 = 1038 high.
    const engine::Size viewSize{visible.width, visible.height - header + kViewOverlap};

    auto page = engine::LayoutLoader::load(kPageLayout);
    if (page) {
        page_ = page.root;
        page.timeline->play(0, true);
    } else {
        engine::logError(page.error.toString());
        page_ = engine::Node::create();
        // Given the view's own size, the empty page yields a scroll offset of 0 below.
        page_->setContentSize(viewSize);
    }
    scrollView_ = engine::ui::ScrollView::create(viewSize, page_);
    scrollView_->setDirection(engine::ui::ScrollView::Direction::Vertical);
    scrollView_->setZoomScale(1.0f);
    scrollView_->setDelegate(this);
    scrollView_->setPosition(origin);
    // The offset below is measured from the bottom: a page 1500 high in a view of 1038 gets -462,
    // which lines up the two upper edges.
    scrollView_->setInnerContainerSize(page_->getContentSize());
    addChild(scrollView_, kScrollDepth);
    // The top of the page first.
    scrollView_->setContentOffset({0, -(page_->getContentSize().height - viewSize.height)});
    scrollBar_ = ScrollBarView::create(scrollView_.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
    if (scrollBar_) scrollBar_->refresh();
}

void TakeOverScene::buildCodeBox() {
    codeBox_ = engine::ui::EditBox::create({kEditWidth, kEditHeight}, kEditBackground);
    codeBox_->setFont(kFont, kCodeFontSize);
    codeBox_->setPlaceHolder(kPlaceholder);
    codeBox_->setFontColor(kBlack);
    codeBox_->setPlaceholderFontColor(kBlack);
    codeBox_->setMaxLength(kCodeMaxLength);
    codeBox_->setReturnType(engine::ui::EditBox::KeyboardReturnType::Done);
    codeBox_->setInputMode(engine::ui::EditBox::InputMode::Url);
    codeBox_->setDelegate(this);
    // Live from the first frame on.
    codeBox_->setEnabled(false);
    auto place = page_->findChildByNameRecursive("sp_code_in");
    // Without its placeholder the box is not shown but still exists, so update() and the handlers
    // can use codeBox_ without a null check. ownCode_ is treated the same way in buildOwnCode().
    if (!place) {
        engine::logError(std::string(kPageLayout) + ": no node \"sp_code_in\"");
        return;
    }
    codeBox_->setAnchorPoint({0.5f, 0.5f});
    codeBox_->setPosition(place->getPosition());
    // Placed beside the placeholder under the same parent, so the copied position fits and the box
    // scrolls with the page.
    place->getParent()->addChild(codeBox_, place->getLocalZOrder() + 1);
}

void TakeOverScene::buildOwnCode() {
    ownCode_ = engine::Label::createWithTTF("", kFont, kCodeFontSize, {}, engine::TextHAlignment::Center);
    ownCode_->setTextColor(kBlack);
    auto place = page_->findChildByNameRecursive("sp_code_out");
    if (!place) {
        engine::logError(std::string(kPageLayout) + ": no node \"sp_code_out\"");
        return;
    }
    ownCode_->setPosition(place->getPosition());
    place->getParent()->addChild(ownCode_, place->getLocalZOrder() + 1);
}

void TakeOverScene::wireButtons() {
    // Looks in the frame first and then in the page, so a button may sit in either layout. A
    // missing one is logged and comes back null, and only that button stays without a listener.
    const auto find = [this](const char* name) {
        auto button = root_->findChildByNameRecursive<engine::ui::Widget>(name);
        if (!button) button = page_->findChildByNameRecursive<engine::ui::Widget>(name);
        if (!button) engine::logError(std::string(kLayout) + ": no button \"" + name + "\"");
        return button;
    };
    returnButton_ = find("bt_return");
    copyButton_ = find("bt_copy");
    takeOverButton_ = find("bt_takeover");
    using Type = engine::ui::Widget::TouchEventType;
    if (returnButton_)
        returnButton_->addTouchEventListener(
            [this](engine::ui::Widget*, Type type) { onReturnButton(type); });
    if (copyButton_) {
        // The two page buttons let touches through, so that a drag beginning on one of them can
        // still scroll the page.
        copyButton_->setSwallowTouches(false);
        copyButton_->addTouchEventListener([this](engine::ui::Widget*, Type type) { onCopyButton(type); });
    }
    if (takeOverButton_) {
        takeOverButton_->setSwallowTouches(false);
        takeOverButton_->addTouchEventListener(
            [this](engine::ui::Widget*, Type type) { onTakeOverButton(type); });
    }
}

// Page buttons that scrolled under the header cannot be pressed: a touch
// that begins outside the view stops here.
void TakeOverScene::buildGuard() {
    guard_ = engine::Node::create();
    guard_->setContentSize(scrollView_->getViewSize());
    guard_->setPosition(scrollView_->getPosition());
    addChild(guard_, kGuardDepth);
    guardListener_ = engine::EventListenerTouchOneByOne::create();
    guardListener_->setSwallowTouches(true);
    guardListener_->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        const engine::Vec2 at = guard_->convertToNodeSpace(touch->getLocation());
        const engine::Size& size = guard_->getContentSize();
        // True claims the touch and, with swallowing on, keeps it from whatever lies below. The
        // edges count as inside: in a view 1038 high a touch at y 1038 passes through and one at
        // 1039 is held.
        return !(at.x >= 0 && at.y >= 0 && at.x <= size.width && at.y <= size.height);
    };
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKeyReleased(key); };
}

// The listeners are made once in build() and registered here, so the members let onExit() remove
// exactly those objects.
void TakeOverScene::onEnter() {
    engine::Scene::onEnter();
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    dispatcher.addEventListenerWithSceneGraphPriority(guardListener_, guard_.get());
    dispatcher.addEventListenerWithSceneGraphPriority(keyListener_, this);
    scheduleUpdate();
}

void TakeOverScene::onExit() {
    life_.end();
    unscheduleUpdate();
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    dispatcher.removeEventListener(guardListener_);
    dispatcher.removeEventListener(keyListener_);
    engine::Scene::onExit();
}

void TakeOverScene::scrollViewDidScroll(engine::ui::ScrollView*) {
    // The scene becomes the scroll view's delegate before the bar is created, so a scroll reported
    // while building can find it null.
    if (scrollBar_) scrollBar_->refresh();
}

// ---- the state machine --------------------------------------------------------

void TakeOverScene::update(float dt) {
    AppUtil::update(dt);
    switch (state_) {
    case STATE_NEW:
        // The box was built disabled; the first update opens it together with the buttons, which
        // wait for STATE_IDLE.
        codeBox_->setEnabled(true);
        state_ = STATE_IDLE;
        break;
    case STATE_SEND: sendCode(); break;
    case STATE_TO_TITLE:
        // Moved on before the change is requested: update() can run again during the transition
        // and would otherwise request it each frame. The menu case does the same.
        state_ = STATE_LEFT;
        AppUtil::changeScene(GlobalData::PHASE_TITLE, AppUtil::SCENE_CHANGE_FADE_BLACK);
        break;
    case STATE_TO_MENU:
        state_ = STATE_LEFT;
        AppUtil::changeScene(GlobalData::PHASE_MENU, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT);
        break;
    default: break;
    }
}

void TakeOverScene::sendCode() {
    // Set before the request goes out, since onUseCode() ignores a reply in any other state. It
    // also keeps update() from sending the code again on the next frame.
    state_ = STATE_WAITING;
    inputBlock_->validate();
    // Kept in a member because onUseCode() stores this same value as the uid once the server has
    // accepted the code.
    sentUuid_ = platform::NativeBridge::getUUID();
    life_.send([this] {
        NetAPI::useCode(life_.bind([this](ReceiveData* data) { onUseCode(data); }), sentUuid_, enteredCode_);
    });
}

// ---- replies --------------------------------------------------------------------

// The code is a secret: it is shown, never logged.
void TakeOverScene::onGetCode(ReceiveData* data) {
    // Without data the label stays empty, as it was built, and onCopyButton() then does nothing.
    if (!data) return;
    const auto* body = data->getBody<ReceiveDataBodyGetCode>();
    // An error code of 0 without the expected body is handled as a refusal too, because there is
    // no code to read.
    if (data->errorCode != 0 || !body) {
        // Nothing to show or copy; taking over another device's account still works.
        engine::logError("take-over code refused with error " + std::to_string(data->errorCode));
        ownCode_->setString("");
        return;
    }
    ownCode_->setString(body->userCode.code);
}

void TakeOverScene::onUseCode(ReceiveData* data) {
    if (!data || state_ != STATE_WAITING) return;
    // Lifted before either dialog appears, so that its button can be pressed.
    inputBlock_->invalidate();
    const auto* body = data->getBody<ReceiveDataBodyUseCode>();
    if (data->errorCode != 0 || !body) {
        // Unknown, spent, this device's own, or too many tries: the user may try again.
        engine::logInfo("take-over code refused with error " + std::to_string(data->errorCode));
        state_ = STATE_ERROR;
        showDialog(TakeOverLayer::kKindError, "", &TakeOverScene::onRefusedClosed);
        return;
    }
    GlobalData& global = *GlobalData::getGlobalData();
    // Uid and agreement version go to both the local settings and the global state, so the two
    // agree when the title scene starts.
    LocalSettings settings;
    settings.setUid(sentUuid_);
    global.setUid(sentUuid_);
    settings.setAgreementVersion(body->agreementVersion);
    global.setAgreementVersion(body->agreementVersion);
    // Not an idle state, so the page's buttons and the back key stay dead. The only way on is
    // closing the dialog, which leads to the title.
    state_ = STATE_FINISHED;
    showDialog(TakeOverLayer::kKindFinished, "", &TakeOverScene::onFinishedClosed);
}

// ---- dialogs ----------------------------------------------------------------------

void TakeOverScene::showDialog(const std::string& kind, const std::string& text,
                               void (TakeOverScene::*onClosed)(int)) {
    // One dialog at a time: an earlier one still on the screen is taken down before the next is
    // added.
    if (dialog_) dialog_->removeFromParent();
    dialog_ = TakeOverLayer::create();
    addChild(dialog_, kDialogDepth);
    dialog_->disp(life_.bind([this, onClosed](int result) {
        // Dropped before the handler runs, so a handler that shows another dialog would not have
        // the new pointer cleared afterwards.
        dialog_.reset();
        (this->*onClosed)(result);
    }),
                  kind, text);
}

void TakeOverScene::onConfirmClosed(int result) {
    // Any result but kOk counts as a cancel; the box keeps its text, so the user can correct it
    // and press again.
    if (result != TakeOverLayer::kOk) {
        state_ = STATE_IDLE;
        return;
    }
    enteredCode_ = codeBox_->getText();
    codeBox_->endEditing();
    // Locked while the request is under way, so the text cannot change. onRefusedClosed() unlocks
    // it; after a success it stays locked until the scene is left.
    codeBox_->setEnabled(false);
    // The request itself starts from the next update(), not from within the dialog's callback.
    state_ = STATE_SEND;
}

// The rejected text never reached onConfirmClosed(), so the box is still enabled and only the
// state has to go back.
void TakeOverScene::onInputErrorClosed(int) {
    state_ = STATE_IDLE;
}

void TakeOverScene::onRefusedClosed(int) {
    codeBox_->setEnabled(true);
    state_ = STATE_IDLE;
}

void TakeOverScene::onFinishedClosed(int) {
    // The title waits until the user has closed the message; update() then makes the change.
    state_ = STATE_TO_TITLE;
}

// ---- buttons and keys ---------------------------------------------------------------

void TakeOverScene::onReturnButton(engine::ui::Widget::TouchEventType type) {
    if (!isEnded(type) || state_ != STATE_IDLE) return;
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    // Leaving idle at once means a second press, or the back key in the same frame, has no effect.
    state_ = STATE_TO_MENU;
}

// Copies only a code that is shown: before the reply (or after a refused
// one) there is nothing to copy and nothing to announce.
void TakeOverScene::onCopyButton(engine::ui::Widget::TouchEventType type) {
    if (!isEnded(type) || state_ != STATE_IDLE) return;
    // The label is the only place the code is kept, so what is copied is exactly what is shown.
    const std::string code = ownCode_->getString();
    if (code.empty()) return;
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    PlatformUtil::copyText(code);
    addChild(SimpleMessageLayer::create(kCopied, kMessageFontSize, kWhite, kMessageBox), kMessageDepth);
}

void TakeOverScene::onTakeOverButton(engine::ui::Widget::TouchEventType type) {
    if (!isEnded(type) || state_ != STATE_IDLE) return;
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    const std::string text = codeBox_->getText();
    // Blank or emoji text is turned down here with its own message and no request. Other text goes
    // to the confirmation, which shows it before anything is sent.
    if (CommonUtil::isBlankOnly(text)) {
        // Each branch leaves idle before its dialog opens, so the buttons underneath do not react
        // until the dialog's handler restores the state.
        state_ = STATE_ERROR;
        showDialog(TakeOverLayer::kKindBlank, "", &TakeOverScene::onInputErrorClosed);
    } else if (CommonUtil::isEmoji(text)) {
        state_ = STATE_ERROR;
        showDialog(TakeOverLayer::kKindError, "", &TakeOverScene::onInputErrorClosed);
    } else {
        state_ = STATE_CONFIRM;
        showDialog(TakeOverLayer::kKindConfirm, text, &TakeOverScene::onConfirmClosed);
    }
}

void TakeOverScene::onKeyReleased(engine::KeyCode key) {
    // While a dialog is open the state is not idle, so the key is left to the dialog and does not
    // also leave the scene.
    if (key != engine::KeyCode::Back || state_ != STATE_IDLE) return;
    state_ = STATE_TO_MENU;
}
