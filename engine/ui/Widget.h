#pragma once

#include <functional>
#include <memory>

#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Node.h"

namespace engine::ui {

// A node that reacts to touches: the base of buttons, texts, image views,
// sliders and the scrolling views. A touch that begins inside the widget is
// claimed; it counts as a press (Ended) only when it also ends inside the
// widget and no scrolling parent took it over on the way; otherwise the
// widget reports Canceled. The widget is highlighted while the finger is on
// it. A disabled or not touch-enabled widget claims nothing.
class Widget : public Node {
public:
    enum class TouchEventType { Began, Moved, Ended, Canceled };
    using TouchCallback = std::function<void(Widget* sender, TouchEventType type)>;

    Widget();
    ~Widget() override;

    // Off by default for plain widgets (texts, image views); buttons, sliders
    // and scrolling views turn it on.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    // A disabled widget ignores touches but keeps its look (see setBright).
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Not bright: drawn in its disabled look.
    void setBright(bool bright);
    bool isBright() const { return bright_; }
    // Drawn in its pressed look. Set while a finger is on the widget and
    // cleared when the touch ends; callers may also set it themselves.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    // A swallowing widget hides the touches it claims from the listeners
    // below it (default on).
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;

    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    // Called for a press (a touch that ended where it began).
    void addClickEventListener(std::function<void(Widget*)> callback) {
        clickCallback_ = std::move(callback);
    }

    // Whether a point in world space lies on the widget's content box and
    // inside every clipping ancestor (a button scrolled out of its view
    // cannot be pressed).
    virtual bool hitTest(Vec2 worldPoint) const;
    // True while a claimed touch is in progress.
    bool isPressed() const { return touchId_ >= 0; }
    Vec2 getTouchBeganPosition() const { return beganPosition_; }
    Vec2 getTouchMovePosition() const { return movePosition_; }
    Vec2 getTouchEndPosition() const { return endPosition_; }

    // A scrolling ancestor took over the touch `touchId`: the press of this
    // widget, if it is one, ends as Canceled.
    virtual void interruptPress(int touchId);

    void onEnter() override;

    // Widgets whose descendants are drawn only inside their own box.
    virtual bool clipsChildren() const { return false; }

protected:
    // Overridden by the scrolling widgets; they call the base first.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // The look changed (bright, highlighted).
    virtual void onPressStateChanged() {}
    void report(TouchEventType type);

private:
    void registerListener();
    void unregisterListener();

    std::shared_ptr<EventListenerTouchOneByOne> listener_;
    TouchCallback touchCallback_;
    std::function<void(Widget*)> clickCallback_;
    bool touchEnabled_ = false;
    bool enabled_ = true;
    bool bright_ = true;
    bool highlighted_ = false;
    bool interrupted_ = false;
    int touchId_ = -1;
    Vec2 beganPosition_;
    Vec2 movePosition_;
    Vec2 endPosition_;
};

// Whether `worldPoint` lies inside every clipping ancestor of `node` (scroll
// views, page views, clipping rectangle nodes).
bool isInsideClippingAncestors(const Node& node, Vec2 worldPoint);

} // namespace engine::ui
