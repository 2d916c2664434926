/*
 * Blocks touches by claiming them: the listener answers true for a touch beginning outside the
 * view and swallows it, and answers false inside so that the rows receive it. build must come
 * before listen, which otherwise does nothing.
 */
#include "src/scenes/ScrollGuard.h"

#include "engine/core/Director.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Node.h"
#include "engine/core/Touch.h"
#include "engine/ui/ScrollView.h"

void ScrollGuard::build(engine::Node& parent, const engine::ui::ScrollView& view, int depth) {
    node_ = engine::Node::create();
    node_->setContentSize(view.getViewSize());
    node_->setPosition(view.getPosition());
    parent.addChild(node_, depth);
    listener_ = engine::EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(true);
    listener_->onTouchBegan = [node = node_.get()](engine::Touch* touch, engine::Event*) {
        const engine::Vec2 at = node->convertToNodeSpace(touch->getLocation());
        const engine::Size& size = node->getContentSize();
        // The edges count as inside: with a view 800 high, y 800 passes through and 801 is taken.
        return !(at.x >= 0 && at.y >= 0 && at.x <= size.width && at.y <= size.height);
    };
}

void ScrollGuard::listen() {
    // listening_ keeps repeated calls from registering the listener twice.
    if (!listener_ || listening_) {
        return;
    }
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_,
                                                                                             node_.get());
    listening_ = true;
}

void ScrollGuard::stopListening() {
    if (!listening_) {
        return;
    }
    engine::Director::instance().getEventDispatcher().removeEventListener(listener_);
    listening_ = false;
}
