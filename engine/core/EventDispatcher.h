#pragma once

#include <array>
#include <cstdint>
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
//
// The order is kept from one event to the next until a listener is added or
// removed, the scene is changed, or the scene graph changes
// (Node::graphRevision), because ranking the scene-graph listeners walks the
// whole stage.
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
    void setScene(Scene* scene);

    using ListenerOrder = std::vector<EventListenerPtr>;
    // The listeners of `type` in the order the next event reaches them (the
    // kept order, made again if anything it depends on changed).
    std::shared_ptr<const ListenerOrder> listenerOrder(EventListener::Type type);
    // The same order ranked afresh by a walk of the whole stage, ignoring
    // what is kept and the nodes' listener counts.
    ListenerOrder rankListeners(EventListener::Type type) const;

private:
    // An order and the scene graph it was ranked on. Orders are dropped as
    // soon as the listeners or the scene change, so a removed listener (and
    // what its callbacks hold) is not kept alive by them.
    struct KeptOrder {
        std::shared_ptr<const ListenerOrder> order;
        uint64_t graphRevision = 0;
    };
    enum class Walk { WholeStage, ListeningBranches };
    ListenerOrder walkOrder(EventListener::Type type, Walk walk) const;
    void add(EventListenerPtr listener);
    // Unregisters, and tells the node it lost a listener.
    void release(EventListener& listener);
    // The touches `listener` claimed (0 for other kinds).
    static size_t claimsOf(const EventListener& listener);
    void listenersChanged() { kept_ = {}; }

    std::vector<EventListenerPtr> listeners_;
    std::array<KeptOrder, 2> kept_; // by EventListener::Type
    std::map<int, std::shared_ptr<Touch>> touches_;
    // The claims the registered touch listeners hold, over all touches: while
    // there are none, a move or an end has no one to reach.
    size_t claimsHeld_ = 0;
    Scene* scene_ = nullptr;
    bool enabled_ = true;
    unsigned long long nextOrder_ = 0;
};

} // namespace engine
