/*
 * Eases an action out by taking a root of its progress: at rate 2, t = 0.25 gives 0.5.
 */
#pragma once

#include <cmath>
#include <memory>
#include <numbers>

#include "engine/core/actions/EaseAction.h"

namespace engine {

// Ends slowly: progress t becomes t^(1/rate).
class EaseOut : public EaseAction {
public:
    static std::shared_ptr<EaseOut> create(ActionIntervalPtr action, float rate) {
        return std::make_shared<EaseOut>(std::move(action), rate);
    }
    EaseOut(ActionIntervalPtr action, float rate) : EaseAction(std::move(action)), rate_(rate) {}
    float curve(float t) const override { return std::pow(t, 1 / rate_); }

private:
    // A rate of 1 leaves progress linear; larger rates cover more ground early.
    float rate_;
};

} // namespace engine
