#pragma once

#include <memory>

namespace engine {

class Node;

// Something that changes a node over time. An action object runs on one node
// at a time; create a new one for each node. The action manager steps it once
// per frame with the frame's time, so a 0.25 s action finishes on the 15th
// frame after it was started.
class Action {
public:
    static constexpr int kInvalidTag = -1;

    virtual ~Action() = default;

    virtual void startWithTarget(Node* target) { target_ = target; }
    virtual void stop() { target_ = nullptr; }
    // Advances by `dt` seconds.
    virtual void step(float dt) = 0;
    // Sets the state at progress `t` (0..1).
    virtual void update(float t) { (void)t; }
    virtual bool isDone() const = 0;

    Node* getTarget() const { return target_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Node* target_ = nullptr;

private:
    int tag_ = kInvalidTag;
};

using ActionPtr = std::shared_ptr<Action>;

} // namespace engine
