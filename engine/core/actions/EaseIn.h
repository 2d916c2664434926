/*
 * Eases an action in by raising its progress to a power: at rate 2, t = 0.5 gives 0.25.
 */
#pragma once

#include <cmath>
#include <memory>
#include <numbers>

#include "engine/core/actions/EaseAction.h"

namespace engine {

// Starts slowly: progress t becomes t^rate.
class EaseIn : public EaseAction {
public:
    static std::shared_ptr<EaseIn> create(ActionIntervalPtr action, float rate) {
        return std::make_shared<EaseIn>(std::move(action), rate);
    }
    EaseIn(ActionIntervalPtr action, float rate) : EaseAction(std::move(action)), rate_(rate) {}
    float curve(float t) const override { return std::pow(t, rate_); }

private:
    // A rate of 1 leaves progress linear; larger rates start more slowly.
    float rate_;
};

} // namespace engine
