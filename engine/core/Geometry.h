/*
 * Float value types for two-dimensional layout: a point or offset, an extent, and an upright
 * rectangle made of one of each. Arithmetic returns new values, apart from +=, which changes its
 * left side. A rectangle stores origin and size and works out its far edges and middle at each
 * call, so no edge goes stale when a field changes.
 */
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

// Design units: x grows to the right, y grows upward, origin at the bottom
// left of the design area.
struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float px, float py) : x(px), y(py) {}

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    // Exact, field by field: two values reached by different float arithmetic can differ in the
    // last bit and compare unequal.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    float distance(Vec2 o) const { return (*this - o).length(); }
};

struct Size {
    float width = 0;
    float height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
    constexpr Size operator*(float s) const { return {width * s, height * s}; }
    constexpr Size operator/(float s) const { return {width / s, height / s}; }
};

struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    constexpr bool operator==(const Rect&) const = default;

    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width / 2; }
    constexpr float midY() const { return origin.y + size.height / 2; }
    // All four edges count as inside, so a point on the border shared by two neighbours lies in
    // both.
    constexpr bool containsPoint(Vec2 p) const {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    // Touching edges count: x ranges 0 to 10 and 10 to 15 meet, as 10 < 10 is false.
    constexpr bool intersectsRect(const Rect& r) const {
        return !(maxX() < r.minX() || r.maxX() < minX() || maxY() < r.minY() || r.maxY() < minY());
    }
    // The smallest rectangle holding both.
    Rect unionWith(const Rect& r) const {
        // Far edges are compared, then turned back into a size: x from 0 to 2 and 5 to 6 give
        // origin 0 and width 6.
        float x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
        float x1 = std::max(maxX(), r.maxX()), y1 = std::max(maxY(), r.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

} // namespace engine
