/*
 * Eases an action in with one minus a cosine over a quarter turn, which needs no rate.
 */
#pragma once

#include <cmath>
#include <memory>
#include <numbers>

#include "engine/core/actions/EaseAction.h"

namespace engine {

// Starts slowly along a quarter sine wave.
class EaseSineIn : public EaseAction {
public:
    static std::shared_ptr<EaseSineIn> create(ActionIntervalPtr action) {
        return std::make_shared<EaseSineIn>(std::move(action));
    }
    EaseSineIn(ActionIntervalPtr action) : EaseAction(std::move(action)) {}
    // The curve is flat at t = 0; t = 0.5 gives about 0.293.
    float curve(float t) const override { return 1 - std::cos(t * std::numbers::pi_v<float> / 2); }
};

} // namespace engine
