/*
 * Joins two power curves at the midpoint, the second being the first turned around, so that both
 * give 0.5 there.
 */
#pragma once

#include <cmath>
#include <memory>
#include <numbers>

#include "engine/core/actions/EaseAction.h"

namespace engine {

// Starts and ends slowly, symmetric around the middle.
class EaseInOut : public EaseAction {
public:
    static std::shared_ptr<EaseInOut> create(ActionIntervalPtr action, float rate) {
        return std::make_shared<EaseInOut>(std::move(action), rate);
    }
    EaseInOut(ActionIntervalPtr action, float rate) : EaseAction(std::move(action)), rate_(rate) {}
    float curve(float t) const override {
        // At rate 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
        t *= 2;
        if (t < 1) return 0.5f * std::pow(t, rate_);
        return 1 - 0.5f * std::pow(2 - t, rate_);
    }

private:
    float rate_;
};

} // namespace engine
