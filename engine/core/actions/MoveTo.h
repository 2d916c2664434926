/*
 * Moves a node in a straight line from the position read when the action starts to a fixed end
 * point.
 */
#pragma once

#include <memory>

#include "engine/core/ActionInterval.h"
#include "engine/core/Geometry.h"
#include "engine/core/Node.h"

namespace engine {

// Moves the node to a position of its parent's space.
class MoveTo : public ActionInterval {
public:
    static std::shared_ptr<MoveTo> create(float duration, Vec2 position) {
        return std::make_shared<MoveTo>(duration, position);
    }
    MoveTo(float duration, Vec2 position) : ActionInterval(duration), end_(position) {}

    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        start_ = target->getPosition();
    }
    void update(float t) override {
        // Computed from the start, not the current position, so changes made by others meanwhile
        // are overwritten. From x 10 to 30, t = 0.25 gives 15.
        if (target_) target_->setPosition(start_ + (end_ - start_) * t);
    }

private:
    Vec2 start_;
    Vec2 end_;
};

} // namespace engine
