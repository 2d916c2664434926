/*
 * Checks the alpha spans of pictures, which record for a row where its visible pixels begin and
 * end and where its longest opaque run lies. A slow pixel by pixel search gives the expected
 * spans, and the parameterised test compares them with those from direct analysis, from a texture
 * and from the PNG decoder. Further tests cover when a texture drops or refuses spans it was
 * given. The last ones follow the memory of large pictures through clearing, reuse and release,
 * also in a forked child.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/ImageSpans.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// The spans as a pixel by pixel search finds them.
AlphaSpans searched(const Image& image) {
    AlphaSpans want;
    want.width = image.width();
    want.rowsSet = image.height();
    // A picture without pixels counts as transparent and not as opaque; the loop below never runs
    // for it, so these starting values are the result.
    want.opaque = !image.empty();
    want.transparent = true;
    for (int y = 0; y < image.height(); ++y) {
        const int w = image.width();
        auto alpha = [&](int x) { return image.pixel(x, y).a; };
        // The visible part is the half-open range from first to last. In a fully clear row first
        // runs up to the width and last stays there, so a clear row 9 pixels wide gives 9,9 for
        // both ranges.
        int first = 0, last = w;
        while (first < w && alpha(first) == 0)
            ++first;
        while (last > first && alpha(last - 1) == 0)
            --last;
        // Tries a run from each x and keeps the longest. The strict comparison lets the leftmost
        // of equally long runs win. In the "odd width" picture a row has alpha 40, then five
        // pixels of 255, then 0, which gives visible 0,6 and opaque 1,6.
        int bestFirst = first, bestLast = first;
        for (int x = first; x < last; ++x) {
            int end = x;
            while (end < last && alpha(end) == 255)
                ++end;
            if (end - x > bestLast - bestFirst) {
                bestFirst = x;
                bestLast = end;
            }
        }
        want.rows.push_back({first, last, bestFirst, bestLast});
        // One row that is not opaque from edge to edge clears the flag for the whole picture, and
        // one visible pixel does the same for transparent.
        want.opaque = want.opaque && first == 0 && bestFirst == 0 && bestLast == w;
        want.transparent = want.transparent && first == last;
    }
    return want;
}

std::string describe(const AlphaSpans& spans) {
    std::string out = "opaque " + std::to_string(spans.opaque) + " transparent " +
                      std::to_string(spans.transparent) + " rows " + std::to_string(spans.rowsSet) + ":";
    for (const AlphaSpan& s : spans.rows)
        out += " [" + std::to_string(s.first) + "," + std::to_string(s.last) + " " +
               std::to_string(s.opaqueFirst) + "," + std::to_string(s.opaqueLast) + "]";
    return out;
}

struct Picture {
    // Also becomes the test's name once its spaces are replaced, so two pictures must not share
    // one.
    const char* name;
    int width, height;
    // Colour of a pixel (alpha in the top byte).
    std::function<uint32_t(int x, int y)> pixel;
};

// The mask keeps the colour out of the alpha byte. Clear pixels can have a colour too: x 1, y 0
// has colour 37 even at alpha 0, so code that tests the whole pixel instead of its alpha gives
// wrong spans.
uint32_t withAlpha(uint32_t alpha, int x, int y) {
    return alpha << 24 | static_cast<uint32_t>((x * 37 + y * 11) & 0xFFFFFF);
}

const Picture kPictures[] = {
    {"opaque", 13, 5, [](int x, int y) { return withAlpha(255, x, y); }},
    {"clear", 9, 4, [](int x, int y) { return withAlpha(0, x, y); }},
    {"partly", 6, 3, [](int x, int y) { return withAlpha(128, x, y); }},
    {"holes", 21, 7,
     [](int x, int y) {
         // Row 0 is clear at 0, 5, 10, 15 and 20, with four opaque runs of 4 pixels between. The
         // tie goes to the leftmost, so its spans are 1,20 and 1,5.
         return withAlpha((x + y) % 5 == 0 ? 0 : (x * y) % 7 == 3 ? 90 : 255, x, y);
     }},
    {"figure with clear margins", 31, 9,
     [](int x, int y) {
         // The margins grow by a pixel a row on both sides, and the column at 15 splits the opaque
         // part. Row 0 is visible over 4,27 with two runs of 11 pixels, of which 4,15 is kept.
         return withAlpha(x < 4 + y || x > 26 - y ? 0 : x == 15 ? 200 : 255, x, y);
     }},
    {"odd width", 7, 6, [](int x, int y) { return withAlpha(x == 6   ? 0
                                                            : x == 0 ? 40
                                                                     : 255,
                                                            x, y); }},
    {"empty rows", 10, 8, [](int x, int y) { return withAlpha(y % 3 == 1 ? 0
                                                              : x > 2    ? 255
                                                                         : 0,
                                                              x, y); }},
    {"one opaque pixel", 1, 1, [](int x, int y) { return withAlpha(255, x, y); }},
    {"one clear pixel", 1, 1, [](int x, int y) { return withAlpha(0, x, y); }},
    {"runs of every length", 37, 12,
     [](int x, int y) {
         // Row y has opaque runs of y + 1 pixels, from single pixels in row 0 to 12 in the last
         // row.
         return withAlpha((x / (1 + y)) % 2 == 0 ? 255 : (x + y) % 3 == 0 ? 0 : 17, x, y);
     }},
    {"nothing", 0, 0, [](int, int) { return 0u; }},
};

Image make(const Picture& picture) {
    Image image(picture.width, picture.height);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.row(y)[x] = picture.pixel(x, y);
    return image;
}

class PictureSpans : public ::testing::TestWithParam<Picture> {};

// However the spans come (computed at a texture's first drawing or by the
// decoder row by row), they are what a pixel by pixel search finds. (Other
// kinds of PNG, decoded whole before their spans are found, are in
// ImageTest.cpp.)
TEST_P(PictureSpans, HandedOverEqualThoseATextureComputes) {
    const Image image = make(GetParam());
    const AlphaSpans want = searched(image);

    AlphaSpans analysed;
    analysed.analyse(image);
    EXPECT_EQ(analysed, want) << describe(analysed) << "\nwant " << describe(want);

    const auto computed = Texture::create(image);
    // A texture made without spans has none yet; the queries below make it find them.
    EXPECT_FALSE(computed->hasCurrentSpans());
    EXPECT_EQ(computed->rowSpans(), want.rows);
    EXPECT_EQ(computed->isOpaque(), want.opaque);
    EXPECT_EQ(computed->isFullyTransparent(), want.transparent);

    if (image.empty()) return; // a PNG has at least one pixel
    Image::readyDecoders();
    // PNG is lossless, so the spans of the original picture must also be those of the decoded one.
    const std::vector<uint8_t> bytes = image.encodePng();
    ASSERT_FALSE(bytes.empty());
    AlphaSpans decodedSpans;
    std::string error;
    auto decoded = Image::decode(bytes, &error, &decodedSpans);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decodedSpans, want) << describe(decodedSpans) << "\nwant " << describe(want);
    // The picture is moved into the texture together with its spans, which are current at once
    // without another search.
    const auto handedOver = Texture::create(std::move(*decoded), decodedSpans);
    EXPECT_TRUE(handedOver->hasCurrentSpans());
    EXPECT_EQ(handedOver->rowSpans(), computed->rowSpans());
    EXPECT_EQ(handedOver->isOpaque(), computed->isOpaque());
    EXPECT_EQ(handedOver->isFullyTransparent(), computed->isFullyTransparent());
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureSpans, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& param) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "odd width" becomes "odd_width". The cast is needed because isalnum
                             // is undefined for negative char values.
                             std::string name;
                             for (const char* c = param.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(TextureSpans, ChangedAfterItWasMadeIsAnalysedAgain) {
    Image image(8, 3, {10, 20, 30, 255});
    AlphaSpans spans;
    spans.analyse(image);
    auto texture = Texture::create(image, spans);
    ASSERT_TRUE(texture->isOpaque());
    texture->mutableImage().setPixel(0, 1, Color4B::TRANSPARENT);
    texture->mutableImage().setPixel(5, 1, {1, 1, 1, 100});
    // Writing through mutableImage does not itself announce the change; this call is followed by
    // the old spans no longer being current.
    texture->markModified();
    EXPECT_FALSE(texture->hasCurrentSpans());
    EXPECT_FALSE(texture->isOpaque());
    // Pixel 0 is clear, so the row starts at 1. Pixel 5 is only partly opaque and splits the rest
    // into 1,5 and 6,8, of which the first is longer.
    EXPECT_EQ(texture->rowSpans()[1], (AlphaSpan{1, 8, 1, 5}));
    EXPECT_EQ(texture->rowSpans()[0], (AlphaSpan{0, 8, 0, 8}));
    EXPECT_TRUE(texture->hasCurrentSpans());
    texture->mutableImage().fill(Color4B::TRANSPARENT);
    texture->markModified();
    EXPECT_TRUE(texture->isFullyTransparent());
}

// Spans of another picture's size (or cut short by a decoder that failed)
// are not taken: the texture finds its own.
TEST(TextureSpans, SpansThatDoNotFitAreComputedAgain) {
    const Image image(6, 4, {1, 2, 3, 255});
    AlphaSpans other;
    // One row taller than the picture.
    other.analyse(Image(6, 5));
    AlphaSpans cutShort;
    // Announces four rows but delivers one, as a decoder that stops early would.
    cutShort.start(6, 4);
    cutShort.setRow(0, image.row(0));
    for (const AlphaSpans& spans : {other, cutShort, AlphaSpans{}}) {
        auto texture = Texture::create(image, spans);
        EXPECT_FALSE(texture->hasCurrentSpans());
        EXPECT_TRUE(texture->isOpaque());
        EXPECT_EQ(texture->rowSpans().size(), 4u);
    }
}

TEST(ImageDecode, BrokenPictureLeavesNoSpansToTakeOver) {
    Image image(16, 16, {1, 2, 3, 255});
    std::vector<uint8_t> bytes = image.encodePng();
    // The end chunk takes 12 of these 30 bytes, so the cut reaches into the pixel data.
    bytes.resize(bytes.size() - 30); // the end of the pixel data and the end chunk
    AlphaSpans spans;
    EXPECT_FALSE(Image::decode(bytes, nullptr, &spans));
    EXPECT_FALSE(spans.fits(16, 16));
}

// Large pictures' pages are given back on a thread of their own, or taken
// over by the next picture of their size; either way a new large picture of
// transparent pixels starts clear, and one of a colour has it everywhere.
TEST(ImagePixels, LargePictureIsGivenBackAndFreshOnesStartClear) {
    // Leaves nonzero pixels in memory that is then released, so a buffer taken over without
    // clearing would show them.
    for (int round = 0; round < 3; ++round) {
        Image dirty(1024, 512, {9, 9, 9, 9});
        dirty.setPixel(1023, 511, {1, 2, 3, 4});
    }
    {
        const Image reused(1024, 512);
        for (int y = 0; y < reused.height(); y += 7)
            for (int x = 0; x < reused.width(); x += 5)
                ASSERT_EQ(reused.pixel(x, y), Color4B::TRANSPARENT) << x << ", " << y;
        // The steps of 5 miss column 1023, so the corner that was dirtied above is checked by
        // itself.
        ASSERT_EQ(reused.pixel(1023, 511), Color4B::TRANSPARENT);
        const Image coloured(1024, 512, {4, 5, 6, 7});
        EXPECT_EQ(coloured.pixel(1023, 511), Color4B(4, 5, 6, 7));
        EXPECT_EQ(coloured.pixel(0, 0), Color4B(4, 5, 6, 7));
    }
    // The address and size outlive the picture so that the mapping can be probed later; the memory
    // is not read through them.
    void* pages = nullptr;
    size_t bytes = 0;
    {
        Image large(1024, 512);
        pages = large.data();
        bytes = static_cast<size_t>(large.width()) * static_cast<size_t>(large.height()) * 4;
        for (int y = 0; y < large.height(); y += 97)
            for (int x = 0; x < large.width(); x += 13)
                ASSERT_EQ(large.pixel(x, y), Color4B::TRANSPARENT);
        large.fill({4, 5, 6, 7});
        Image filled(1024, 512, {4, 5, 6, 7});
        EXPECT_EQ(filled.pixel(1023, 511), Color4B(4, 5, 6, 7));
    }
    // Pages may be given back on another thread, so the probe has to wait for it. No picture may
    // be made in between either, as it could take the pages over.
    detail::waitForFreedPixels();
    if (!detail::zeroedOnAllocation(bytes)) GTEST_SKIP() << "pixels on the heap in this build";
    // msync on pages no longer mapped fails with ENOMEM.
    errno = 0;
    EXPECT_EQ(::msync(pages, bytes, MS_ASYNC), -1);
    EXPECT_EQ(errno, ENOMEM);
}

// A forked child has no thread to give pages back: it frees its own.
TEST(ImagePixels, ForkedChildFreesLargePicturesItself) {
    { Image warm(1024, 512, {1, 1, 1, 1}); } // the parent's thread is running
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A failed expectation in the child would not reach the parent's test result, so the
        // outcome travels in the exit status.
        bool clear = true;
        for (int round = 0; round < 4; ++round) {
            Image large(1024, 512);
            clear = clear && large.pixel(1023, 511) == Color4B::TRANSPARENT;
            // Dirties the pages before they are freed at the end of the round, so the next round
            // would notice them coming back uncleared.
            large.fill({2, 2, 2, 2});
        }
        ::_exit(clear ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells a child that ended by itself from one killed by a signal, such as a crash while
    // freeing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
