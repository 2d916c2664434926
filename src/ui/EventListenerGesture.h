#pragma once

#include <functional>
#include <memory>

#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Geometry.h"

// A one-by-one touch listener that turns one finger into a gesture: a tap,
// a long tap (and its end), or a swipe up, down, left or right. A second
// finger while one is down is refused. Time is the engine's frame time, so a
// headless run recognises the same gestures on the same frames every time.
class EventListenerGesture : public engine::EventListenerTouchOneByOne,
                             public std::enable_shared_from_this<EventListenerGesture> {
public:
    enum class SwipeDirection {
        UP = 1,
        DOWN = 2,
        LEFT = 3,
        RIGHT = 4,
    };

    enum GestureState {
        GESTURE_NONE = 0,
        GESTURE_LONG_TAP = 2,
        GESTURE_SWIPE = 3,
    };

    // How often a held touch is checked for a long tap.
    static constexpr float kLongTapCheckInterval = 0.05f;

    static std::shared_ptr<EventListenerGesture> create();

    EventListenerGesture();
    ~EventListenerGesture() override;

    // Each optional. Tap and long-tap end get the touch's last movement (its
    // delta), the long tap the place of the finger.
    std::function<void(engine::Vec2)> onTap;
    std::function<void(engine::Vec2)> onLongTapBegan;
    std::function<void(engine::Vec2)> onLongTapEnded;
    std::function<void(SwipeDirection)> onSwipe;

    // Held longer than this (seconds) is a long tap; moved further than this
    // (points) along the main axis is a swipe. Written directly by the story
    // maps (1.0 s and 150).
    float longTapThreshouldSeconds = 0.1f;
    float swipeThreshouldDistance = 10;

    // Take the value only when it is above 0.
    void setLongTapThreshouldSeconds(float seconds);
    void setSwipeThreshouldDistance(float distance);

    // True when the touch handlers are bound.
    bool checkAvailable() const;
    // A new listener with the same callbacks and thresholds.
    std::shared_ptr<EventListenerGesture> clone() const;

    int getGestureState() const { return gestureState_; }
    bool isTouching() const { return touching_; }
    bool isCheckingLongTap() const { return checking_; }

private:
    bool init();
    bool touchBegan(engine::Touch* touch, engine::Event* event);
    void touchMoved(engine::Touch* touch, engine::Event* event);
    void touchEnded(engine::Touch* touch, engine::Event* event);
    void touchCancelled(engine::Touch* touch, engine::Event* event);
    void checkLongTap(float dt);
    void startLongTapCheck();
    void stopLongTapCheck();

    double heldSeconds_ = 0;
    engine::Vec2 startLocation_;
    engine::Vec2 currentLocation_;
    int gestureState_ = GESTURE_NONE;
    bool touching_ = false;
    bool checking_ = false;
};
