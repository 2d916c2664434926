/*
 * Blocks input with a touch listener that claims every touch it is offered, over a
 * half-transparent black layer and an optional icon. Two conditions are kept apart: the listener
 * is registered between onEnter() and onExit(), and enabled or disabled by validate() and
 * invalidate(). Touches are blocked only while both hold.
 */
#include "src/ui/InputBlockLayer.h"

#include "engine/core/Director.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"

namespace {
const engine::Color4B kDimColor(0, 0, 0, 128);
} // namespace

std::shared_ptr<InputBlockLayer> InputBlockLayer::create(bool withIcon) {
    auto layer = std::make_shared<InputBlockLayer>();
    if (!layer->init(withIcon)) return nullptr;
    return layer;
}

InputBlockLayer::InputBlockLayer() = default;

InputBlockLayer::~InputBlockLayer() {
    // Covers a layer destroyed while still registered; the null test covers one that never went
    // through init().
    if (listener_ && listener_->isRegistered())
        engine::Director::instance().getEventDispatcher().removeEventListener(listener_);
}

bool InputBlockLayer::init(bool withIcon) {
    dim_ = engine::ColorLayer::create(kDimColor);
    addChild(dim_);

    if (withIcon) {
        engine::LoadedLayout loaded = engine::LayoutLoader::load(kLoadIconFile);
        if (loaded) {
            icon_ = loaded.root;
            iconTimeline_ = loaded.timeline;
            addChild(icon_);
            iconTimeline_->play(0, true);
        } else {
            engine::logError("input block: no loading icon: " + loaded.error.toString());
        }
    }

    listener_ = engine::EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    // Returning true claims the touch, and with swallowing on it goes no further to listeners of
    // lower precedence.
    listener_->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    return true;
}

void InputBlockLayer::onEnter() {
    engine::Layer::onEnter();
    if (!listener_->isRegistered())
        engine::Director::instance().getEventDispatcher().addEventListenerWithFixedPriority(listener_,
                                                                                            kTouchPriority);
}

void InputBlockLayer::onExit() {
    // The listener was added by priority, without a node, so leaving the scene has to take it off
    // explicitly.
    if (listener_->isRegistered())
        engine::Director::instance().getEventDispatcher().removeEventListener(listener_);
    engine::Layer::onExit();
}

void InputBlockLayer::validate() {
    listener_->setEnabled(true);
    dim_->setVisible(true);
    if (icon_) icon_->setVisible(true);
}

void InputBlockLayer::invalidate() {
    listener_->setEnabled(false);
    dim_->setVisible(false);
    if (icon_) icon_->setVisible(false);
}

bool InputBlockLayer::isBlocking() const {
    // Tells the switch only: it is also true for a layer that is switched on but not in a running
    // scene.
    return listener_->isEnabled();
}
