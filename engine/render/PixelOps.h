#pragma once

// Pixel arithmetic of the software rasterizer: 8-bit channels, two channels
// per 32-bit multiply where it pays.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Geometry.h"
#include "engine/render/BlendFunc.h"

namespace engine::pixel {

constexpr uint32_t kLanes = 0x00FF00FFu;

// (x * a) / 255 rounded, for two 8-bit lanes at once (x masked with kLanes).
inline uint32_t scaleLanes(uint32_t lanes, uint32_t a) {
    uint32_t v = lanes * a + 0x00800080u;
    return ((v + ((v >> 8) & kLanes)) >> 8) & kLanes;
}

inline uint32_t div255(uint32_t v) {
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Straight-alpha "over": colour = s*a + d*(1-a); alpha = a + da*(1-a)
// (the alpha channel computed as if the source's alpha channel were 255, so
// every channel uses the same formula).
inline uint32_t over(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24;
    if (a == 255) return s;
    if (a == 0) return d;
    uint32_t ia = 255 - a;
    uint32_t full = s | 0xFF000000u;
    uint32_t rb = (full & kLanes) * a + (d & kLanes) * ia + 0x00800080u;
    rb = ((rb + ((rb >> 8) & kLanes)) >> 8) & kLanes;
    uint32_t ag = ((full >> 8) & kLanes) * a + ((d >> 8) & kLanes) * ia + 0x00800080u;
    ag = ((ag + ((ag >> 8) & kLanes)) >> 8) & kLanes;
    return rb | (ag << 8);
}

// Premultiplied "over": every channel = s + d*(1-a), saturated.
inline uint32_t overPremultiplied(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24;
    if (a == 255) return s;
    uint32_t ia = 255 - a;
    uint32_t rb = (s & kLanes) + scaleLanes(d & kLanes, ia);
    uint32_t ag = ((s >> 8) & kLanes) + scaleLanes((d >> 8) & kLanes, ia);
    rb = (rb | (((rb & 0x01000100u) >> 8) * 0xFF)) & kLanes;
    ag = (ag | (((ag & 0x01000100u) >> 8) * 0xFF)) & kLanes;
    return rb | (ag << 8);
}

// Multiplies every channel by the matching channel of `m`.
inline uint32_t modulate(uint32_t s, uint32_t m) {
    uint32_t r = div255((s & 0xFF) * (m & 0xFF));
    uint32_t g = div255(((s >> 8) & 0xFF) * ((m >> 8) & 0xFF));
    uint32_t b = div255(((s >> 16) & 0xFF) * ((m >> 16) & 0xFF));
    uint32_t a = div255((s >> 24) * (m >> 24));
    return r | (g << 8) | (b << 16) | (a << 24);
}

inline uint32_t factor(BlendFactor f, uint32_t sc, uint32_t sa, uint32_t dc, uint32_t da) {
    switch (f) {
    case BlendFactor::Zero: return 0;
    case BlendFactor::One: return 255;
    case BlendFactor::SrcColor: return sc;
    case BlendFactor::OneMinusSrcColor: return 255 - sc;
    case BlendFactor::SrcAlpha: return sa;
    case BlendFactor::OneMinusSrcAlpha: return 255 - sa;
    case BlendFactor::DstColor: return dc;
    case BlendFactor::OneMinusDstColor: return 255 - dc;
    case BlendFactor::DstAlpha: return da;
    case BlendFactor::OneMinusDstAlpha: return 255 - da;
    }
    return 0;
}

// Any blend function; alpha composes as a + da*(1-a).
inline uint32_t blendGeneric(uint32_t s, uint32_t d, BlendFunc f) {
    uint32_t sa = s >> 24, da = d >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
        uint32_t v = div255(sc * factor(f.src, sc, sa, dc, da)) + div255(dc * factor(f.dst, sc, sa, dc, da));
        out |= (v > 255 ? 255 : v) << shift;
    }
    uint32_t oa = sa + div255(da * (255 - sa));
    return out | (oa << 24);
}

// d moved towards b by coverage c (0..255).
inline uint32_t lerp(uint32_t d, uint32_t b, uint32_t c) {
    if (c >= 255) return b;
    if (c == 0) return d;
    uint32_t ic = 255 - c;
    uint32_t rb = scaleLanes(b & kLanes, c) + scaleLanes(d & kLanes, ic);
    uint32_t ag = scaleLanes((b >> 8) & kLanes, c) + scaleLanes((d >> 8) & kLanes, ic);
    return (rb & kLanes) | ((ag & kLanes) << 8);
}

// Bilinear sample from the four texels around a point; fx, fy are the
// weights (0..255 of 256) of the right and lower texels. Vertical first,
// the same arithmetic as the row function below.
inline uint32_t bilerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
    uint32_t ix = 256 - fx, iy = 256 - fy;
    uint32_t lrb = (((p00 & kLanes) * iy + (p01 & kLanes) * fy) >> 8) & kLanes;
    uint32_t lag = ((((p00 >> 8) & kLanes) * iy + ((p01 >> 8) & kLanes) * fy) >> 8) & kLanes;
    uint32_t rrb = (((p10 & kLanes) * iy + (p11 & kLanes) * fy) >> 8) & kLanes;
    uint32_t rag = ((((p10 >> 8) & kLanes) * iy + ((p11 >> 8) & kLanes) * fy) >> 8) & kLanes;
    uint32_t rb = ((lrb * ix + rrb * fx) >> 8) & kLanes;
    uint32_t ag = ((lag * ix + rag * fx) >> 8) & kLanes;
    return rb | (ag << 8);
}

