#pragma once

#include "engine/core/Geometry.h"

// The move of the in-app page from one rectangle to another: a progress t
// from 1 down to 0 by 1 / (seconds x 60) a frame, so a move of d seconds
// takes d x 60 frames, whatever the frame time.
class WebViewMotion {
public:
    static constexpr float kFramesPerSecond = 60.0f;

    // Starts a move from (fromPosition, fromSize) to (toPosition, toSize).
    // `seconds` <= 0 jumps there at once (and ends a move under way).
    void start(float seconds, engine::Vec2 fromPosition, engine::Size fromSize, engine::Vec2 toPosition,
               engine::Size toSize);
    void stop() { t_ = 0; }
    bool moving() const { return t_ > 0; }
    // One frame: false when no move is under way.
    bool advance();

    engine::Vec2 position() const;
    engine::Size size() const;

private:
    engine::Vec2 fromPosition_, toPosition_;
    engine::Size fromSize_, toSize_;
    float t_ = 0;
    float step_ = 0;
};
