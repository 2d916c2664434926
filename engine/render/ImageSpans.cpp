#include "engine/render/ImageSpans.h"

#include <algorithm>

#include "engine/render/Image.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {
// Every one of the four pixels at `p` has alpha `alpha`.
bool allAlpha(const uint32_t* p, uint32_t alpha) {
#if defined(__SSE2__)
    __m128i a = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 24);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_set1_epi32(static_cast<int>(alpha)))) == 0xFFFF;
#else
    return (p[0] >> 24) == alpha && (p[1] >> 24) == alpha && (p[2] >> 24) == alpha && (p[3] >> 24) == alpha;
#endif
}

// No one of the four pixels at `p` has alpha `alpha`.
bool noAlpha(const uint32_t* p, uint32_t alpha) {
#if defined(__SSE2__)
    __m128i a = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 24);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, _mm_set1_epi32(static_cast<int>(alpha)))) == 0;
#else
    return (p[0] >> 24) != alpha && (p[1] >> 24) != alpha && (p[2] >> 24) != alpha && (p[3] >> 24) != alpha;
#endif
}

// The first column from `x` (at most `end`) whose alpha is `alpha` (when
// `equal` is false) or is not `alpha` (when it is true): a run skipped four
// pixels at a time.
int skipAlpha(const uint32_t* row, int x, int end, uint32_t alpha, bool equal) {
    while (x + 4 <= end && (equal ? allAlpha(row + x, alpha) : noAlpha(row + x, alpha)))
        x += 4;
    while (x < end && ((row[x] >> 24) == alpha) == equal)
        ++x;
    return x;
}
} // namespace

AlphaSpan alphaSpanOfRow(const uint32_t* row, int width) {
    const int first = skipAlpha(row, 0, width, 0, true);
    int last = width;
    while (last - 4 >= first && allAlpha(row + last - 4, 0))
        last -= 4;
    while (last > first && (row[last - 1] >> 24) == 0)
        --last;
    // The longest run of opaque pixels.
    int bestFirst = first, bestLast = first;
    for (int x = skipAlpha(row, first, last, 255, false); x < last; x = skipAlpha(row, x, last, 255, false)) {
        const int runStart = x;
        x = skipAlpha(row, x, last, 255, true);
        if (x - runStart > bestLast - bestFirst) {
            bestFirst = runStart;
            bestLast = x;
        }
    }
    return {first, last, bestFirst, bestLast};
}

void AlphaSpans::start(int pictureWidth, int pictureHeight) {
    width = std::max(0, pictureWidth);
    const int height = std::max(0, pictureHeight);
    rows.assign(static_cast<size_t>(height), AlphaSpan{0, 0, 0, 0});
    opaque = width > 0 && height > 0;
    transparent = true;
    rowsSet = 0;
}

void AlphaSpans::setRow(int y, const uint32_t* row) {
    if (y < 0 || static_cast<size_t>(y) >= rows.size()) return;
    const AlphaSpan span = alphaSpanOfRow(row, width);
    rows[static_cast<size_t>(y)] = span;
    if (opaque && (span.first != 0 || span.opaqueFirst != 0 || span.opaqueLast != width)) opaque = false;
    if (span.first != span.last) transparent = false;
    ++rowsSet;
}

void AlphaSpans::analyse(const Image& image) {
    start(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        setRow(y, image.row(y));
}

bool AlphaSpans::fits(int pictureWidth, int pictureHeight) const {
    return width == std::max(0, pictureWidth) && pictureHeight >= 0 &&
           rows.size() == static_cast<size_t>(pictureHeight) && rowsSet == pictureHeight;
}

} // namespace engine
