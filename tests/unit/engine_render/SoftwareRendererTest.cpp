/*
 * Checks the software renderer by drawing into small images and reading single pixels back, and
 * checks the pixel arithmetic it shares with textures. A renderer is built on a target image and
 * writes into that image, so a test fills the target, draws, and then inspects the same object.
 * Blending is covered by a table of one-pixel cases, while scaling, clipping, clearing and
 * non-finite coordinates have tests of their own. The row functions in pixel are compared bit for
 * bit with their one-pixel counterparts, and a texture's row spans must follow changes announced
 * through markModified().
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/render/PixelOps.h"
#include "engine/render/SoftwareRenderer.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// One row of the blend table: src is drawn over a target holding dst, and expected is what the
// target must hold afterwards. Colours are in the form the blend function takes, so the
// premultiplied case has a source already scaled by its alpha.
struct BlendCase {
    const char* name;
    Color4B src;
    Color4B dst;
    BlendFunc blend;
    Color4B expected;
};

class BlendTable : public ::testing::TestWithParam<BlendCase> {};

TEST_P(BlendTable, OnePixel) {
    const auto& c = GetParam();
    Image target(1, 1, c.dst);
    SoftwareRenderer renderer(target);
    renderer.fillRect({0, 0}, {1, 1}, c.src, c.blend);
    Color4B got = target.pixel(0, 0);
    // One step of tolerance per channel leaves the rounding of the blend open. In "premultiplied
    // half" the blue is 254 * 127 / 255 = 126.5, so 126 and 127 must both pass.
    EXPECT_NEAR(got.r, c.expected.r, 1) << c.name;
    EXPECT_NEAR(got.g, c.expected.g, 1) << c.name;
    EXPECT_NEAR(got.b, c.expected.b, 1) << c.name;
    EXPECT_NEAR(got.a, c.expected.a, 1) << c.name;
}

// The expected values follow source * factor + destination * factor, held at 255. "half over"
// gives red 255 * 128 / 255 = 128 and blue 255 * 127 / 255 = 127; "additive" gives red 100 + 200 =
// 300, stored as 255; "destination colour doubles" gives 60 * 255 / 255 + 60 = 120. In "over
// transparent" the alpha stays 64: alpha composes as coverage and is not multiplied by itself,
// which would give 16.
INSTANTIATE_TEST_SUITE_P(
    Blends, BlendTable,
    ::testing::Values(
        BlendCase{"opaque over",
                  {10, 20, 30, 255},
                  {200, 200, 200, 255},
                  BlendFunc::ALPHA_NON_PREMULTIPLIED,
                  {10, 20, 30, 255}},
        BlendCase{"half over",
                  {255, 0, 0, 128},
                  {0, 0, 255, 255},
                  BlendFunc::ALPHA_NON_PREMULTIPLIED,
                  {128, 0, 127, 255}},
        BlendCase{"over transparent keeps coverage",
                  {255, 255, 255, 64},
                  {0, 0, 0, 0},
                  BlendFunc::ALPHA_NON_PREMULTIPLIED,
                  {64, 64, 64, 64}},
        BlendCase{"clear source changes nothing",
                  {255, 255, 255, 0},
                  {9, 8, 7, 255},
                  BlendFunc::ALPHA_NON_PREMULTIPLIED,
                  {9, 8, 7, 255}},
        BlendCase{"premultiplied half",
                  {128, 0, 0, 128},
                  {0, 0, 254, 255},
                  BlendFunc::ALPHA_PREMULTIPLIED,
                  {128, 0, 127, 255}},
        BlendCase{
            "additive", {100, 100, 100, 255}, {200, 50, 0, 255}, BlendFunc::ADDITIVE, {255, 150, 100, 255}},
        BlendCase{"destination colour doubles",
                  {255, 255, 255, 255},
                  {60, 30, 0, 255},
                  BlendFunc{BlendFactor::DstColor, BlendFactor::One},
                  {120, 60, 0, 255}},
        BlendCase{"copy", {1, 2, 3, 255}, {200, 200, 200, 255}, BlendFunc::DISABLE, {1, 2, 3, 255}}),
    [](const auto& p) {
        // GoogleTest accepts letters, digits and underscores in a parameter name, and the names
        // must differ within the suite. "half over" becomes half_over. The cast matters because
        // isalnum is undefined for a negative char.
        std::string n = p.param.name;
        for (auto& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(SoftwareRenderer, MirroredCornersFlipThePicture) {
    Image picture(2, 1);
    picture.setPixel(0, 0, {255, 0, 0, 255});
    picture.setPixel(1, 0, {0, 0, 255, 255});
    Texture texture(std::move(picture));
    Image target(2, 1, Color4B::BLACK);
    SoftwareRenderer renderer(target);
    // The first corner lies to the right of the second, and texel column 0 belongs to the first
    // corner. Target x = 1 therefore shows red and x = 0 shows blue.
    renderer.drawTexture(texture, Rect(0, 0, 2, 1), {2, 0}, {0, 1}, Color4B::WHITE,
                         BlendFunc::ALPHA_NON_PREMULTIPLIED, false);
    EXPECT_EQ(target.pixel(0, 0), Color4B(0, 0, 255, 255));
    EXPECT_EQ(target.pixel(1, 0), Color4B(255, 0, 0, 255));
}

TEST(SoftwareRenderer, LinearFilterBlendsNeighboursWhenScaledUp) {
    Image picture(2, 1);
    picture.setPixel(0, 0, {0, 0, 0, 255});
    picture.setPixel(1, 0, {255, 255, 255, 255});
    Texture texture(std::move(picture));
    Image target(8, 1, Color4B::BLACK);
    SoftwareRenderer renderer(target);
    // Two texels are stretched over eight pixels, four pixels to a texel. Measured between texel
    // centres, pixel 3 sits at 3.5 / 4 - 0.5 = 0.375, about 96, and pixel 4 at 0.625, about 159.
    // Pixels 0 and 7 fall outside the two centres and are clamped to the edge texels.
    renderer.drawTexture(texture, Rect(0, 0, 2, 1), {0, 0}, {8, 1}, Color4B::WHITE,
                         BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    // Edges keep the texel colours, the middle is a ramp.
    EXPECT_EQ(target.pixel(0, 0).r, 0);
    EXPECT_EQ(target.pixel(7, 0).r, 255);
    EXPECT_GT(target.pixel(4, 0).r, 100);
    EXPECT_LT(target.pixel(3, 0).r, 155);
    // The ramp may have equal neighbours but must not step back, which would show a wrong weight
    // or swapped texels.
    for (int x = 1; x < 8; ++x)
        EXPECT_GE(target.pixel(x, 0).r, target.pixel(x - 1, 0).r);
}

TEST(SoftwareRenderer, NearestFilterRepeatsTexels) {
    Image picture(2, 1);
    picture.setPixel(0, 0, {0, 0, 0, 255});
    picture.setPixel(1, 0, {255, 255, 255, 255});
    Texture texture(std::move(picture));
    Image target(8, 1, Color4B::BLACK);
    SoftwareRenderer renderer(target);
    renderer.drawTexture(texture, Rect(0, 0, 2, 1), {0, 0}, {8, 1}, Color4B::WHITE,
                         BlendFunc::ALPHA_NON_PREMULTIPLIED, false);
    // Pixel 3 maps to 3.5 / 4 = 0.875, still texel 0, and pixel 4 to 1.125, texel 1, so the change
    // falls exactly halfway with no mixed value.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(target.pixel(x, 0).r, 0) << x;
    for (int x = 4; x < 8; ++x)
        EXPECT_EQ(target.pixel(x, 0).r, 255) << x;
}

TEST(SoftwareRenderer, DrawingOutsideTheTargetIsClippedSafely) {
    Texture texture(Image(50, 50, {255, 0, 0, 255}));
    Image target(10, 10, Color4B::BLACK);
    SoftwareRenderer renderer(target);
    // The picture overhangs the 10 x 10 target by 20 pixels on each side, so sampling has to start
    // inside the picture and not at its first texel. The ellipse and rectangle below go much
    // further, to sizes where looping over the unclipped area would not finish in reasonable time.
    renderer.drawTexture(texture, Rect(0, 0, 50, 50), {-20, -20}, {30, 30}, Color4B::WHITE,
                         BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    renderer.fillEllipse({5, 5}, 1e7f, 1e7f, {0, 255, 0, 255}, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.fillRect({-1e9f, -1e9f}, {1e9f, 1e9f}, {0, 0, 255, 128}, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // An opaque target stays opaque under a half-transparent fill: 128 + 255 * 127 / 255 = 255.
    EXPECT_EQ(target.pixel(9, 9).a, 255);
}

TEST(SoftwareRenderer, ClipLimitsDrawingAndPopRestoresIt) {
    Image target(10, 10, Color4B::BLACK);
    SoftwareRenderer renderer(target);
    // The second point is a corner, not a size. Pixels 2 to 4 are inside; read as a 5 x 5 size,
    // the clip would also take in (6, 6), which must stay black.
    renderer.pushClip({2, 2}, {5, 5});
    renderer.fillRect({0, 0}, {10, 10}, Color4B::WHITE, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(target.pixel(3, 3), Color4B::WHITE);
    EXPECT_EQ(target.pixel(6, 6), Color4B::BLACK);
    renderer.popClip();
    renderer.fillRect({0, 0}, {10, 10}, Color4B::WHITE, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(target.pixel(6, 6), Color4B::WHITE);
}

TEST(SoftwareRenderer, DiscEdgeIsAntiAliased) {
    Image target(40, 40, Color4B::BLACK);
    SoftwareRenderer renderer(target);
    renderer.fillEllipse({20, 20}, 10.3f, 10.3f, Color4B::WHITE, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(target.pixel(20, 20).r, 255);
    EXPECT_EQ(target.pixel(20, 35).r, 0);
    uint8_t edge = target.pixel(30, 20).r; // centre 30.5 is 10.5 from the middle
    // The pixel's centre is about 0.2 beyond the radius of 10.3, less than half a pixel, so the
    // disc covers part of it. A hard edge would give 0 or 255 here.
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
}

TEST(PixelOps, DivisionBy255RoundsForEveryProduct) {
    // Stepping a by 5 still reaches both 0 and 255. The reference adds 127 before dividing, which
    // rounds to the nearest: 125 gives 252 / 255 = 0, and 130 gives 257 / 255 = 1.
    for (uint32_t a = 0; a < 256; a += 5)
        for (uint32_t b = 0; b < 256; ++b)
            ASSERT_EQ(pixel::div255(a * b), (a * b + 127) / 255) << a << " " << b;
}

TEST(TextureSpans, RowsKnowWhereTheirPixelsAre) {
    Image image(10, 3);
    image.setPixel(2, 0, Color4B::WHITE);
    image.setPixel(7, 0, Color4B::WHITE);
    image.setPixel(9, 2, {0, 0, 0, 1});
    Texture texture(std::move(image));
    const auto& spans = texture.rowSpans();
    // A span is half open: first is the first pixel that is not clear, last is one past the final
    // such pixel. Pixels 2 and 7 give 2 and 8, and the clear gap between them is not recorded. An
    // empty row or an empty opaque run has both ends equal.
    EXPECT_EQ(spans[0].first, 2);
    EXPECT_EQ(spans[0].last, 8);
    EXPECT_EQ(spans[0].opaqueFirst, 2); // the first of the two equally long opaque runs
    EXPECT_EQ(spans[0].opaqueLast, 3);
    EXPECT_EQ(spans[2].opaqueFirst, spans[2].opaqueLast); // alpha 1 is not opaque
    EXPECT_EQ(spans[1].first, spans[1].last);
    EXPECT_EQ(spans[2].first, 9);
    EXPECT_FALSE(texture.isOpaque());

    // The spans were already found above, so writing pixels is not enough: markModified() has to
    // follow the write for isOpaque() and rowSpans() to see the new content.
    texture.mutableImage().fill(Color4B::WHITE);
    texture.markModified();
    EXPECT_TRUE(texture.isOpaque());
    EXPECT_EQ(texture.rowSpans()[1].last, 10);
}

} // namespace

namespace {

TEST(SoftwareRenderer, FullyTransparentPictureLeavesTheTargetUnlessItReplaces) {
    const Color4B below(90, 60, 30, 255);
    auto clear = Texture::create(Image(4, 4, Color4B(255, 255, 255, 0)));
    EXPECT_TRUE(clear->isFullyTransparent());
    struct Case {
        const char* name;
        BlendFunc blend;
        Color4B expected;
    };
    const Case cases[] = {
        {"alpha", BlendFunc::ALPHA_NON_PREMULTIPLIED, below},
        {"additive", BlendFunc::ADDITIVE, below},
        {"copy (colour replaced; alpha composes as over)", BlendFunc::DISABLE, Color4B(255, 255, 255, 255)},
    };
    for (const Case& c : cases) {
        Image target(8, 8, below);
        SoftwareRenderer renderer(target);
        // Scaled and filtered, as a clear overlay stretched over the screen.
        renderer.drawTexture(*clear, Rect(0, 0, 4, 4), {0, 0}, {8, 8}, Color4B::WHITE, c.blend, true);
        renderer.finish();
        EXPECT_EQ(target.pixel(3, 3), c.expected) << c.name;
    }
    // One pixel made visible: the picture draws again.
    clear->mutableImage().setPixel(1, 1, Color4B(0, 0, 255, 255));
    clear->markModified();
    EXPECT_FALSE(clear->isFullyTransparent());
    Image target(8, 8, below);
    SoftwareRenderer renderer(target);
    // Each texel covers 2 x 2 target pixels, so texel (1, 1) lands on x and y from 2 to 3, and (3,
    // 3) must be blue. A remembered "fully transparent" would leave it at the old colour.
    renderer.drawTexture(*clear, Rect(0, 0, 4, 4), {0, 0}, {8, 8}, Color4B::WHITE,
                         BlendFunc::ALPHA_NON_PREMULTIPLIED, false);
    renderer.finish();
    EXPECT_EQ(target.pixel(3, 3), Color4B(0, 0, 255, 255));
}

TEST(SoftwareRenderer, FirstDrawingOfAFrameIsNotWipedByTheClear) {
    // The clear waits for the first drawing, whatever its kind.
    for (int kind = 0; kind < 3; ++kind) {
        // The starting colour differs from both the clear colour and the drawing colour, so a
        // clear that gets lost shows up at (15, 15) and one that comes too late shows up at (5,
        // 5).
        Image target(20, 20, {9, 9, 9, 255});
        SoftwareRenderer renderer(target);
        renderer.clear(Color4B::BLACK);
        Texture texture(Image(4, 4, Color4B::WHITE));
        if (kind == 0)
            renderer.fillRect({0, 0}, {10, 10}, Color4B::WHITE, BlendFunc::ALPHA_NON_PREMULTIPLIED);
        if (kind == 1) renderer.fillEllipse({5, 5}, 4, 4, Color4B::WHITE, BlendFunc::ALPHA_NON_PREMULTIPLIED);
        if (kind == 2)
            renderer.drawTexture(texture, Rect(0, 0, 4, 4), {3, 3}, {7, 7}, Color4B::WHITE,
                                 BlendFunc::ALPHA_NON_PREMULTIPLIED, false);
        renderer.finish();
        EXPECT_EQ(target.pixel(5, 5), Color4B::WHITE) << kind;
        EXPECT_EQ(target.pixel(15, 15), Color4B::BLACK) << kind;
    }
}

TEST(SoftwareRenderer, NonFiniteCoordinatesDrawNothing) {
    Image target(10, 10, Color4B::BLACK);
    SoftwareRenderer renderer(target);
    Texture texture(Image(4, 4, Color4B::WHITE));
    float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // A NaN fails every ordered comparison, so range checks can let it through, and converting NaN
    // or infinity to an integer is undefined. Such coordinates have to be turned away before any
    // pixel range is worked out.
    renderer.drawTexture(texture, Rect(0, 0, 4, 4), {nan, 0}, {5, 5}, Color4B::WHITE,
                         BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    renderer.drawTexture(texture, Rect(0, 0, 4, 4), {0, 0}, {inf, 5}, Color4B::WHITE,
                         BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    renderer.fillRect({nan, nan}, {5, 5}, Color4B::WHITE, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.fillEllipse({5, 5}, nan, 3, Color4B::WHITE, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.fillEllipse({nan, 5}, 3, 3, Color4B::WHITE, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    renderer.pushClip({nan, 0}, {5, 5});
    renderer.popClip();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(target.pixel(x, y), Color4B::BLACK);
}

} // namespace

namespace {

// The four-pixel row functions must give what the one-pixel ones give.
TEST(PixelOps, RowFunctionsAgreeWithThePixelFunctions) {
    // 1027 is 256 groups of four plus three, so the leftover pixels after the last full group are
    // compared too.
    std::vector<uint32_t> src(1027), dst(1027);
    // A fixed seed and wrapping 32-bit arithmetic give the same pixels on each run, so a mismatch
    // can be repeated.
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    // In each block of 16 pixels the first four are made opaque, the last four clear, and the
    // eight between keep their random alpha. The runs begin at multiples of four, so whole groups
    // can take a shortcut for opaque or clear pixels.
    for (size_t i = 0; i < src.size(); ++i) {
        src[i] = next();
        dst[i] = next();
        // Runs of opaque and clear pixels too, as pictures have them.
        if (i % 16 < 4) src[i] |= 0xFF000000u;
        if (i % 16 >= 12) src[i] &= 0x00FFFFFFu;
    }
    std::vector<uint32_t> premultiplied(src.size());
    // Alpha is in the top byte. Scaling the colours by it keeps each channel at or below alpha, as
    // premultiplied blending needs: 200 at alpha 51 becomes 40. Unscaled random colours could
    // carry a sum past 255.
    for (size_t i = 0; i < src.size(); ++i) {
        uint32_t a = src[i] >> 24;
        Color4B c = unpackColor(src[i]);
        premultiplied[i] = packColor({mul255(c.r, a), mul255(c.g, a), mul255(c.b, a), c.a});
    }
    // The row functions write into their destination, so each result and each expectation starts
    // from its own copy of dst.
    auto over = dst, overExpected = dst, pre = dst, preExpected = dst;
    pixel::overRow(over.data(), src.data(), static_cast<int>(src.size()));
    pixel::overPremultipliedRow(pre.data(), premultiplied.data(), static_cast<int>(src.size()));
    for (size_t i = 0; i < src.size(); ++i) {
        overExpected[i] = pixel::over(src[i], dst[i]);
        preExpected[i] = pixel::overPremultiplied(premultiplied[i], dst[i]);
    }
    EXPECT_EQ(over, overExpected);
    EXPECT_EQ(pre, preExpected);

    // The fill colours have alpha 128, 1 and 254: the middle and the values next to clear and
    // opaque, where a rounding difference or a shortcut taken too early would show.
    for (uint32_t color : {0x80FF2010u, 0x01FFFFFFu, 0xFE000000u}) {
        auto filled = dst, filledExpected = dst;
        pixel::fillOverRow(filled.data(), static_cast<int>(filled.size()), color);
        for (auto& d : filledExpected)
            d = pixel::over(color, d);
        EXPECT_EQ(filled, filledExpected) << std::hex << color;
    }
}

} // namespace

namespace {

TEST(PixelOps, BilinearRowAgreesWithThePixelFunction) {
    std::vector<uint32_t> top(64), bottom(64);
    uint32_t seed = 99;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (size_t i = 0; i < top.size(); ++i) {
        top[i] = next();
        bottom[i] = next();
    }
    std::vector<pixel::BilinearTap> taps;
    for (int i = 0; i < 200; ++i) {
        int a = static_cast<int>(next() % 64);
        // b is the right-hand neighbour of a, except at the last column, 63, where it stays on a
        // so that no read passes the end of the row. Every seventh tap repeats a as well.
        int b = a == 63 || i % 7 == 0 ? a : a + 1; // clamped edges now and then
        taps.push_back({a, b, next() % 256});
    }
    // The vertical weight is tried at 0, next to 0, in the middle and at 255, with the same taps
    // each time.
    for (uint32_t fy : {0u, 1u, 128u, 255u}) {
        std::vector<uint32_t> row(taps.size());
        pixel::bilinearRow(row.data(), top.data(), bottom.data(), taps.data(), static_cast<int>(taps.size()),
                           fy);
        for (size_t i = 0; i < taps.size(); ++i) {
            const auto& t = taps[i];
            ASSERT_EQ(row[i], pixel::bilerp(top[t.a], top[t.b], bottom[t.a], bottom[t.b], t.f, fy)) << i;
        }
    }
}

} // namespace
