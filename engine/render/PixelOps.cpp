/*
 * Blends, fills, scales and recolours rows of 32-bit pixels that carry alpha in the top byte. Each
 * row function works through one index: on x86-64 builds with AVX2 present, most first hand the
 * row to a helper that does groups of eight and returns how many pixels it did. The SSE2 loop goes
 * on from that index in smaller groups, and a plain loop finishes the rest. The three stages have
 * to round alike, or a pixel's colour would depend on its place in the row. Loads and stores are
 * the unaligned kind, so rows may start at any pixel.
 */
#include "engine/render/PixelOps.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Eight pixels per step where the processor has AVX2 (chosen when the
// program runs; the build itself targets plain x86-64). The arithmetic is
// that of the SSE2 loops, lane for lane, so the pixels are the same.
#if defined(__x86_64__) && defined(__GNUC__)
#define VELMONT_PIXEL_AVX2 1
#include <immintrin.h>
#endif

namespace engine::pixel {

#if defined(VELMONT_PIXEL_AVX2)
namespace {
// The processor is asked once, on the first call; later calls read the stored answer.
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

// Lets a single function use AVX2 instructions while the rest of the file keeps to the baseline.
// Functions marked with it may run only after hasAvx2() returned true, as other processors fault
// on these instructions.
#define VELMONT_AVX2 __attribute__((target("avx2")))

// Divides each 16-bit lane by 255 with rounding, without a division: 20000 becomes 20128, plus 78
// is 20206, and the shift gives 78 (20000 / 255 is 78.4). The largest product, 65025, reaches
// 65407 on the way and so still fits the lane.
VELMONT_AVX2 inline __m256i div255x16(__m256i x) {
    x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// After widening, alpha is the fourth lane of each pixel. One shuffle reaches only the low four
// lanes of each 128-bit half and the other only the high four, so both are needed.
VELMONT_AVX2 inline __m256i spreadAlpha16(__m256i pixels16) {
    __m256i lo = _mm256_shufflelo_epi16(pixels16, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm256_shufflehi_epi16(lo, _MM_SHUFFLE(3, 3, 3, 3));
}

// Four pixels (as 16-bit lanes) of straight "over", as overTwo.
VELMONT_AVX2 inline __m256i overFour(__m256i s16, __m256i d16, __m256i alphaOne) {
    // The two weights add up to 255, so the sum is at most 65025 and cannot overflow a lane. With
    // alpha 128, source 200 over destination 100 gives 25600 + 12700 = 38300, which divides to
    // 150. Alpha 128 over an opaque pixel gives 65025, hence 255: opaque stays opaque.
    __m256i a = spreadAlpha16(s16);
    __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    __m256i full = _mm256_or_si256(s16, alphaOne);
    return div255x16(_mm256_add_epi16(_mm256_mullo_epi16(full, a), _mm256_mullo_epi16(d16, ia)));
}

// Returns the number of pixels done, a multiple of eight; the caller must finish the rest from
// there.
VELMONT_AVX2 int overRowAvx2(uint32_t* dst, const uint32_t* src, int count) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i alphaOne = _mm256_set1_epi64x(static_cast<long long>(0x00FF000000000000ull));
    // One 64-bit element is one widened pixel, so this sets 255 in its alpha lane and 0 in the
    // colours.
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i alpha = _mm256_and_si256(s, alphaMask);
        // A group with full alpha throughout is copied without reading the destination. The blend
        // would give the same values, so this and the next test only save work; a mixed group
        // takes the full path.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaMask)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
            continue;
        }
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, zero)) == -1) continue;
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        // Unpacking works inside each 128-bit half: lo holds pixels 0 1 4 5 and hi 2 3 6 7. The
        // pack below works by halves too, which puts them back in order, so no permute is needed.
        __m256i lo = overFour(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), alphaOne);
        __m256i hi = overFour(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), alphaOne);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// Source colours already contain their alpha, so only the destination is scaled, by 255 minus the
