#include "engine/render/Texture.h"

#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

std::shared_ptr<Texture> Texture::create(Image image) {
    return std::make_shared<Texture>(std::move(image));
}

namespace {
std::atomic<uint64_t> nextId{1};
} // namespace

Texture::Texture(Image image) : image_(std::move(image)), id_(nextId++) {}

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

void Texture::analyse() const {
    if (analysedVersion_ == version_) return;
    int w = image_.width(), h = image_.height();
    spans_.assign(static_cast<size_t>(std::max(0, h)), Span{0, 0, 0, 0});
    bool opaque = w > 0 && h > 0;
    bool transparent = true;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = image_.row(y);
        int first = skipAlpha(row, 0, w, 0, true);
        int last = w;
        while (last - 4 >= first && allAlpha(row + last - 4, 0))
            last -= 4;
        while (last > first && (row[last - 1] >> 24) == 0)
            --last;
        // The longest run of opaque pixels.
        int bestFirst = first, bestLast = first;
        for (int x = skipAlpha(row, first, last, 255, false); x < last;
             x = skipAlpha(row, x, last, 255, false)) {
            int runStart = x;
            x = skipAlpha(row, x, last, 255, true);
            if (x - runStart > bestLast - bestFirst) {
                bestFirst = runStart;
                bestLast = x;
            }
        }
        spans_[static_cast<size_t>(y)] = {first, last, bestFirst, bestLast};
        if (opaque && (first != 0 || bestFirst != 0 || bestLast != w)) opaque = false;
        if (first != last) transparent = false;
    }
    opaque_ = opaque;
    transparent_ = transparent;
    analysedVersion_ = version_;
}

const std::vector<Texture::Span>& Texture::rowSpans() const {
    analyse();
    return spans_;
}

bool Texture::isOpaque() const {
    analyse();
    return opaque_;
}

bool Texture::isFullyTransparent() const {
    analyse();
    return transparent_;
}

} // namespace engine
