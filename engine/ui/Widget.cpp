/*
 * Turns the touches of one listener into press reports. The listener is registered only while the
 * widget is touch-enabled and has entered a running scene. A touch that begins inside stores its
 * id in touchId_, and moves, ends and cancels with another id are ignored. The end of the touch
 * becomes Ended or Canceled, depending on where it lifts and on whether interruptPress was called
 * for it in between.
 */
#include "engine/ui/Widget.h"

#include "engine/core/Director.h"
#include "engine/render/ClippingRectangleNode.h"

namespace engine::ui {

Widget::Widget() : listener_(EventListenerTouchOneByOne::create()) {
    setAnchorPoint({0.5f, 0.5f});
    listener_->setSwallowTouches(true);
    // The callbacks hold a bare `this`, so the destructor has to take a registered listener out of
    // the dispatcher before the widget's memory goes.
    listener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    listener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
}

Widget::~Widget() {
    if (listener_->isRegistered() && Director::isAlive())
        Director::instance().getEventDispatcher().removeEventListener(listener_);
}

void Widget::registerListener() {
    if (!listener_->isRegistered())
        Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_, this);
}

void Widget::unregisterListener() {
    if (listener_->isRegistered()) Director::instance().getEventDispatcher().removeEventListener(listener_);
}

void Widget::onEnter() {
    Node::onEnter();
    // Clean-up at an earlier removal dropped the listener; a widget that is
    // added again listens again.
    if (touchEnabled_) registerListener();
}

void Widget::setTouchEnabled(bool enabled) {
    if (touchEnabled_ == enabled) return;
    touchEnabled_ = enabled;
    if (enabled) {
        // Outside a running scene only the flag is kept; onEnter registers the listener later.
        if (isRunning()) registerListener();
    } else {
        unregisterListener();
        // Forgetting the id drops the rest of a touch in progress: its later events no longer
        // match, and no Ended or Canceled is reported for it.
        touchId_ = -1;
        if (highlighted_) setHighlighted(false);
    }
}

void Widget::setEnabled(bool enabled) {
    // Read only when a touch begins, so a press already under way still runs to its normal end.
    enabled_ = enabled;
}

void Widget::setBright(bool bright) {
    if (bright_ == bright) return;
    bright_ = bright;
    onPressStateChanged();
}

void Widget::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    onPressStateChanged();
}

void Widget::setSwallowTouches(bool swallow) {
    listener_->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const {
    return listener_->isSwallowTouches();
}

bool isInsideClippingAncestors(const Node& node, Vec2 worldPoint) {
    for (Node* p = node.getParent(); p; p = p->getParent()) {
        if (auto* w = dynamic_cast<Widget*>(p); w && w->clipsChildren()) {
            // The point is converted into each ancestor's own space, so the box test also holds
            // for moved or scaled ancestors.
            Vec2 local = w->convertToNodeSpace(worldPoint);
            const Size& s = w->getContentSize();
            if (!Rect(0, 0, s.width, s.height).containsPoint(local)) return false;
        } else if (auto* c = dynamic_cast<ClippingRectangleNode*>(p); c && c->isClippingEnabled()) {
            if (!c->getClippingRegion().containsPoint(c->convertToNodeSpace(worldPoint))) return false;
        }
    }
    return true;
}

bool Widget::hitTest(Vec2 worldPoint) const {
    // A widget scaled to nothing (a dialog about to grow) covers no point.
    Transform toWorld = nodeToWorldTransform();
    // A zero scale has no inverse, so the point could not be mapped back into the widget.
    if (toWorld.sx == 0 || toWorld.sy == 0) return false;
    Vec2 local = convertToNodeSpace(worldPoint);
    const Size& s = getContentSize();
    if (!Rect(0, 0, s.width, s.height).containsPoint(local)) return false;
    return isInsideClippingAncestors(*this, worldPoint);
}

void Widget::interruptPress(int touchId) {
    // touchId_ stays set on purpose: the widget still follows the touch to its end, where
    // interrupted_ turns the result into Canceled. A second call for the same touch does nothing.
    if (touchId_ != touchId || interrupted_) return;
    interrupted_ = true;
    setHighlighted(false);
}

void Widget::report(TouchEventType type) {
    // A callback may drop the last other reference to this widget, so it is kept alive until both
    // have run. Each callback is copied first because it may replace itself while running.
    auto keep = sharedFromThis();
    if (touchCallback_) {
        auto callback = touchCallback_;
        callback(this, type);
    }
    if (type == TouchEventType::Ended && clickCallback_) {
        auto callback = clickCallback_;
        callback(this);
    }
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    if (!touchEnabled_ || !enabled_ || !isVisibleInTree()) return false;
    if (!hitTest(touch->getLocation())) return false;
    touchId_ = touch->getId();
    interrupted_ = false;
    beganPosition_ = movePosition_ = touch->getLocation();
    setHighlighted(true);
    report(TouchEventType::Began);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    if (touchId_ != touch->getId()) return;
    movePosition_ = touch->getLocation();
    // Sliding off the widget removes the highlight and sliding back restores it, unless the press
    // was interrupted.
    if (!interrupted_) setHighlighted(hitTest(movePosition_));
    report(TouchEventType::Moved);
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    if (touchId_ != touch->getId()) return;
    endPosition_ = touch->getLocation();
    bool counts = !interrupted_ && hitTest(endPosition_);
    // The press state is cleared before the report, so a callback already sees isPressed() as
    // false.
    touchId_ = -1;
    setHighlighted(false);
    report(counts ? TouchEventType::Ended : TouchEventType::Canceled);
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    if (touchId_ != touch->getId()) return;
    endPosition_ = touch->getLocation();
    touchId_ = -1;
    setHighlighted(false);
    report(TouchEventType::Canceled);
}

} // namespace engine::ui
