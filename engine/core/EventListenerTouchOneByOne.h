#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/EventListener.h"
#include "engine/core/Touch.h"

namespace engine {

// Hears touches one at a time. onTouchBegan returns whether the listener
// claims the touch; only a claimer hears that touch's moves, end and cancel.
// A swallowing listener that claims a touch hides it from the listeners
// after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static std::shared_ptr<EventListenerTouchOneByOne> create() {
        return std::make_shared<EventListenerTouchOneByOne>();
    }
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }

    bool hasClaimed(int touchId) const {
        return std::find(claimed_.begin(), claimed_.end(), touchId) != claimed_.end();
    }

private:
    friend class EventDispatcher;
    bool swallow_ = false;
    std::vector<int> claimed_;
};

} // namespace engine
