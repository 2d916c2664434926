/*
 * Lets the user wipe the downloaded content and leads on to the next scene. A press on the clear
 * button opens a confirmation box, its first button opens the finish dialog that does the
 * deletion, and the closing of that dialog changes to the loading phase. state_ guards each step:
 * input counts in STATE_IDLE only, and the confirmation's answer in STATE_DIALOG only. The
 * callbacks of the box and the dialog are bound through life_, which ends in onExit() and in the
 * destructor.
 */
#include "src/scenes/CacheClearScene.h"

#include "src/scenes/SceneNodes.h"

#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "src/data/GlobalData.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/CacheClearFinishLayer.h"
#include "src/story/AudioHelper.h"

namespace {
constexpr int kButtonSound = 1;
constexpr engine::Color4B kBackground{255, 233, 233, 255};

using scene_nodes::isEnded;
} // namespace

// Use this instead of the constructor: build() makes the layout and the key listener, and
// onEnter() registers that listener.
std::shared_ptr<CacheClearScene> CacheClearScene::create() {
    auto scene = std::make_shared<CacheClearScene>();
    scene->build();
    return scene;
}

CacheClearScene::CacheClearScene() {
    setName("CacheClearScene");
}

CacheClearScene::~CacheClearScene() {
    life_.end();
}

void CacheClearScene::build() {
    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    auto background = engine::ColorLayer::create(kBackground, visible.width, visible.height);
    background->setPosition(origin);
    addChild(background, -1);

    root_ = engine::LayoutLoader::createNode(kLayout);
    if (!root_) root_ = engine::Node::create(); // the loader logged why; the back key still leaves
    // Only y is shifted: with a visible origin y of 40, a layout placed at 0 ends up at -40. The
    // background above is set to the full origin instead.
    root_->setPosition(root_->getPositionX(), root_->getPositionY() - origin.y);
    addChild(root_, kLayoutDepth);

    using Type = engine::ui::Widget::TouchEventType;
    returnButton_ = root_->findChildByNameRecursive<engine::ui::Widget>("bt_return");
    clearButton_ = root_->findChildByNameRecursive<engine::ui::Widget>("bt_cacheclear");
    if (returnButton_) {
        returnButton_->addTouchEventListener(
            [this](engine::ui::Widget*, Type type) { onReturnButton(type); });
    } else {
        engine::logError(std::string(kLayout) + ": no button \"bt_return\"");
    }
    if (clearButton_) {
        clearButton_->addTouchEventListener([this](engine::ui::Widget*, Type type) { onClearButton(type); });
    } else {
        engine::logError(std::string(kLayout) + ": no button \"bt_cacheclear\"");
    }
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKeyReleased(key); };
}

void CacheClearScene::onEnter() {
    engine::Scene::onEnter();
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(keyListener_,
                                                                                             this);
    scheduleUpdate();
}

void CacheClearScene::onExit() {
    life_.end();
    unscheduleUpdate();
    engine::Director::instance().getEventDispatcher().removeEventListener(keyListener_);
    engine::Scene::onExit();
}

// AppUtil::update() comes before the state check, so sound fades go on in every state, also under
// a dialog.
void CacheClearScene::update(float dt) {
    AppUtil::update(dt);
    switch (state_) {
    case STATE_STARTING:
        // Counts updates, not time: from 30, the 30th update reaches 0 and opens the scene for
        // input.
        if (--countdown_ <= 0) state_ = STATE_IDLE;
        break;
    default: break;
    }
}

// Repeated calls return the same waiting dialog, so a target set on it beforehand is the one used.
// onConfirmClosed() takes it and clears pending_, after which the next call makes a new one.
std::shared_ptr<CacheClearFinishLayer> CacheClearScene::makeFinishDialog() {
    if (!pending_) pending_ = CacheClearFinishLayer::create();
    return pending_;
}

// The confirmation is up from the press until its answer: a second press
// finds the scene busy and does nothing.
void CacheClearScene::onClearButton(engine::ui::Widget::TouchEventType type) {
    if (!isEnded(type) || state_ != STATE_IDLE) return;
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    // Set before the box is requested, because onConfirmClosed() drops an answer that arrives in
    // another state.
    state_ = STATE_DIALOG;
    PlatformUtil::messageBox(life_.bind([this](int result) { onConfirmClosed(result); }), kConfirmTitle,
                             kConfirmMessage, PlatformUtil::kButtonFirst | PlatformUtil::kButtonSecond);
}

void CacheClearScene::onConfirmClosed(int result) {
    if (state_ != STATE_DIALOG) return;
    // Any answer but the first button counts as a refusal and makes the scene idle again, with
    // nothing deleted.
    if (result != PlatformUtil::kButtonFirst) {
        state_ = STATE_IDLE;
        return;
    }
    dialog_ = makeFinishDialog();
    pending_.reset();
    // The dialog has to have its parent before disp() starts it.
    addChild(dialog_, kDialogDepth);
    dialog_->disp(life_.bind([this](int closed) { onFinishClosed(closed); }));
}

// The dialog's button and the back key both give kOk, even after a failed deletion, so the loading
// phase follows in either case. To tell them apart, deletionFailed() would have to be read before
// dialog_ is reset.
void CacheClearScene::onFinishClosed(int result) {
    dialog_.reset();
    if (result != CacheClearFinishLayer::kOk) {
        state_ = STATE_IDLE;
        return;
    }
    state_ = STATE_LEFT;
    AudioHelper::getInstance()->stopBGM();
    AppUtil::changeScene(GlobalData::PHASE_LOADING, AppUtil::SCENE_CHANGE_FADE_BLACK);
}

void CacheClearScene::leaveToMenu() {
    // Leaving STATE_IDLE first makes further presses during the slide do nothing. Unlike the way
    // to the loading phase, this one leaves the music playing.
    state_ = STATE_LEFT;
    AppUtil::changeScene(GlobalData::PHASE_MENU, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT);
}

void CacheClearScene::onReturnButton(engine::ui::Widget::TouchEventType type) {
    if (!isEnded(type) || state_ != STATE_IDLE) return;
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    leaveToMenu();
}

void CacheClearScene::onKeyReleased(engine::KeyCode key) {
    if (key != engine::KeyCode::Back || state_ != STATE_IDLE) return;
    leaveToMenu();
}
