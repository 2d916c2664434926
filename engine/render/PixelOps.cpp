#include "engine/render/PixelOps.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::pixel {

#if defined(__SSE2__)
namespace {
// (x + 128 + ((x + 128) >> 8)) >> 8 per 16-bit lane: x / 255 rounded.
inline __m128i div255x8(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Alpha of each pixel spread over its four 16-bit lanes.
inline __m128i spreadAlpha(__m128i pixels16) {
    __m128i lo = _mm_shufflelo_epi16(pixels16, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_shufflehi_epi16(lo, _MM_SHUFFLE(3, 3, 3, 3));
}

// Two pixels (as 16-bit lanes) of straight "over".
inline __m128i overTwo(__m128i s16, __m128i d16, __m128i alphaOne) {
    __m128i a = spreadAlpha(s16);
    __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    __m128i full = _mm_or_si128(s16, alphaOne); // source alpha lane as 255
    return div255x8(_mm_add_epi16(_mm_mullo_epi16(full, a), _mm_mullo_epi16(d16, ia)));
}
} // namespace
#endif

void overRow(uint32_t* dst, const uint32_t* src, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i alphaOne = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    for (; i + 4 <= count; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i alpha = _mm_and_si128(s, alphaMask);
        int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask));
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero));
        if (clear == 0xFFFF) continue;
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i lo = overTwo(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), alphaOne);
        __m128i hi = overTwo(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), alphaOne);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < count; ++i)
        dst[i] = over(src[i], dst[i]);
}

void overPremultipliedRow(uint32_t* dst, const uint32_t* src, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= count; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i alpha = _mm_and_si128(s, alphaMask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) continue;
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i ialo = _mm_sub_epi16(_mm_set1_epi16(255), spreadAlpha(_mm_unpacklo_epi8(s, zero)));
        __m128i iahi = _mm_sub_epi16(_mm_set1_epi16(255), spreadAlpha(_mm_unpackhi_epi8(s, zero)));
        __m128i dlo = div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ialo));
        __m128i dhi = div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), iahi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_adds_epu8(s, _mm_packus_epi16(dlo, dhi)));
    }
#endif
    for (; i < count; ++i)
        dst[i] = overPremultiplied(src[i], dst[i]);
}

void bilinearRow(uint32_t* out, const uint32_t* top, const uint32_t* bottom, const BilinearTap* taps,
                 int count, uint32_t fy) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i wiy = _mm_set1_epi16(static_cast<short>(256 - fy));
    for (int i = 0; i < count; ++i) {
        const BilinearTap& t = taps[i];
        if (t.b != t.a + 1) { // a clamped edge
            out[i] = bilerp(top[t.a], top[t.b], bottom[t.a], bottom[t.b], t.f, fy);
            continue;
        }
        uint64_t topPair = 0, bottomPair = 0;
        std::memcpy(&topPair, top + t.a, 8);
        std::memcpy(&bottomPair, bottom + t.a, 8);
        __m128i t16 = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(topPair)), zero);
        __m128i b16 = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(bottomPair)), zero);
        // [left | right] after the vertical step.
        __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t16, wiy), _mm_mullo_epi16(b16, wy)), 8);
        auto fx = static_cast<short>(t.f), ix = static_cast<short>(256 - t.f);
        __m128i w = _mm_set_epi16(fx, fx, fx, fx, ix, ix, ix, ix);
        __m128i p = _mm_mullo_epi16(v, w);
        __m128i sum = _mm_srli_epi16(_mm_add_epi16(p, _mm_srli_si128(p, 8)), 8);
        out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
    }
#else
    for (int i = 0; i < count; ++i) {
        const BilinearTap& t = taps[i];
        out[i] = bilerp(top[t.a], top[t.b], bottom[t.a], bottom[t.b], t.f, fy);
    }
#endif
}

void bilinearHalfRow(uint32_t* out, const uint32_t* top, const uint32_t* bottom, int a0, uint32_t fx,
                     int count, uint32_t fy) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i wiy = _mm_set1_epi16(static_cast<short>(256 - fy));
    const auto sx = static_cast<short>(fx), six = static_cast<short>(256 - fx);
    const __m128i wx = _mm_set_epi16(sx, sx, sx, sx, six, six, six, six);
    // Two output pixels from four texels: [left | right] of each after the
    // vertical step, then the horizontal one (the arithmetic of bilinearRow).
    auto two = [&](const uint32_t* t, const uint32_t* b) {
        __m128i t8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
        __m128i b8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        __m128i v0 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t8, zero), wiy),
                                                  _mm_mullo_epi16(_mm_unpacklo_epi8(b8, zero), wy)),
                                    8);
        __m128i v1 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t8, zero), wiy),
                                                  _mm_mullo_epi16(_mm_unpackhi_epi8(b8, zero), wy)),
                                    8);
        __m128i p0 = _mm_mullo_epi16(v0, wx), p1 = _mm_mullo_epi16(v1, wx);
        return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(p0, p1), _mm_unpackhi_epi64(p0, p1)), 8);
    };
    for (; i + 4 <= count; i += 4) {
        const int a = a0 + 2 * i;
        __m128i first = two(top + a, bottom + a);
        __m128i second = two(top + a + 4, bottom + a + 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(first, second));
    }
#endif
    for (; i < count; ++i) {
        const int a = a0 + 2 * i;
        out[i] = bilerp(top[a], top[a + 1], bottom[a], bottom[a + 1], fx, fy);
    }
}

void fillOverRow(uint32_t* dst, int count, uint32_t color) {
    uint32_t a = color >> 24;
    if (a == 0 || count <= 0) return;
    if (a == 255) {
        std::fill(dst, dst + count, color);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Source times alpha (alpha lane as 255), the same for every pixel.
    __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color | 0xFF000000u)), zero);
    __m128i sa = _mm_mullo_epi16(s16, _mm_set1_epi16(static_cast<short>(a)));
    __m128i ia = _mm_set1_epi16(static_cast<short>(255 - a));
    for (; i + 4 <= count; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i lo = div255x8(_mm_add_epi16(sa, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia)));
        __m128i hi = div255x8(_mm_add_epi16(sa, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < count; ++i)
        dst[i] = over(color, dst[i]);
}

void swapRedBlueRow(uint32_t* out, const uint32_t* src, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
    const __m128i low = _mm_set1_epi32(0x000000FF);
    for (; i + 4 <= count; i += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i swapped =
            _mm_or_si128(_mm_and_si128(p, keep), _mm_or_si128(_mm_slli_epi32(_mm_and_si128(p, low), 16),
                                                              _mm_and_si128(_mm_srli_epi32(p, 16), low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), swapped);
    }
#endif
    for (; i < count; ++i) {
        const uint32_t p = src[i];
        out[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    }
}

void modulateRow(uint32_t* out, const uint32_t* src, int count, uint32_t m) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Every product fits 16 bits (255 * 255 + 128 < 65536).
    const __m128i m16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(m)), zero);
    for (; i + 4 <= count; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i lo = div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), m16));
        __m128i hi = div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), m16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < count; ++i)
        out[i] = modulate(src[i], m);
}

} // namespace engine::pixel
