/*
 * Blends linearly between two rectangles, weighting the start by a progress that falls from 1 to 0
 * and the target by the rest.
 */
#include "src/scenes/WebViewMotion.h"

#include <algorithm>

void WebViewMotion::start(float seconds, engine::Vec2 fromPosition, engine::Size fromSize,
                          engine::Vec2 toPosition, engine::Size toSize) {
    fromPosition_ = fromPosition;
    fromSize_ = fromSize;
    toPosition_ = toPosition;
    toSize_ = toSize;
    if (seconds <= 0) {
        t_ = 0;
        step_ = 0;
        return;
    }
    t_ = 1;
    // For 0.5 seconds the step is 1 / 30, so 30 calls of `advance` finish the move.
    step_ = 1.0f / (seconds * kFramesPerSecond);
}

bool WebViewMotion::advance() {
    if (t_ <= 0) {
        return false;
    }
    t_ = std::max(0.0f, t_ - step_);
    // Float steps of 1/30 leave a crumb above 0 after the 30th; it is the end.
    if (t_ < step_ * 1e-3f) {
        t_ = 0;
    }
    // True also on the call that reaches 0, so the caller still gets to place the page exactly on
    // its target.
    return true;
}

engine::Vec2 WebViewMotion::position() const {
    return {(1 - t_) * toPosition_.x + t_ * fromPosition_.x, (1 - t_) * toPosition_.y + t_ * fromPosition_.y};
}

engine::Size WebViewMotion::size() const {
    return {(1 - t_) * toSize_.width + t_ * fromSize_.width,
            (1 - t_) * toSize_.height + t_ * fromSize_.height};
}
