/*
 * Captures the node's scale at start and multiplies it by a factor that moves linearly from 1 to
 * the requested one on each axis.
 */
#pragma once

#include <memory>

#include "engine/core/ActionInterval.h"
#include "engine/core/Geometry.h"
#include "engine/core/Node.h"

namespace engine {

// Multiplies the node's scale by the given factors over the duration.
class ScaleBy : public ActionInterval {
public:
    static std::shared_ptr<ScaleBy> create(float duration, float byX, float byY) {
        return std::make_shared<ScaleBy>(duration, byX, byY);
    }
    static std::shared_ptr<ScaleBy> create(float duration, float by) {
        return std::make_shared<ScaleBy>(duration, by, by);
    }
    ScaleBy(float duration, float byX, float byY) : ActionInterval(duration), byX_(byX), byY_(byY) {}

    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        // Read on each start, so a repeated run multiplies the scale the previous run left.
        startX_ = target->getScaleX();
        startY_ = target->getScaleY();
    }
    void update(float t) override {
        // A start scale of 2 and a factor of 1.5 give 2 * 1.25 = 2.5 at t 0.5.
        if (target_) target_->setScale(startX_ * (1 + (byX_ - 1) * t), startY_ * (1 + (byY_ - 1) * t));
    }

private:
    float startX_ = 1;
    float startY_ = 1;
    float byX_;
    float byY_;
};

} // namespace engine
