/*
 * Moves an inner container behind a fixed view by finger, from code, and by itself after release.
 * These moves go through moveContainer(), which reports a changed offset by onScrolled(). The
 * touch handlers keep the drag state, release() chooses between springing back and slowing down,
 * and update() carries that motion out frame by frame. The per-frame update is started by
 * ensureUpdating() and stops itself once dragging, animating and decelerating are all off.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine::ui {

namespace {
constexpr float kAnimationTime = 0.15f;
// Per frame, a released drag keeps this share of its speed.
constexpr float kDeceleration = 0.9f;
// In units per frame, since velocity_ is added to the offset once a frame.
constexpr float kStopSpeed = 0.5f;
// Past an edge the content follows the finger by this share.
constexpr float kOverPull = 0.5f;
} // namespace

std::shared_ptr<ScrollView> ScrollView::create() {
    return std::make_shared<ScrollView>();
}

std::shared_ptr<ScrollView> ScrollView::create(Size viewSize, std::shared_ptr<Node> container) {
    auto view = create();
    view->setViewSize(viewSize);
    if (container) {
        view->setContainer(std::move(container));
    } else {
        view->setInnerContainerSize(viewSize);
    }
    return view;
}

ScrollView::ScrollView() : container_(Node::create()) {
    setAnchorPoint({0, 0});
    setTouchEnabled(true);
    // An outer scrolling view (or what lies below) still hears the touch.
    setSwallowTouches(false);
    container_->setAnchorPoint({0, 0});
    addChild(container_);
}

void ScrollView::setContentSize(const Size& size) {
    Widget::setContentSize(size);
}

// The new container's place is set directly, so neither the delegate nor the callback hears of the
// change. Null or the present container changes nothing.
void ScrollView::setContainer(std::shared_ptr<Node> container) {
    if (!container || container == container_) return;
    removeChild(container_);
    container_ = std::move(container);
    container_->setAnchorPoint({0, 0});
    container_->setPosition(0, 0);
    addChild(container_);
}

void ScrollView::setInnerContainerSize(Size size) {
    Size old = container_->getContentSize();
    container_->setContentSize(size);
    // Growing or shrinking content keeps its top edge where it was, so a
    // view showing the top of its text still does after more lines came.
    if (old.height > 0 && old.height != size.height) {
        // The top edge is offset.y plus height: growing from 300 to 400 at offset -100 gives -200,
        // and the top stays at 200.
        Vec2 offset{getContentOffset().x, getContentOffset().y - (size.height - old.height)};
        moveContainer(bounceable_ ? offset : clamped(offset));
    }
}

Size ScrollView::getInnerContainerSize() const {
    return container_->getContentSize();
}

Vec2 ScrollView::getContentOffset() const {
    return container_->getPosition();
}

// In a view 200 high, content of 500 gives y = -300; content of 120 gives +80, which brings its
// top to 200.
Vec2 ScrollView::minContainerOffset() const {
    Size view = getViewSize(), inner = getInnerContainerSize();
    // Narrow content sits at the left (offset 0), short content at the top.
    return {std::min(0.0f, view.width - inner.width), view.height - inner.height};
}

// Each axis is limited by itself. For short content both y limits are the same positive number, so
// it has a single resting place; taller content may range from lo.y up to 0.
Vec2 ScrollView::clamped(Vec2 offset) const {
    Vec2 lo = minContainerOffset();
    Vec2 hi{0, std::max(0.0f, lo.y)};
    return {std::clamp(offset.x, lo.x, 0.0f), std::clamp(offset.y, std::min(lo.y, hi.y), hi.y)};
}

void ScrollView::moveContainer(Vec2 offset) {
    if (offset == container_->getPosition()) return;
    container_->setPosition(offset);
    onScrolled();
}

void ScrollView::onScrolled() {
    // A listener may drop the last outside owner of this view; this pointer keeps it alive until
    // the calls return.
    auto keep = sharedFromThis();
    if (delegate_) delegate_->scrollViewDidScroll(this);
    if (scrollCallback_) {
        // Called through a copy, so a callback that sets another one does not destroy the function
        // still running.
        auto callback = scrollCallback_;
        callback(this);
    }
}

// With bouncing on, the offset is taken as given, even outside the limits. Either form ends a
// slowdown; a jump also ends a running animation, while an animated move starts over from the
// present offset.
void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (!bounceable_) offset = clamped(offset);
    decelerating_ = false;
    if (animated) {
        startAnimation(offset);
    } else {
        animating_ = false;
        moveContainer(offset);
    }
}

void ScrollView::scrollToTop(bool animated) {
    setContentOffset({getContentOffset().x, minContainerOffset().y}, animated);
}

void ScrollView::scrollToBottom(bool animated) {
    setContentOffset({getContentOffset().x, std::max(0.0f, minContainerOffset().y)}, animated);
}

void ScrollView::startAnimation(Vec2 target) {
    animationFrom_ = getContentOffset();
    animationTo_ = target;
    animationElapsed_ = 0;
    animating_ = true;
    ensureUpdating();
}

void ScrollView::ensureUpdating() {
    if (updating_) return;
    updating_ = true;
    scheduleUpdate();
}

// Goes through the whole subtree, so widgets below plain nodes are reached too. A nested scroll
// view following this touch lets go of it in its interruptPress().
void ScrollView::interruptDescendants(Node& node, int touchId) {
    for (const auto& child : node.getChildren()) {
        if (auto* w = dynamic_cast<Widget*>(child.get())) w->interruptPress(touchId);
        interruptDescendants(*child, touchId);
    }
}

void ScrollView::interruptPress(int touchId) {
    Widget::interruptPress(touchId);
    if (touchId_ != touchId) return;
    // An outer scrolling view took the touch: stop following it.
    touchId_ = -1;
    if (dragging_) {
        dragging_ = false;
        release();
    }
}

// Follows one finger at a time: while touchId_ holds an id, other touches are refused. An accepted
// touch stops content that is moving by itself.
bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    if (direction_ == Direction::None || touchId_ >= 0) return false;
    if (!Widget::onTouchBegan(touch, event)) return false;
    touchId_ = touch->getId();
    touchStart_ = touch->getLocation();
    dragging_ = false;
    decelerating_ = false;
    animating_ = false;
    frameDelta_ = lastFrameDelta_ = {};
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Widget::onTouchMoved(touch, event);
    if (touch->getId() != touchId_) return;
    Vec2 moved = touch->getLocation() - touchStart_;
    bool horizontal = direction_ == Direction::Horizontal || direction_ == Direction::Both;
    bool vertical = direction_ == Direction::Vertical || direction_ == Direction::Both;
    if (!dragging_) {
        // With both directions on, the distances add up: 5 across and 4 up make 9 and pass the
        // threshold of 8.
        float along = (horizontal ? std::abs(moved.x) : 0) + (vertical ? std::abs(moved.y) : 0);
        if (along < kDragThreshold) return;
        // A view that scrolls one way leaves mostly crosswise moves to
        // others (a page view inside a vertical list).
        if (direction_ == Direction::Vertical && std::abs(moved.y) < std::abs(moved.x)) return;
        if (direction_ == Direction::Horizontal && std::abs(moved.x) < std::abs(moved.y)) return;
        dragging_ = true;
        ensureUpdating();
        // From here the touch belongs to the drag, so presses on widgets inside the view are
        // called off.
        interruptDescendants(*this, touchId_);
    }
    Vec2 delta = touch->getDelta();
    if (!horizontal) delta.x = 0;
    if (!vertical) delta.y = 0;
    Vec2 offset = getContentOffset();
    Vec2 inside = clamped(offset);
    // Pulling further past an edge moves the content only part of the way.
    if (bounceable_) {
        // The clamped offset differs only on an axis that is past its edge; there a finger step of
        // 10 moves the content by 5.
        if (offset.x != inside.x) delta.x *= kOverPull;
        if (offset.y != inside.y) delta.y *= kOverPull;
    }
    Vec2 next = offset + delta;
    if (!bounceable_) next = clamped(next);
    // Several moves can arrive within one frame. Their sum is the speed per frame that
    // onTouchEnded() picks up.
    frameDelta_ += delta;
    moveContainer(next);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    Widget::onTouchEnded(touch, event);
    if (touch->getId() != touchId_) return;
    touchId_ = -1;
    if (dragging_) {
        dragging_ = false;
        // If update() has just emptied the running sum, the previous frame's sum stands in. A
        // finger that rested for a whole frame leaves both at zero, so the content does not glide
        // on.
        velocity_ = frameDelta_ == Vec2{} ? lastFrameDelta_ : frameDelta_;
        release();
    }
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Widget::onTouchCancelled(touch, event);
    if (touch->getId() != touchId_) return;
    touchId_ = -1;
    dragging_ = false;
    // Without speed, release() can only spring back; this also resumes a spring back that the
    // touch had stopped.
    velocity_ = {};
    release();
}

// Being past an edge wins over speed: the content then springs back and the speed is dropped.
// Inside the limits it glides on only at kStopSpeed or faster.
void ScrollView::release() {
    Vec2 offset = getContentOffset();
    if (clamped(offset) != offset) {
        velocity_ = {};
        startAnimation(clamped(offset));
        return;
    }
    decelerating_ = velocity_.length() >= kStopSpeed;
    if (decelerating_) ensureUpdating();
}

void ScrollView::update(float dt) {
    if (dragging_) {
        lastFrameDelta_ = frameDelta_;
        frameDelta_ = {};
        return;
    }
    if (animating_) {
        animationElapsed_ += dt;
        float t = std::min(1.0f, animationElapsed_ / kAnimationTime);
        // Added-up frame times can fall just short of the full time; the small tolerance ends the
        // animation on that frame.
        if (animationElapsed_ + 1e-5f >= kAnimationTime) t = 1;
        // Fast at first, slow at the end: at half the time, 1 - 0.5 * 0.5 = 0.75 of the way is
        // done.
        float eased = 1 - (1 - t) * (1 - t);
        moveContainer(animationFrom_ + (animationTo_ - animationFrom_) * eased);
        if (t >= 1) animating_ = false;
    } else if (decelerating_) {
        // The slowdown counts frames and does not use dt: a speed of 10 moves the content by 10,
        // then 9, then 8.1.
        Vec2 next = getContentOffset() + velocity_;
        velocity_ = velocity_ * kDeceleration;
        Vec2 inside = clamped(next);
        if (inside != next) {
            decelerating_ = false;
            if (bounceable_) {
                // The step past the edge is shown first, so the spring back starts from out there.
                moveContainer(next);
                startAnimation(inside);
            } else {
                moveContainer(inside);
            }
        } else {
            moveContainer(next);
            if (velocity_.length() < kStopSpeed) decelerating_ = false;
        }
    }
    // Checked after the step, because the slowdown branch may just have started an animation that
    // still needs updates.
    if (!dragging_ && !animating_ && !decelerating_) {
        updating_ = false;
        unscheduleUpdate();
    }
}

void ScrollView::cleanup() {
    Widget::cleanup();
    // Clean-up dropped the per-frame update; motion starts it again when needed.
    updating_ = dragging_ = animating_ = decelerating_ = false;
    touchId_ = -1;
}

void ScrollView::visit(Renderer& renderer, const VisitState& parentState) {
    if (!isVisible()) return;
    VisitState own = ownState(parentState);
    if (!clipping_) {
        visitChildrenAndSelf(renderer, own);
        return;
    }
    const Size& size = getContentSize();
    renderer.pushClip(own.toTarget.apply({0, 0}), own.toTarget.apply({size.width, size.height}));
    visitChildrenAndSelf(renderer, own);
    renderer.popClip();
}

} // namespace engine::ui
