/*
 * Blends a node's opacity linearly from the value read when the action starts to a fixed end
 * value.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "engine/core/ActionInterval.h"
#include "engine/core/Geometry.h"
#include "engine/core/Node.h"

namespace engine {

// Changes the node's opacity to a value 0..255.
class FadeTo : public ActionInterval {
public:
    static std::shared_ptr<FadeTo> create(float duration, uint8_t opacity) {
        return std::make_shared<FadeTo>(duration, opacity);
    }
    FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), end_(opacity) {}

    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        start_ = target->getOpacity();
    }
    // From 255 to 0, t = 0.5 gives 127.5, rounded to 128. The clamp keeps a t outside 0..1 from
    // wrapping around in the 8-bit result.
    void update(float t) override {
        if (target_)
            target_->setOpacity(
                static_cast<uint8_t>(std::clamp(std::lround(start_ + (end_ - start_) * t), 0L, 255L)));
    }

private:
    int start_ = 255;
    int end_;
};

} // namespace engine
