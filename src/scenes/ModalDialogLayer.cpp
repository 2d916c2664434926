#include "src/scenes/ModalDialogLayer.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"

namespace {
engine::Vec2 visibleCentre() {
    const engine::Size visible = engine::Director::instance().getVisibleSize();
    return {visible.width / 2, visible.height / 2};
}
} // namespace

ModalDialogLayer::~ModalDialogLayer() {
    removeListeners();
}

void ModalDialogLayer::growIn(engine::Node& layout) {
    layout.stopAllActions();
    layout.setScale(0);
    layout.setPosition(visibleCentre());
    layout.runAction(engine::Spawn::create(engine::ScaleTo::create(kScaleSeconds, 1.0f),
                                           engine::MoveTo::create(kScaleSeconds, engine::Vec2())));
}

void ModalDialogLayer::shrinkOut(engine::Node& layout) {
    layout.stopAllActions();
    layout.runAction(engine::Spawn::create(engine::ScaleTo::create(kScaleSeconds, 0.0f),
                                           engine::MoveTo::create(kScaleSeconds, visibleCentre())));
}

void ModalDialogLayer::installListeners() {
    removeListeners();
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    touchListener_ = engine::EventListenerTouchOneByOne::create();
    touchListener_->setSwallowTouches(true);
    touchListener_->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    dispatcher.addEventListenerWithSceneGraphPriority(touchListener_, this);
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
        if (key == engine::KeyCode::Back) onBackKey();
    };
    dispatcher.addEventListenerWithSceneGraphPriority(keyListener_, this);
}

void ModalDialogLayer::removeListeners() {
    if (engine::Director::isAlive()) {
        auto& dispatcher = engine::Director::instance().getEventDispatcher();
        if (touchListener_) dispatcher.removeEventListener(touchListener_);
        if (keyListener_) dispatcher.removeEventListener(keyListener_);
    }
    touchListener_.reset();
    keyListener_.reset();
}

void ModalDialogLayer::finish(std::function<void(int)>& callback, int result) {
    unscheduleUpdate();
    removeListeners();
    // The callback may drop the opener's reference; stay alive until out of the tree.
    const auto self = sharedFromThis();
    const auto report = std::move(callback);
    callback = nullptr;
    if (report) report(result);
    removeFromParent();
}

void ModalDialogLayer::onExit() {
    removeListeners();
    engine::Layer::onExit();
}
