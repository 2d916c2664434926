#pragma once

namespace engine {

class Node;

// Handed to every listener callback; a listener may stop it from reaching
// the listeners after it.
class Event {
public:
    enum class Type { Touch, Keyboard };

    explicit Event(Type type) : type_(type) {}
    Type getType() const { return type_; }
    void stopPropagation() { stopped_ = true; }
    bool isStopped() const { return stopped_; }
    // The node of the scene-graph listener being called (null for fixed ones).
    Node* getCurrentTarget() const { return currentTarget_; }
    void setCurrentTarget(Node* node) { currentTarget_ = node; }

private:
    Type type_;
    bool stopped_ = false;
    Node* currentTarget_ = nullptr;
};

} // namespace engine
