#pragma once

#include "engine/core/Geometry.h"

namespace engine {

// Nodes only translate and scale (no rotation), so a transform is a scale
// per axis followed by a translation: p' = (sx * p.x + tx, sy * p.y + ty).
struct Transform {
    float sx = 1;
    float sy = 1;
    float tx = 0;
    float ty = 0;

    constexpr Vec2 apply(Vec2 p) const { return {sx * p.x + tx, sy * p.y + ty}; }
    // this(child(p)): the child's space seen from this one.
    constexpr Transform then(const Transform& child) const {
        return {sx * child.sx, sy * child.sy, sx * child.tx + tx, sy * child.ty + ty};
    }
    Transform inverse() const {
        float ix = sx != 0 ? 1 / sx : 0;
        float iy = sy != 0 ? 1 / sy : 0;
        return {ix, iy, -tx * ix, -ty * iy};
    }
    constexpr bool operator==(const Transform&) const = default;
};

} // namespace engine
