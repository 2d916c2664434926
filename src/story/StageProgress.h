#pragma once

// Stage controllers count their changes in frames: a float progress grows by
// a per-frame step (1/20, 1/60, ...) until it reaches 1. Summed in float,
// twenty steps of 1/20 may land a hair below 1, so "reached" allows for that
// rounding; the change still ends on the frame its step promises.
namespace stage_progress {

inline constexpr float kTolerance = 1e-4f;

inline bool reachedOne(float progress) {
    return progress >= 1.0f - kTolerance;
}

inline bool reachedZero(float progress) {
    return progress <= kTolerance;
}

// The step of a change that lasts `frames` frames (0 or less counts as 1).
inline float stepForFrames(int frames) {
    return 1.0f / static_cast<float>(frames > 0 ? frames : 1);
}

} // namespace stage_progress
