#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class Image;

// Of one row of a picture: the columns [first, last) holding any pixel with
// alpha above 0 (drawing skips the rest), and within them the longest run
// [opaqueFirst, opaqueLast) of fully opaque pixels (drawing copies it).
struct AlphaSpan {
    int32_t first;
    int32_t last;
    int32_t opaqueFirst;
    int32_t opaqueLast;
    friend bool operator==(const AlphaSpan&, const AlphaSpan&) = default;
};

AlphaSpan alphaSpanOfRow(const uint32_t* row, int width);

// The spans of every row of a picture and what they say of the whole. A
// decoder fills them row by row while each row is still in the cache; a
// texture computes them at its first drawing otherwise.
struct AlphaSpans {
    std::vector<AlphaSpan> rows;
    int width = 0;
    // Every pixel fully opaque (an empty picture is not).
    bool opaque = false;
    // Every pixel has alpha 0 (an empty picture counts as such).
    bool transparent = true;
    int rowsSet = 0;

    // Sized for a picture whose rows then each come once through setRow().
    void start(int pictureWidth, int pictureHeight);
    void setRow(int y, const uint32_t* row);
    // All rows of `image` at once (the storage is reused).
    void analyse(const Image& image);
    // Complete for a picture of this size (every row set).
    bool fits(int pictureWidth, int pictureHeight) const;

    friend bool operator==(const AlphaSpans&, const AlphaSpans&) = default;
};

} // namespace engine