// Texel columns of one output pixel: left, right and the right's weight.
struct BilinearTap {
    int a;
    int b;
    uint32_t f;
};
// One output row from two texel rows.
void bilinearRow(uint32_t* out, const uint32_t* top, const uint32_t* bottom, const BilinearTap* taps,
                 int count, uint32_t fy);

// The same for taps that halve the picture: output pixel i from texels
// a0 + 2i and a0 + 2i + 1, all with the right's weight fx.
void bilinearHalfRow(uint32_t* out, const uint32_t* top, const uint32_t* bottom, int a0, uint32_t fx,
                     int count, uint32_t fy);

// Whole rows, four pixels at a time where SSE2 is there.
void overRow(uint32_t* dst, const uint32_t* src, int count);
void overPremultipliedRow(uint32_t* dst, const uint32_t* src, int count);
// `color` drawn "over" every pixel (straight alpha).
void fillOverRow(uint32_t* dst, int count, uint32_t color);
// Every pixel set to `color`, 16 bytes per store (the compiler's own loop
// for std::fill stores one pixel at a time).
void setRow(uint32_t* dst, int count, uint32_t color);
// Red and blue bytes swapped: RGBA bytes become BGRA (a window surface's
// ARGB or XRGB words).
void swapRedBlueRow(uint32_t* out, const uint32_t* src, int count);
// out[i] = modulate(src[i], m).
void modulateRow(uint32_t* out, const uint32_t* src, int count, uint32_t m);

enum class BlendKind { Over, OverPremultiplied, Generic };

inline BlendKind classify(BlendFunc f) {
    if (f == BlendFunc::ALPHA_NON_PREMULTIPLIED) return BlendKind::Over;
    if (f == BlendFunc::ALPHA_PREMULTIPLIED) return BlendKind::OverPremultiplied;
    return BlendKind::Generic;
}

// A float turned into an int that stays far inside the int range (NaN: 0).
inline int toInt(float v) {
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -1e8f, 1e8f));
}

// The first pixel whose centre is at or after v: the software renderer and
// the frame recording must count pixels alike.
inline int pixelEdge(float v) {
    return toInt(std::ceil(v - 0.5f));
}

inline bool finite(Vec2 p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

} // namespace engine::pixel
