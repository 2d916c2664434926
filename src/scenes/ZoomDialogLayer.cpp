#include "src/scenes/ZoomDialogLayer.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/render/ColorLayer.h"
#include "src/story/StageProgress.h"

namespace {
constexpr engine::Color4B kDimColor{0, 0, 0, 192};
}

ZoomDialogLayer::~ZoomDialogLayer() {
    removeListeners();
}

void ZoomDialogLayer::open(std::shared_ptr<engine::Node> root) {
    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    dim_ = engine::ColorLayer::create(kDimColor, visible.width, visible.height);
    dim_->setPosition(director.getVisibleOrigin());
    addChild(dim_, -1);
    root_ = root ? std::move(root) : engine::Node::create();
    addChild(root_, 0);
    runScale(true);
    installListeners();
    state_ = STATE_OPENING;
    progress_ = 0;
    step_ = stage_progress::stepForFrames(kOpenFrames);
    scheduleUpdate();
}

bool ZoomDialogLayer::close(int result) {
    if (result == 0 || state_ != STATE_IDLE) {
        return false;
    }
    state_ = STATE_CLOSING;
    result_ = result;
    progress_ = 0;
    step_ = stage_progress::stepForFrames(kCloseFrames);
    runScale(false);
    return true;
}

void ZoomDialogLayer::runScale(bool opening) {
    const engine::Size visible = engine::Director::instance().getVisibleSize();
    const engine::Vec2 centre(visible.width / 2, visible.height / 2);
    root_->stopAllActions();
    if (opening) {
        root_->setScale(0);
        root_->setPosition(centre);
        root_->runAction(engine::Spawn::create(engine::ScaleTo::create(kScaleSeconds, 1.0f),
                                               engine::MoveTo::create(kScaleSeconds, engine::Vec2())));
    } else {
        root_->setScale(1);
        root_->runAction(engine::Spawn::create(engine::ScaleTo::create(kScaleSeconds, 0.0f),
                                               engine::MoveTo::create(kScaleSeconds, centre)));
    }
}

void ZoomDialogLayer::installListeners() {
    removeListeners();
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    touchListener_ = engine::EventListenerTouchOneByOne::create();
    touchListener_->setSwallowTouches(true);
    touchListener_->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    dispatcher.addEventListenerWithSceneGraphPriority(touchListener_, this);
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
        if (key == engine::KeyCode::Back && state_ == STATE_IDLE) {
            onBackKey();
        }
    };
    dispatcher.addEventListenerWithSceneGraphPriority(keyListener_, this);
}

void ZoomDialogLayer::removeListeners() {
    if (engine::Director::isAlive()) {
        auto& dispatcher = engine::Director::instance().getEventDispatcher();
        if (touchListener_) dispatcher.removeEventListener(touchListener_);
        if (keyListener_) dispatcher.removeEventListener(keyListener_);
    }
    touchListener_.reset();
    keyListener_.reset();
}

void ZoomDialogLayer::update(float) {
    switch (state_) {
    case STATE_OPENING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) {
            state_ = STATE_IDLE;
        }
        break;
    case STATE_CLOSING:
        if (!stage_progress::reachedOne(progress_)) {
            progress_ += step_;
        }
        if (stage_progress::reachedOne(progress_) && !holdsClosed()) {
            finishClosing();
        }
        break;
    default: break;
    }
}

void ZoomDialogLayer::finishClosing() {
    state_ = STATE_CLOSED;
    unscheduleUpdate();
    removeListeners();
    // The report may drop the opener's reference; stay alive until out of the tree.
    const auto self = sharedFromThis();
    onClosed(result_);
    removeFromParent();
}

void ZoomDialogLayer::onExit() {
    removeListeners();
    engine::Layer::onExit();
}