// source alpha, and the source is added as it is.
VELMONT_AVX2 int overPremultipliedRowAvx2(uint32_t* dst, const uint32_t* src, int count) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i max = _mm256_set1_epi16(255);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i alpha = _mm256_and_si256(s, alphaMask);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, alphaMask)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
            continue;
        }
        // The whole pixel has to be zero, not just its alpha: a pixel with alpha 0 and some colour
        // still adds that colour to the destination.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(s, zero)) == -1) continue;
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        __m256i ialo = _mm256_sub_epi16(max, spreadAlpha16(_mm256_unpacklo_epi8(s, zero)));
        __m256i iahi = _mm256_sub_epi16(max, spreadAlpha16(_mm256_unpackhi_epi8(s, zero)));
        __m256i dlo = div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), ialo));
        __m256i dhi = div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), iahi));
        // The saturating add stops at 255 where a colour exceeds its alpha. Source 200 with alpha
        // 100 over 200 makes 200 + 122 = 322; a plain add would wrap that to a dark 66.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                            _mm256_adds_epu8(s, _mm256_packus_epi16(dlo, dhi)));
    }
    return i;
}

// Expects `a` to be the alpha of `color`; fillOverRow has dealt with 0 and 255 before the call.
VELMONT_AVX2 int fillOverRowAvx2(uint32_t* dst, int count, uint32_t color, uint32_t a) {
    const __m256i zero = _mm256_setzero_si256();
    // All eight pixels are the same colour, so the low unpack alone serves both halves of the
    // destination.
    __m256i s16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(color | 0xFF000000u)), zero);
    __m256i sa = _mm256_mullo_epi16(s16, _mm256_set1_epi16(static_cast<short>(a)));
    __m256i ia = _mm256_set1_epi16(static_cast<short>(255 - a));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        __m256i lo = div255x16(_mm256_add_epi16(sa, _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), ia)));
        __m256i hi = div255x16(_mm256_add_epi16(sa, _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), ia)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

VELMONT_AVX2 int swapRedBlueRowAvx2(uint32_t* out, const uint32_t* src, int count) {
    // The byte shuffle picks within each 128-bit half, so the same sixteen indices stand twice. In
    // each pixel bytes 0 and 2 change places, while 1 and 3 stay.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15, 2, 1, 0, 3,
                                           6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_shuffle_epi8(p, order));
    }
    return i;
}

// Four output pixels from eight texels, as 16-bit lanes: outputs 0 and 1 in
// the low half, 2 and 3 in the high one (the arithmetic of bilinearHalfRow).
VELMONT_AVX2 inline __m256i halveFour(const uint32_t* t, const uint32_t* b, __m256i wiy, __m256i wy,
                                      __m256i wx) {
    // The vertical step comes first. Weights are in 256ths and each pair adds up to 256, so a sum
    // is at most 255 * 256 = 65280 and fits a lane. The shift drops the fraction: 100 above 200
    // with fy 64 gives 19200 + 12800 = 32000, then 125.
    const __m256i zero = _mm256_setzero_si256();
    __m256i t8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t));
    __m256i b8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    __m256i v0 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t8, zero), wiy),
                                                    _mm256_mullo_epi16(_mm256_unpacklo_epi8(b8, zero), wy)),
                                   8);
    __m256i v1 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t8, zero), wiy),
                                                    _mm256_mullo_epi16(_mm256_unpackhi_epi8(b8, zero), wy)),
                                   8);
    // Each half of p0 and p1 holds a weighted left texel below a weighted right one. The 64-bit
    // unpacks gather the lefts in one register and the rights in the other, so a single add
    // finishes four pixels.
    __m256i p0 = _mm256_mullo_epi16(v0, wx), p1 = _mm256_mullo_epi16(v1, wx);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(p0, p1), _mm256_unpackhi_epi64(p0, p1)),
                             8);
}

VELMONT_AVX2 int bilinearHalfRowAvx2(uint32_t* out, const uint32_t* top, const uint32_t* bottom, int a0,
                                     uint32_t fx, int count, uint32_t fy) {
    const __m256i wy = _mm256_set1_epi16(static_cast<short>(fy));
    const __m256i wiy = _mm256_set1_epi16(static_cast<short>(256 - fy));
    const auto sx = static_cast<short>(fx), six = static_cast<short>(256 - fx);
    const __m256i wx =
        _mm256_setr_epi16(six, six, six, six, sx, sx, sx, sx, six, six, six, six, sx, sx, sx, sx);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // Each output uses two neighbouring texels and the next output starts two further on, so
        // eight outputs read sixteen texels from each row.
        const int a = a0 + 2 * i;
        __m256i first = halveFour(top + a, bottom + a, wiy, wy, wx);
        __m256i second = halveFour(top + a + 8, bottom + a + 8, wiy, wy, wx);
        // The pack interleaves the halves: outputs 0 1 4 5 2 3 6 7.
        __m256i packed = _mm256_packus_epi16(first, second);
        // Here the halves don't cancel out as in the blending loops, because halveFour already
        // returns its outputs in order. Taking the 64-bit quarters as 0, 2, 1, 3 restores 0 to 7.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return i;
}

