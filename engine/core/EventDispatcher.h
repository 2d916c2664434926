#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/EventListener.h"
#include "engine/core/Geometry.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Touch.h"

namespace engine {

class Node;
class Scene;

// Delivers touches and keys to listeners in priority order: fixed priorities
// below 0 (lowest first), then scene-graph listeners (the node drawn on top
// first), then fixed priorities above 0. Listeners may add and remove
// listeners, and remove nodes, from inside their callbacks.
class EventDispatcher {
public:
    enum class TouchPhase { Began, Moved, Ended, Cancelled };

    // The listener hears events while `node` is part of the running scene.
    void addEventListenerWithSceneGraphPriority(EventListenerPtr listener, Node* node);
    // `priority` must not be 0 (0 is where the scene-graph listeners sit).
    void addEventListenerWithFixedPriority(EventListenerPtr listener, int priority);
    void removeEventListener(EventListener* listener);
    void removeEventListener(const EventListenerPtr& listener) { removeEventListener(listener.get()); }
    void removeEventListenersForTarget(const Node* node, bool recursive = false);
    void removeAllEventListeners();

    // While disabled (during scene transitions) nothing is delivered.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    // Entry points of the hosts; `location` in design units.
    void dispatchTouch(TouchPhase phase, int touchId, Vec2 location);
    void dispatchKey(KeyCode key, bool pressed);
    void dispatchText(const std::string& text);
    // Cancels every touch in progress (scene change, focus loss).
    void cancelAllTouches();

    size_t listenerCount() const { return listeners_.size(); }

    // The running scene whose nodes rank the scene-graph listeners.
    void setScene(Scene* scene) { scene_ = scene; }

private:
    std::vector<EventListenerPtr> orderedListeners(EventListener::Type type) const;
    void add(EventListenerPtr listener);

    std::vector<EventListenerPtr> listeners_;
    std::map<int, std::shared_ptr<Touch>> touches_;
    Scene* scene_ = nullptr;
    bool enabled_ = true;
    unsigned long long nextOrder_ = 0;
};

} // namespace engine
