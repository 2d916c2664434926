#pragma once

#include <memory>

namespace engine {

class Node;

// Base of the listeners the event dispatcher calls. A listener is either
// attached to a node (scene-graph priority: the node on top hears first, and
// only while the node is in the running scene) or has a fixed priority
// (lower first; negative ones before every scene-graph listener, positive
// ones after).
class EventListener {
public:
    enum class Type { TouchOneByOne, Keyboard };

    virtual ~EventListener() = default;

    Type getType() const { return type_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isRegistered() const { return registered_; }
    Node* getSceneGraphNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    unsigned long long order_ = 0;
};

using EventListenerPtr = std::shared_ptr<EventListener>;

} // namespace engine
