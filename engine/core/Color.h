/*
 * Stores colours as 8-bit channels, with a float form that is clamped and rounded into them and an
 * integer helper for multiplying channel values.
 */
#pragma once

#include <cstdint>

namespace engine {

struct Color3B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;

    constexpr bool operator==(const Color3B&) const = default;

    static const Color3B WHITE;
    static const Color3B BLACK;
};

struct Color4B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;

    constexpr Color4B() = default;
    constexpr Color4B(uint8_t pr, uint8_t pg, uint8_t pb, uint8_t pa) : r(pr), g(pg), b(pb), a(pa) {}
    constexpr Color4B(Color3B c, uint8_t pa) : r(c.r), g(c.g), b(c.b), a(pa) {}
    constexpr bool operator==(const Color4B&) const = default;
    constexpr Color3B rgb() const { return {r, g, b}; }

    static const Color4B WHITE;
    static const Color4B BLACK;
    static const Color4B TRANSPARENT;
};

// Defined after the structs because a class is still incomplete inside its own body and cannot
// hold a constexpr member of its own type there.
inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4B Color4B::TRANSPARENT{0, 0, 0, 0};

// Colour with float channels 0..1, as drawing code often states it.
struct Color4F {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    static constexpr uint8_t channel(float v) {
        // The clamp comes first because casting a float beyond 0..255 to uint8_t is undefined. A
        // channel of 0.5 gives 127.5 + 0.5 = 128, and 2.0 gives 255.
        float c = v < 0 ? 0 : v > 1 ? 1 : v;
        // Non-negative, so adding a half and truncating rounds to nearest.
        return static_cast<uint8_t>(c * 255 + 0.5f); // NOLINT(bugprone-incorrect-roundings)
    }
    constexpr Color4B toColor4B() const { return {channel(r), channel(g), channel(b), channel(a)}; }
};

// Product of two 0..255 values scaled back to 0..255, rounded.
constexpr uint8_t mul255(unsigned a, unsigned b) {
    // Divides by 255 with shifts only: 128 * 128 gives v = 16512, then (16512 + 64) >> 8 = 64, and
    // 255 * 255 comes back as exactly 255.
    unsigned v = a * b + 128;
    return static_cast<uint8_t>((v + (v >> 8)) >> 8);
}

} // namespace engine