VELMONT_AVX2 int modulateRowAvx2(uint32_t* out, const uint32_t* src, int count, uint32_t m) {
    const __m256i zero = _mm256_setzero_si256();
    // The factor is widened once and is the same for each pixel, so one register serves both the
    // low and high unpacks.
    const __m256i m16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(m)), zero);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i lo = div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), m16));
        __m256i hi = div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), m16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}
} // namespace
#endif

#if defined(__SSE2__)
namespace {
// (x + 128 + ((x + 128) >> 8)) >> 8 per 16-bit lane: x / 255 rounded.
inline __m128i div255x8(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// Alpha of each pixel spread over its four 16-bit lanes.
inline __m128i spreadAlpha(__m128i pixels16) {
    // Counterpart of spreadAlpha16 for two pixels: lanes 3 and 7 hold the alphas.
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

// For 15 pixels with AVX2, eight go to the helper, four to the SSE2 loop and three to over(). A
// count of zero or less leaves the row untouched, as no loop runs.
void overRow(uint32_t* dst, const uint32_t* src, int count) {
    int i = 0;
#if defined(VELMONT_PIXEL_AVX2)
    if (hasAvx2()) i = overRowAvx2(dst, src, count);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // _mm_set_epi16 lists the highest lane first, so the 255s land in lanes 3 and 7, the alphas.
    const __m128i alphaOne = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    for (; i + 4 <= count; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i alpha = _mm_and_si128(s, alphaMask);
        int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask));
        if (opaque == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        // Colour is ignored in this test: with straight alpha, a source alpha of 0 gives colour a
        // weight of 0.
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

// The premultiplied counterpart of overRow, with the same hand-over of the index between stages.
// Giving it straight-alpha pixels would make translucent ones too bright, since it never
// multiplies the source by its alpha.
void overPremultipliedRow(uint32_t* dst, const uint32_t* src, int count) {
    int i = 0;
#if defined(VELMONT_PIXEL_AVX2)
    if (hasAvx2()) i = overPremultipliedRowAvx2(dst, src, count);
#endif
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
        // Also unlike overRow's test, which looks at alpha alone: colour under alpha 0 counts here
        // and must reach the add.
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

// Each tap names the two texel columns of an output pixel and the weight of the right one in
// 256ths; `fy` is the weight of the bottom row. Taps may jump by any distance, so pixels are done
// one at a time and the vector holds the four channels of a texel pair.
void bilinearRow(uint32_t* out, const uint32_t* top, const uint32_t* bottom, const BilinearTap* taps,
                 int count, uint32_t fy) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i wiy = _mm_set1_epi16(static_cast<short>(256 - fy));
    for (int i = 0; i < count; ++i) {
        const BilinearTap& t = taps[i];
        // The path below reads eight bytes from column a, which covers b only when b is the next
        // column. At an edge that read could pass the end of the row, so both texels are looked up
        // by index instead.
        if (t.b != t.a + 1) { // a clamped edge
            out[i] = bilerp(top[t.a], top[t.b], bottom[t.a], bottom[t.b], t.f, fy);
            continue;
        }
        uint64_t topPair = 0, bottomPair = 0;
        // memcpy reads the pair without requiring 8-byte alignment, which a pointer to 32-bit
        // pixels doesn't promise.
        std::memcpy(&topPair, top + t.a, 8);
        std::memcpy(&bottomPair, bottom + t.a, 8);
        __m128i t16 = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(topPair)), zero);
        __m128i b16 = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(bottomPair)), zero);
        // [left | right] after the vertical step.
        __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t16, wiy), _mm_mullo_epi16(b16, wy)), 8);
        auto fx = static_cast<short>(t.f), ix = static_cast<short>(256 - t.f);
        // Highest lane first: the right texel's weight goes to the upper four lanes, where the
        // unpack put that texel.
        __m128i w = _mm_set_epi16(fx, fx, fx, fx, ix, ix, ix, ix);
        __m128i p = _mm_mullo_epi16(v, w);
        // Shifting by eight bytes lays the right texel over the left, and the low four lanes of
        // the sum are the result. Left 100 and right 200 with a weight of 128 give 38400, then
        // 150.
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

