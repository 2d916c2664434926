#pragma once

#include <functional>
#include <memory>

#include "engine/ui/ScrollViewDelegate.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A view of `viewSize` (its content size) onto a larger inner container
// that the finger drags. The content offset is the container's position in
// the view: (0, 0) puts the container's bottom-left corner on the view's, so
// a vertical view shows the top of its content at offset
// (0, -(content height - view height)). Offsets stay between
// minContainerOffset() and maxContainerOffset() (0, 0) unless bouncing lets
// the finger pull past an edge; the content springs back when released.
// Content shorter than the view sits at its top, narrower content at its
// left. The view draws its content only inside its own box. Zoom is fixed
// at 1. It does not swallow touches by default, so that scrolling views
// can nest (each takes the drags along its own direction).
class ScrollView : public Widget {
public:
    enum class Direction { None, Horizontal, Vertical, Both };

    static std::shared_ptr<ScrollView> create();
    // Without a container an empty one of the view's size is made.
    static std::shared_ptr<ScrollView> create(Size viewSize, std::shared_ptr<Node> container = nullptr);

    ScrollView();

    void setViewSize(Size size) { setContentSize(size); }
    Size getViewSize() const { return getContentSize(); }
    void setContentSize(const Size& size) override;

    Node* getContainer() const { return container_.get(); }
    // Replaces the container (the old one is removed with clean-up).
    void setContainer(std::shared_ptr<Node> container);
    // The container's content size. A change keeps the content's top edge
    // where it was (the offset moves by the change in height), within the
    // limits unless bouncing.
    void setInnerContainerSize(Size size);
    Size getInnerContainerSize() const;

    Vec2 getContentOffset() const;
    // Animated moves take 0.15 s; an animated or dragged offset reports
    // every step to the delegate. Without bouncing the offset is kept
    // within the limits.
    void setContentOffset(Vec2 offset, bool animated = false);
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const { return {0, 0}; }
    void scrollToTop(bool animated = false);
    void scrollToBottom(bool animated = false);

    void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    void setBounceable(bool bounce) { bounceable_ = bounce; }
    bool isBounceable() const { return bounceable_; }
    // Zoom stays at 1: these accept the calls the screens make and change nothing.
    void setZoomScale(float scale) { (void)scale; }
    void setMinScale(float scale) { (void)scale; }
    void setMaxScale(float scale) { (void)scale; }
    float getZoomScale() const { return 1; }

    // Not owned; set it back to null before the delegate goes away.
    void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
    ScrollViewDelegate* getDelegate() const { return delegate_; }
    // Called after the delegate on every scroll.
    void setScrollCallback(std::function<void(ScrollView*)> callback) {
        scrollCallback_ = std::move(callback);
    }

    bool isDragging() const { return dragging_; }
    // True while the content moves by itself (springing back, slowing down, animating).
    bool isMovingByItself() const { return animating_ || decelerating_; }

    void setClippingEnabled(bool enabled) { clipping_ = enabled; }
    bool isClippingEnabled() const { return clipping_; }
    bool clipsChildren() const override { return clipping_; }

    void interruptPress(int touchId) override;
    void update(float dt) override;
    void cleanup() override;
    void visit(Renderer& renderer, const VisitState& parentState) override;

    // A finger must move this far (design units) before the content follows it.
    static constexpr float kDragThreshold = 8;

protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    // After every change of the offset; TableView lays out its cells here.
    virtual void onScrolled();

private:
    void moveContainer(Vec2 offset);
    Vec2 clamped(Vec2 offset) const;
    void release();
    void startAnimation(Vec2 target);
    void ensureUpdating();
    void interruptDescendants(Node& node, int touchId);

    std::shared_ptr<Node> container_;
    Direction direction_ = Direction::Vertical;
    bool bounceable_ = false;
    bool clipping_ = true;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool animating_ = false;
    bool updating_ = false;
    int touchId_ = -1;
    Vec2 touchStart_;
    Vec2 frameDelta_;
    Vec2 lastFrameDelta_;
    Vec2 velocity_;
    Vec2 animationFrom_;
    Vec2 animationTo_;
    float animationElapsed_ = 0;
    ScrollViewDelegate* delegate_ = nullptr;
    std::function<void(ScrollView*)> scrollCallback_;
};

} // namespace engine::ui
