#pragma once

#include <memory>

#include "engine/core/ActionInterval.h"
#include "engine/core/Geometry.h"
#include "engine/core/Node.h"

namespace engine {

// Moves the node by an offset from where it was when the action started.
class MoveBy : public ActionInterval {
public:
    static std::shared_ptr<MoveBy> create(float duration, Vec2 delta) {
        return std::make_shared<MoveBy>(duration, delta);
    }
    MoveBy(float duration, Vec2 delta) : ActionInterval(duration), delta_(delta) {}

    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        start_ = target->getPosition();
    }
    void update(float t) override {
        if (target_) target_->setPosition(start_ + delta_ * t);
    }

private:
    Vec2 start_;
    Vec2 delta_;
};

} // namespace engine
