/*
 * Captures the node's scale at start and moves each axis in a straight line from there to a fixed
 * end scale.
 */
#pragma once

#include <memory>

#include "engine/core/ActionInterval.h"
#include "engine/core/Geometry.h"
#include "engine/core/Node.h"

namespace engine {

// Scales the node to the given factors (create(d, s) scales both axes to s).
class ScaleTo : public ActionInterval {
public:
    static std::shared_ptr<ScaleTo> create(float duration, float scaleX, float scaleY) {
        return std::make_shared<ScaleTo>(duration, scaleX, scaleY);
    }
    static std::shared_ptr<ScaleTo> create(float duration, float scale) {
        return std::make_shared<ScaleTo>(duration, scale, scale);
    }
    ScaleTo(float duration, float scaleX, float scaleY)
        : ActionInterval(duration), endX_(scaleX), endY_(scaleY) {}

    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        // Read on each start; the end stays absolute, so a second run from the end scale changes
        // nothing.
        startX_ = target->getScaleX();
        startY_ = target->getScaleY();
    }
    void update(float t) override {
        // From 1 to 1.2, t 0.5 gives 1 + 0.2 * 0.5 = 1.1, and t 1 gives the end scale.
        if (target_) target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
    }

private:
    float startX_ = 1;
    float startY_ = 1;
    float endX_;
    float endY_;
};

} // namespace engine
