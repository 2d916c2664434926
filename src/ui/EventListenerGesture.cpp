/*
 * Recognises at most one gesture per touch. A touch that begins starts a repeating timer check;
 * whichever comes first, the check finding the hold long enough or a move going far enough, sets
 * gestureState_ and stops the check, which rules out the other. The end of the touch then reports
 * a tap if nothing was recognised, or the end of a long tap; a cancelled touch reports nothing.
 */
#include "src/ui/EventListenerGesture.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Touch.h"

namespace {
const char* const kLongTapCheckKey = "EventListenerGesture.longTap";
} // namespace

std::shared_ptr<EventListenerGesture> EventListenerGesture::create() {
    // Shared ownership is needed: startLongTapCheck() takes a weak reference to the listener from
    // weak_from_this().
    auto listener = std::make_shared<EventListenerGesture>();
    if (!listener->init()) return nullptr;
    return listener;
}

EventListenerGesture::EventListenerGesture() = default;

EventListenerGesture::~EventListenerGesture() {
    // A check left running would call into a listener that is gone.
    if (checking_) engine::Director::instance().getScheduler().unschedule(this, kLongTapCheckKey);
}

bool EventListenerGesture::init() {
    // The handlers capture this listener's address, so they must not be copied to another one.
    onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return touchBegan(t, e); };
    onTouchMoved = [this](engine::Touch* t, engine::Event* e) { touchMoved(t, e); };
    onTouchEnded = [this](engine::Touch* t, engine::Event* e) { touchEnded(t, e); };
    onTouchCancelled = [this](engine::Touch* t, engine::Event* e) { touchCancelled(t, e); };
    return true;
}

void EventListenerGesture::setLongTapThreshouldSeconds(float seconds) {
    if (seconds > 0) longTapThreshouldSeconds = seconds;
}

void EventListenerGesture::setSwipeThreshouldDistance(float distance) {
    if (distance > 0) swipeThreshouldDistance = distance;
}

bool EventListenerGesture::checkAvailable() const {
    return static_cast<bool>(onTouchBegan);
}

std::shared_ptr<EventListenerGesture> EventListenerGesture::clone() const {
    // create() binds the touch handlers to the copy itself. Only the settings are copied after
    // that, not a touch in progress.
    auto copy = create();
    copy->onTap = onTap;
    copy->onLongTapBegan = onLongTapBegan;
    copy->onLongTapEnded = onLongTapEnded;
    copy->onSwipe = onSwipe;
    copy->longTapThreshouldSeconds = longTapThreshouldSeconds;
    copy->swipeThreshouldDistance = swipeThreshouldDistance;
    copy->setSwallowTouches(isSwallowTouches());
    return copy;
}

bool EventListenerGesture::touchBegan(engine::Touch* touch, engine::Event*) {
    // Refusing the second finger keeps the start point and held time of the first. The flag is
    // cleared by the end or cancel of the touch, or by a check that finds the listener
    // unregistered.
    if (touching_) return false;
    touching_ = true;
    gestureState_ = GESTURE_NONE;
    heldSeconds_ = 0;
    startLocation_ = currentLocation_ = touch->getLocation();
    startLongTapCheck();
    return true;
}

void EventListenerGesture::checkLongTap(float dt) {
    // A listener taken off the dispatcher hears no end of its touch.
    if (gestureState_ != GESTURE_NONE || !isRegistered()) {
        if (!isRegistered()) {
            // Left set, this flag would make touchBegan() refuse every touch once the listener is
            // registered again.
            touching_ = false;
            gestureState_ = GESTURE_NONE;
        }
        stopLongTapCheck();
        return;
    }
    heldSeconds_ += dt;
    // The hold must be longer than the threshold, not equal to it. With checks of 0.05 s and a
    // threshold of 0.1 s, the check at 0.10 passes by and the one at 0.15 recognises the long tap;
    // the epsilon absorbs rounding in the sum.
    if (heldSeconds_ <= longTapThreshouldSeconds + engine::Scheduler::kTimeEpsilon) return;
    gestureState_ = GESTURE_LONG_TAP;
    stopLongTapCheck();
    if (onLongTapBegan) {
        // Called through a copy, because the callback may assign a new function to onLongTapBegan,
        // which would destroy the one that is running.
        auto callback = onLongTapBegan;
        callback(currentLocation_);
    }
}

void EventListenerGesture::touchMoved(engine::Touch* touch, engine::Event*) {
    // After a long tap or a swipe, further movement is ignored, so a held finger that then slides
    // gives no swipe.
    if (gestureState_ != GESTURE_NONE) return;
    currentLocation_ = touch->getLocation();
    // The fraction is cut off before comparing: with a threshold of 10, a move of 10.9 counts as
    // 10 and is not enough, while 11 is a swipe.
    const int dx = static_cast<int>(currentLocation_.x - startLocation_.x);
    const int dy = static_cast<int>(currentLocation_.y - startLocation_.y);
    const float threshold = swipeThreshouldDistance;
    SwipeDirection direction{};
    bool found = false;
    // The longer axis decides and a tie goes to the horizontal one: (12, -12) is a swipe to the
    // right.
    if (std::abs(dx) < std::abs(dy)) {
        if (static_cast<float>(std::abs(dy)) > threshold) {
            direction = dy >= 0 ? SwipeDirection::UP : SwipeDirection::DOWN;
            found = true;
        }
    } else if (static_cast<float>(std::abs(dx)) > threshold) {
        direction = dx >= 0 ? SwipeDirection::RIGHT : SwipeDirection::LEFT;
        found = true;
    }
    if (!found) return;
    gestureState_ = GESTURE_SWIPE;
    stopLongTapCheck();
    if (onSwipe) {
        auto callback = onSwipe;
        callback(direction);
    }
}

void EventListenerGesture::touchEnded(engine::Touch* touch, engine::Event*) {
    // Kept aside because the state is reset before the callbacks run. A swipe matches neither
    // branch below, since it was reported while the finger moved.
    const int recognised = gestureState_;
    stopLongTapCheck();
    gestureState_ = GESTURE_NONE;
    touching_ = false;
    // Last, so that a callback may remove or reuse the listener.
    if (recognised == GESTURE_NONE && onTap) {
        auto callback = onTap;
        callback(touch->getDelta());
    } else if (recognised == GESTURE_LONG_TAP && onLongTapEnded) {
        auto callback = onLongTapEnded;
        callback(touch->getDelta());
    }
}

void EventListenerGesture::touchCancelled(engine::Touch*, engine::Event*) {
    // No long tap may follow a touch that is gone.
    stopLongTapCheck();
    touching_ = false;
    gestureState_ = GESTURE_NONE;
}

void EventListenerGesture::startLongTapCheck() {
    std::weak_ptr<void> keepAlive = weak_from_this();
    engine::Director::instance().getScheduler().schedule(
        this, keepAlive, kLongTapCheckKey, [this](float dt) { checkLongTap(dt); }, kLongTapCheckInterval,
        engine::Scheduler::kRepeatForever, 0, false);
    checking_ = true;
}

void EventListenerGesture::stopLongTapCheck() {
    // Several paths end the check, some after it has already stopped, so a repeated call does
    // nothing.
    if (!checking_) return;
    checking_ = false;
    engine::Director::instance().getScheduler().unschedule(this, kLongTapCheckKey);
}