// A faster form of bilinearRow for taps that advance by exactly two texels and share one weight.
// The caller must make sure that columns a0 to a0 + 2 * count - 1 exist in both rows, since no
// edge is clamped here.
void bilinearHalfRow(uint32_t* out, const uint32_t* top, const uint32_t* bottom, int a0, uint32_t fx,
                     int count, uint32_t fy) {
    int i = 0;
#if defined(VELMONT_PIXEL_AVX2)
    if (hasAvx2()) i = bilinearHalfRowAvx2(out, top, bottom, a0, fx, count, fy);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wy = _mm_set1_epi16(static_cast<short>(fy));
    const __m128i wiy = _mm_set1_epi16(static_cast<short>(256 - fy));
    const auto sx = static_cast<short>(fx), six = static_cast<short>(256 - fx);
    // Written from the highest lane down, so the left weight is in the low lanes, the same layout
    // the AVX2 version writes with setr.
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
        // A 128-bit pack keeps its operands in order, so outputs 0 1 and 2 3 need no permute.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(first, second));
    }
#endif
    for (; i < count; ++i) {
        const int a = a0 + 2 * i;
        out[i] = bilerp(top[a], top[a + 1], bottom[a], bottom[a + 1], fx, fy);
    }
}

// Blends one straight-alpha colour over the row. Clear colours return at once and opaque ones
// become a plain store, so the loops below see alphas 1 to 254 only.
void fillOverRow(uint32_t* dst, int count, uint32_t color) {
    uint32_t a = color >> 24;
    if (a == 0 || count <= 0) return;
    if (a == 255) {
        setRow(dst, count, color);
        return;
    }
    int i = 0;
#if defined(VELMONT_PIXEL_AVX2)
    if (hasAvx2()) i = fillOverRowAvx2(dst, count, color, a);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Source times alpha (alpha lane as 255), the same for every pixel.
    __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color | 0xFF000000u)), zero);
    // This half of the sum is computed once, and each group adds just its own destination part.
    // Channel 100 with alpha 51 gives 5100; over 200 it gains 200 * 204 = 40800, and 45900 / 255
    // is 180.
    __m128i sa = _mm_mullo_epi16(s16, _mm_set1_epi16(static_cast<short>(a)));
    __m128i ia = _mm_set1_epi16(static_cast<short>(255 - a));
    for (; i + 4 <= count; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i lo = div255x8(_mm_add_epi16(sa, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia)));
        __m128i hi = div255x8(_mm_add_epi16(sa, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    // Takes the unchanged colour, not the one with alpha forced to 255, as over() gets the alpha
    // from it.
    for (; i < count; ++i)
        dst[i] = over(color, dst[i]);
}

// Overwrites without blending, alpha included. Sixteen pixels go per step, then four, then one, so
// a short row passes straight to the smaller steps.
void setRow(uint32_t* dst, int count, uint32_t color) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(color));
    for (; i + 16 <= count; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 4), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 12), four);
    }
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), four);
#endif
    for (; i < count; ++i)
        dst[i] = color;
}

// Each group is loaded before it is stored, so `out` may be the same pointer as `src`; rows that
// overlap with an offset would read pixels already swapped.
void swapRedBlueRow(uint32_t* out, const uint32_t* src, int count) {
    int i = 0;
#if defined(VELMONT_PIXEL_AVX2)
    if (hasAvx2()) i = swapRedBlueRowAvx2(out, src, count);
#endif
#if defined(__SSE2__)
    const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
    const __m128i low = _mm_set1_epi32(0x000000FF);
    for (; i + 4 <= count; i += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // 0xFF112233 becomes 0xFF332211: alpha and the middle colour stay, the low byte moves up
        // 16 bits and the third comes down. The mask after the right shift removes the alpha that
        // came down with it.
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

// Multiplies each channel, alpha included, by the same channel of `m` over 255, so 255 keeps a
// channel and 0 clears it; 128 by 128 gives 16384, then 64. Works in place when `out` equals
// `src`, as the load comes first.
void modulateRow(uint32_t* out, const uint32_t* src, int count, uint32_t m) {
    int i = 0;
#if defined(VELMONT_PIXEL_AVX2)
    if (hasAvx2()) i = modulateRowAvx2(out, src, count, m);
#endif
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
