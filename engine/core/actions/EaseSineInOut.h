#pragma once

#include <cmath>
#include <memory>
#include <numbers>

#include "engine/core/actions/EaseAction.h"

namespace engine {

// Starts and ends slowly along half a sine wave.
class EaseSineInOut : public EaseAction {
public:
    static std::shared_ptr<EaseSineInOut> create(ActionIntervalPtr action) {
        return std::make_shared<EaseSineInOut>(std::move(action));
    }
    EaseSineInOut(ActionIntervalPtr action) : EaseAction(std::move(action)) {}
    float curve(float t) const override { return -0.5f * (std::cos(std::numbers::pi_v<float> * t) - 1); }
};

} // namespace engine
