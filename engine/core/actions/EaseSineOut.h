/*
 * Eases an action out with the rising quarter of a sine, which needs no rate.
 */
#pragma once

#include <cmath>
#include <memory>
#include <numbers>

#include "engine/core/actions/EaseAction.h"

namespace engine {

// Ends slowly along a quarter sine wave.
class EaseSineOut : public EaseAction {
public:
    static std::shared_ptr<EaseSineOut> create(ActionIntervalPtr action) {
        return std::make_shared<EaseSineOut>(std::move(action));
    }
    EaseSineOut(ActionIntervalPtr action) : EaseAction(std::move(action)) {}
    // The curve flattens out towards t = 1; t = 0.5 gives about 0.707.
    float curve(float t) const override { return std::sin(t * std::numbers::pi_v<float> / 2); }
};

} // namespace engine
