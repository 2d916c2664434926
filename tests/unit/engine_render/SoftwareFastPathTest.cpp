// The software renderer's fast paths must give the pixels its general paths
// give: each case draws the same thing both ways and compares every pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/ColorLayer.h"
#include "engine/render/PixelOps.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SoftwareRenderer.h"
#include "engine/render/Texture.h"
#include "tests/support/RandomPixels.h"
#include "tests/support/SamePixels.h"

using namespace engine;

namespace {

using testsupport::nextRandom;

// A picture with opaque, clear and partly transparent runs, as pictures have.
std::shared_ptr<Texture> picture(int width, int height, uint32_t seed, bool premultiplied = false) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t p = nextRandom(seed);
            if ((x / 5 + y) % 3 == 0) p |= 0xFF000000u;
            if ((x / 7 + y) % 4 == 1) p &= 0x00FFFFFFu;
            if (premultiplied) {
                Color4B c = unpackColor(p);
                p = packColor({mul255(c.r, c.a), mul255(c.g, c.a), mul255(c.b, c.a), c.a});
            }
            image.row(y)[x] = p;
        }
    }
    auto texture = Texture::create(std::move(image));
    texture->setPremultipliedAlpha(premultiplied);
    return texture;
}

// A test case's name made of letters, digits and underscores.
std::string caseName(const char* text) {
    std::string name = text;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

using testsupport::samePixels;

TEST(PixelOpsFastPath, ModulateRowAgreesWithThePixelFunction) {
    uint32_t seed = 7;
    std::vector<uint32_t> src(1027);
    for (auto& p : src)
        p = nextRandom(seed);
    for (uint32_t m : {0xFFFFFFFFu, 0x0BFFFFFFu, 0x80808080u, 0x00000000u, 0xFF102030u, 0x7F7F7F7Fu}) {
        for (int count : {0, 1, 3, 4, 5, 1027}) {
            std::vector<uint32_t> out(src.size(), 0xDEADBEEFu), expected(src.size(), 0xDEADBEEFu);
            pixel::modulateRow(out.data(), src.data(), count, m);
            for (int i = 0; i < count; ++i)
                expected[static_cast<size_t>(i)] = pixel::modulate(src[static_cast<size_t>(i)], m);
            EXPECT_EQ(out, expected) << std::hex << m << std::dec << " count " << count;
        }
    }
}

TEST(PixelOpsFastPath, RedAndBlueSwapInWholeRows) {
    uint32_t seed = 5;
    std::vector<uint32_t> src(37);
    for (auto& p : src)
        p = nextRandom(seed);
    for (int count : {0, 1, 4, 5, 37}) {
        std::vector<uint32_t> out(src.size(), 0xDEADBEEFu);
        pixel::swapRedBlueRow(out.data(), src.data(), count);
        for (int i = 0; i < static_cast<int>(src.size()); ++i) {
            const Color4B was = unpackColor(src[static_cast<size_t>(i)]);
            const uint32_t expected =
                i < count ? static_cast<uint32_t>(was.a) << 24 | was.r << 16 | was.g << 8 | was.b
                          : 0xDEADBEEFu;
            EXPECT_EQ(out[static_cast<size_t>(i)], expected) << "count " << count << " pixel " << i;
        }
    }
}

// The row functions take eight, four and one pixel per step (the widest the
// processor has first): every length and alignment must give what the pixel
// functions give, with runs of opaque and clear pixels that the steps skip.
TEST(PixelOpsFastPath, BlendRowsAgreeWithThePixelFunctions) {
    uint32_t seed = 13;
    std::vector<uint32_t> src(80), dst(80);
    for (size_t i = 0; i < src.size(); ++i) {
        src[i] = nextRandom(seed);
        if (i / 8 % 4 == 1) src[i] |= 0xFF000000u; // a whole step opaque
        if (i / 8 % 4 == 2) src[i] &= 0x00FFFFFFu; // a whole step clear
        dst[i] = nextRandom(seed);
    }
    std::vector<uint32_t> premultiplied = src;
    for (auto& p : premultiplied) {
        const Color4B c = unpackColor(p);
        p = packColor({mul255(c.r, c.a), mul255(c.g, c.a), mul255(c.b, c.a), c.a});
    }
    for (int offset : {0, 1, 3}) {
        for (int count : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 33, 64}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + " count " + std::to_string(count));
            auto expect = [&](const std::function<void(uint32_t*)>& row,
                              const std::function<uint32_t(size_t, uint32_t)>& pixelOf) {
                std::vector<uint32_t> got = dst, expected = dst;
                row(got.data() + offset);
                for (int i = 0; i < count; ++i) {
                    const size_t at = static_cast<size_t>(offset + i);
                    expected[at] = pixelOf(static_cast<size_t>(i), expected[at]);
                }
                EXPECT_EQ(got, expected);
            };
            const uint32_t* s0 = src.data() + 1;
            const uint32_t* p0 = premultiplied.data() + 1;
            expect([&](uint32_t* d) { pixel::overRow(d, s0, count); },
                   [&](size_t i, uint32_t d) { return pixel::over(s0[i], d); });
            expect([&](uint32_t* d) { pixel::overPremultipliedRow(d, p0, count); },
                   [&](size_t i, uint32_t d) { return pixel::overPremultiplied(p0[i], d); });
            for (uint32_t color : {0x80102030u, 0x01FFFFFFu, 0xFE0000FFu, 0xFF405060u}) {
                expect([&](uint32_t* d) { pixel::fillOverRow(d, count, color); },
                       [&](size_t, uint32_t d) { return pixel::over(color, d); });
                expect([&](uint32_t* d) { pixel::setRow(d, count, color); },
                       [&](size_t, uint32_t) { return color; });
            }
        }
    }
}

TEST(PixelOpsFastPath, HalvingRowAgreesWithTheGeneralRow) {
    uint32_t seed = 11;
    std::vector<uint32_t> top(300), bottom(300);
    for (size_t i = 0; i < top.size(); ++i) {
        top[i] = nextRandom(seed);
        bottom[i] = nextRandom(seed);
    }
    for (uint32_t fx : {0u, 1u, 128u, 200u, 255u}) {
        for (uint32_t fy : {0u, 77u, 128u, 255u}) {
            for (int a0 : {0, 1, 6}) {
                for (int count : {1, 3, 4, 7, 8, 9, 145}) {
                    std::vector<pixel::BilinearTap> taps;
                    taps.reserve(static_cast<size_t>(count));
                    for (int i = 0; i < count; ++i)
                        taps.push_back({a0 + 2 * i, a0 + 2 * i + 1, fx});
                    std::vector<uint32_t> fast(static_cast<size_t>(count)),
                        general(static_cast<size_t>(count));
                    pixel::bilinearHalfRow(fast.data(), top.data(), bottom.data(), a0, fx, count, fy);
                    pixel::bilinearRow(general.data(), top.data(), bottom.data(), taps.data(), count, fy);
                    EXPECT_EQ(fast, general)
                        << "fx " << fx << " fy " << fy << " a0 " << a0 << " count " << count;
                }
            }
        }
    }
}

// Rows are searched four pixels at a time: the spans must be what a pixel
// by pixel search finds, for runs of every length at every offset.
TEST(TextureSpansFastPath, AgreeWithAPixelByPixelSearch) {
    uint32_t seed = 21;
    for (int width : {1, 3, 4, 5, 8, 13, 37}) {
        Image image(width, 60);
        for (int y = 0; y < image.height(); ++y) {
            uint32_t* row = image.row(y);
            for (int x = 0; x < width;) {
                const uint32_t kind = nextRandom(seed) % 4;
                const int run = 1 + static_cast<int>(nextRandom(seed) % 9);
                for (int i = 0; i < run && x < width; ++i, ++x) {
                    const uint32_t colour = nextRandom(seed) & 0x00FFFFFFu;
                    const uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : 1 + nextRandom(seed) % 254;
                    row[x] = colour | alpha << 24;
                }
            }
            if (y == 0) std::fill(row, row + width, 0x00123456u); // all clear
            if (y == 1) std::fill(row, row + width, 0xFF123456u); // all opaque
            if (y == 2) std::fill(row, row + width, 0x80123456u); // all partly
        }
        Image opaqueImage(width, 2, {1, 2, 3, 255});
        for (const Image* tested : {&image, &opaqueImage}) {
            auto texture = Texture::create(*tested);
            bool opaque = true, transparent = true;
            for (int y = 0; y < tested->height(); ++y) {
                const uint32_t* row = tested->row(y);
                int first = 0, last = width;
                while (first < width && (row[first] >> 24) == 0)
                    ++first;
                while (last > first && (row[last - 1] >> 24) == 0)
                    --last;
                int bestFirst = first, bestLast = first;
                for (int x = first; x < last; ++x) {
                    int end = x;
                    while (end < last && (row[end] >> 24) == 255)
                        ++end;
                    if (end - x > bestLast - bestFirst) {
                        bestFirst = x;
                        bestLast = end;
                    }
                }
                const auto& span = texture->rowSpans()[static_cast<size_t>(y)];
                EXPECT_EQ(span.first, first) << "width " << width << " row " << y;
                EXPECT_EQ(span.last, last) << "width " << width << " row " << y;
                EXPECT_EQ(span.opaqueFirst, bestFirst) << "width " << width << " row " << y;
                EXPECT_EQ(span.opaqueLast, bestLast) << "width " << width << " row " << y;
                opaque = opaque && first == 0 && bestFirst == 0 && bestLast == width;
                transparent = transparent && first == last;
            }
            EXPECT_EQ(texture->isOpaque(), opaque) << "width " << width;
            EXPECT_EQ(texture->isFullyTransparent(), transparent) << "width " << width;
        }
    }
}

struct ScaledDraw {
    const char* name;
    int sourceWidth, sourceHeight;
    Vec2 topLeft, bottomRight;
    Color4B modulate;
    BlendFunc blend;
    bool premultiplied;
    bool linear;
};

class ScaledDrawTable : public ::testing::TestWithParam<ScaledDraw> {};

// A draw one column at a time goes through the general resampling (no
// stretch of output pixels is long enough for the halving row): what the
// whole draw gives must be the same pixels.
TEST_P(ScaledDrawTable, WholeDrawEqualsColumnByColumnDraw) {
    const auto& c = GetParam();
    auto texture = picture(c.sourceWidth, c.sourceHeight, 3, c.premultiplied);
    const Rect source(0, 0, static_cast<float>(c.sourceWidth), static_cast<float>(c.sourceHeight));
    constexpr int kSide = 61;
    Image whole = testsupport::randomPicture(kSide, kSide, 5);
    Image columns = testsupport::randomPicture(kSide, kSide, 5);
    {
        SoftwareRenderer renderer(whole);
        renderer.drawTexture(*texture, source, c.topLeft, c.bottomRight, c.modulate, c.blend, c.linear);
        renderer.finish();
    }
    {
        SoftwareRenderer renderer(columns);
        for (int x = 0; x < kSide; ++x) {
            renderer.pushClip({static_cast<float>(x), 0}, {static_cast<float>(x + 1), kSide});
            renderer.drawTexture(*texture, source, c.topLeft, c.bottomRight, c.modulate, c.blend, c.linear);
            renderer.popClip();
        }
        renderer.finish();
    }
    EXPECT_TRUE(samePixels(whole, columns)) << c.name;
}

// The same draw repeated is kept resampled and then copied: the third draw
// (from the kept copy) gives what the first (resampled directly) gave.
TEST_P(ScaledDrawTable, KeptResampledCopyEqualsADirectDraw) {
    const auto& c = GetParam();
    auto texture = picture(c.sourceWidth, c.sourceHeight, 3, c.premultiplied);
    const Rect source(0, 0, static_cast<float>(c.sourceWidth), static_cast<float>(c.sourceHeight));
    constexpr int kSide = 61;
    Image target(kSide, kSide);
    SoftwareRenderer renderer(target);
    std::vector<Image> frames;
    for (int frame = 0; frame < 3; ++frame) {
        target = testsupport::randomPicture(kSide, kSide, 5);
        renderer.drawTexture(*texture, source, c.topLeft, c.bottomRight, c.modulate, c.blend, c.linear);
        renderer.finish();
        frames.push_back(target);
    }
    EXPECT_TRUE(samePixels(frames[0], frames[1])) << c.name;
    EXPECT_TRUE(samePixels(frames[0], frames[2])) << c.name;
}

const BlendFunc kAdd{BlendFactor::SrcAlpha, BlendFactor::One};

INSTANTIATE_TEST_SUITE_P(
    Draws, ScaledDrawTable,
    ::testing::Values(
        ScaledDraw{"halved on whole pixels",
                   100,
                   90,
                   {0, 0},
                   {50, 45},
                   {255, 255, 255, 255},
                   BlendFunc::ALPHA_NON_PREMULTIPLIED,
                   false,
                   true},
        ScaledDraw{"halved at half a pixel",
                   100,
                   90,
                   {3.5f, 2.5f},
                   {53.5f, 47.5f},
                   {255, 255, 255, 255},
                   BlendFunc::ALPHA_NON_PREMULTIPLIED,
                   false,
                   true},
        ScaledDraw{"halved at a fraction, partly outside",
                   117,
                   121,
                   {-7.3f, 4.71f},
                   {51.2f, 65.21f},
                   {255, 255, 255, 255},
                   BlendFunc::ALPHA_NON_PREMULTIPLIED,
                   false,
                   true},
        ScaledDraw{"halved and faded",
                   100,
                   90,
                   {1, 1},
                   {51, 46},
                   {255, 255, 255, 11},
                   BlendFunc::ALPHA_NON_PREMULTIPLIED,
                   false,
                   true},
        ScaledDraw{"halved, tinted",
                   99,
                   77,
                   {0, 0},
                   {49.5f, 38.5f},
                   {200, 100, 50, 180},
                   BlendFunc::ALPHA_NON_PREMULTIPLIED,
                   false,
                   true},
        ScaledDraw{"halved premultiplied, faded",
                   100,
                   90,
                   {0, 0},
                   {50, 45},
                   {128, 128, 128, 128},
                   BlendFunc::ALPHA_PREMULTIPLIED,
                   true,
                   true},
        ScaledDraw{"halved, added", 100, 90, {0, 0}, {50, 45}, {255, 255, 255, 255}, kAdd, false, true},
        ScaledDraw{"halved, mirrored",
                   100,
                   90,
                   {50, 0},
                   {0, 45},
                   {255, 255, 255, 255},
                   BlendFunc::ALPHA_NON_PREMULTIPLIED,
                   false,
                   true},
        ScaledDraw{"almost halved",
                   100,
                   90,
                   {0, 0},
                   {49.99f, 45},
                   {255, 255, 255, 255},
                   BlendFunc::ALPHA_NON_PREMULTIPLIED,
                   false,
                   true},
        ScaledDraw{"shrunk by three",
                   150,
                   150,
                   {0.5f, 0.5f},
                   {50.5f, 50.5f},
                   {255, 255, 255, 255},
                   BlendFunc::ALPHA_NON_PREMULTIPLIED,
                   false,
                   true},
        ScaledDraw{"enlarged",
                   17,
                   9,
                   {0, 0},
                   {61, 61},
                   {255, 255, 255, 255},
                   BlendFunc::ALPHA_NON_PREMULTIPLIED,
                   false,
                   true},
        ScaledDraw{"halved, nearest texel",
                   100,
                   90,
                   {0, 0},
                   {50, 45},
                   {255, 255, 255, 255},
                   BlendFunc::ALPHA_NON_PREMULTIPLIED,
                   false,
                   false},
        ScaledDraw{"tiny picture halved",
                   2,
                   2,
                   {10, 10},
                   {11, 11},
                   {255, 255, 255, 255},
                   BlendFunc::ALPHA_NON_PREMULTIPLIED,
                   false,
                   true}),
    [](const auto& testCase) { return caseName(testCase.param.name); });

// A draw at the picture's own size, faded or tinted, modulates whole rows.
TEST(SoftwareFastPath, ModulatedCopyAtTheOwnSizeEqualsModulatingEachPixel) {
    auto texture = picture(37, 23, 9);
    for (Color4B modulate : {Color4B{255, 255, 255, 11}, Color4B{10, 200, 30, 255}, Color4B{0, 0, 0, 0}}) {
        Image target = testsupport::randomPicture(40, 30, 1);
        Image expected = target;
        SoftwareRenderer renderer(target);
        renderer.drawTexture(*texture, Rect(0, 0, 37, 23), {2, 3}, {39, 26}, modulate,
                             BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
        renderer.finish();
        if (modulate.a != 0) {
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x) {
                    uint32_t& d = expected.row(y + 3)[x + 2];
                    d = pixel::over(pixel::modulate(texture->image().row(y)[x], packColor(modulate)), d);
                }
        }
        EXPECT_TRUE(samePixels(target, expected)) << int(modulate.a);
    }
}

// Fills without blending and opaque ones are written as the colour: what
// the blend function gives for every pixel.
TEST(SoftwareFastPath, FillsEqualTheBlendFunctionForEveryPixel) {
    for (BlendFunc blend :
         {BlendFunc::DISABLE, BlendFunc::ALPHA_NON_PREMULTIPLIED, BlendFunc::ALPHA_PREMULTIPLIED}) {
        for (Color4B color : {Color4B{10, 20, 30, 255}, Color4B{10, 20, 30, 254}, Color4B{0, 0, 0, 0}}) {
            Image target = testsupport::randomPicture(13, 7, 3);
            Image expected = target;
            SoftwareRenderer renderer(target);
            renderer.fillRect({2, 1}, {11, 6}, color, blend);
            renderer.finish();
            const uint32_t packed = packColor(color);
            for (int y = 1; y < 6; ++y) {
                for (int x = 2; x < 11; ++x) {
                    uint32_t& d = expected.row(y)[x];
                    if (blend == BlendFunc::DISABLE)
                        d = pixel::blendGeneric(packed, d, blend);
                    else if (blend == BlendFunc::ALPHA_NON_PREMULTIPLIED)
                        d = pixel::over(packed, d);
                    else
                        d = pixel::overPremultiplied(packed, d);
                }
            }
            EXPECT_TRUE(samePixels(target, expected))
                << int(blend.src) << "/" << int(blend.dst) << " alpha " << int(color.a);
        }
    }
}

// Drawing commands, each a call on the renderer.
using Command = std::function<void(SoftwareRenderer&)>;

struct Sequence {
    const char* name;
    std::vector<Command> commands;
};

class WaitingFillTable : public ::testing::TestWithParam<Sequence> {};

// The clear, and an opaque fill over all of it, wait for the next drawing
// (and are dropped under an opaque picture): the frame must be what drawing
// each command at once gives (finish() after every one).
TEST_P(WaitingFillTable, FrameEqualsDrawingEachCommandAtOnce) {
    const auto& c = GetParam();
    Image waiting = testsupport::randomPicture(23, 17, 2);
    Image atOnce = waiting;
    {
        SoftwareRenderer renderer(waiting);
        for (const auto& command : c.commands)
            command(renderer);
        renderer.finish();
    }
    {
        SoftwareRenderer renderer(atOnce);
        for (const auto& command : c.commands) {
            command(renderer);
            renderer.finish();
        }
    }
    EXPECT_TRUE(samePixels(waiting, atOnce)) << c.name;
}

// The window's renderer defers every opaque fill (the clear of a changed box,
// a black screen under a picture fading in): still what drawing each command
// at once gives.
TEST_P(WaitingFillTable, DeferredFillsGiveTheFrameOfDrawingEachCommandAtOnce) {
    const auto& c = GetParam();
    Image deferred = testsupport::randomPicture(23, 17, 2);
    Image atOnce = deferred;
    SoftwareRenderer deferring(deferred), plain(atOnce);
    deferring.deferOpaqueFills(true);
    for (const auto& command : c.commands) {
        command(deferring);
        command(plain);
        plain.finish();
    }
    deferring.finish();
    EXPECT_TRUE(samePixels(deferred, atOnce)) << c.name;
}

Command clearTo(Color4B color) {
    return [color](SoftwareRenderer& r) { r.clear(color); };
}
Command fill(Vec2 a, Vec2 b, Color4B color, BlendFunc blend = BlendFunc::ALPHA_NON_PREMULTIPLIED) {
    return [=](SoftwareRenderer& r) { r.fillRect(a, b, color, blend); };
}
Command draw(const std::shared_ptr<Texture>& texture, Vec2 at, Color4B modulate = {255, 255, 255, 255}) {
    return [=](SoftwareRenderer& r) {
        const Size size = texture->getContentSize();
        r.drawTexture(*texture, Rect({0, 0}, size), at, {at.x + size.width, at.y + size.height}, modulate,
                      BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    };
}
Command drawScaled(const std::shared_ptr<Texture>& texture, Vec2 topLeft, Vec2 bottomRight) {
    return [=](SoftwareRenderer& r) {
        r.drawTexture(*texture, Rect({0, 0}, texture->getContentSize()), topLeft, bottomRight,
                      {255, 255, 255, 255}, BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    };
}
Command clipTo(Vec2 a, Vec2 b) {
    return [=](SoftwareRenderer& r) { r.pushClip(a, b); };
}
Command unclip() {
    return [](SoftwareRenderer& r) { r.popClip(); };
}

std::shared_ptr<Texture> opaque(int width, int height) {
    Image image = testsupport::randomPicture(width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.row(y)[x] |= 0xFF000000u;
    return Texture::create(std::move(image));
}

const Color4B kBackdrop{0, 0, 0, 255};
const Color4B kRed{200, 10, 10, 255};

INSTANTIATE_TEST_SUITE_P(Frames, WaitingFillTable,
                         ::testing::Values(
                             Sequence{"backdrop then a full picture",
                                      {clearTo(kBackdrop), fill({0, 0}, {23, 17}, kRed),
                                       draw(opaque(23, 17), {0, 0})}},
                             Sequence{"backdrop then a full picture halved",
                                      {clearTo(kBackdrop), fill({0, 0}, {23, 17}, kRed),
                                       drawScaled(opaque(46, 34), {0, 0}, {23, 17})}},
                             Sequence{"backdrop then a full picture scaled at a fraction",
                                      {clearTo(kBackdrop), fill({0, 0}, {23, 17}, kRed),
                                       drawScaled(opaque(30, 20), {-0.3f, 0}, {23, 17.4f})}},
                             Sequence{"backdrop then a scaled picture short of an edge",
                                      {clearTo(kBackdrop), fill({0, 0}, {23, 17}, kRed),
                                       drawScaled(opaque(30, 20), {0.7f, 0}, {23, 17})}},
                             Sequence{"backdrop then a full scaled picture with holes",
                                      {clearTo(kBackdrop), fill({0, 0}, {23, 17}, kRed),
                                       drawScaled(picture(46, 34, 8), {0, 0}, {23, 17})}},
                             Sequence{"backdrop larger than the target",
                                      {clearTo(kBackdrop), fill({-5, -5}, {40, 40}, kRed)}},
                             Sequence{"backdrop then a smaller picture",
                                      {clearTo(kBackdrop), fill({0, 0}, {23, 17}, kRed),
                                       draw(opaque(10, 8), {3, 4})}},
                             Sequence{"backdrop then a picture off by a pixel",
                                      {clearTo(kBackdrop), fill({0, 0}, {23, 17}, kRed),
                                       draw(opaque(23, 17), {1, 0})}},
                             Sequence{"backdrop then a picture with holes",
                                      {clearTo(kBackdrop), fill({0, 0}, {23, 17}, kRed),
                                       draw(picture(23, 17, 8), {0, 0})}},
                             Sequence{"backdrop then a faded full picture",
                                      {clearTo(kBackdrop), fill({0, 0}, {23, 17}, kRed),
                                       draw(opaque(23, 17), {0, 0}, {255, 255, 255, 128})}},
                             Sequence{"a part of the target filled after the clear",
                                      {clearTo(kBackdrop), fill({2, 2}, {9, 9}, kRed),
                                       draw(opaque(23, 17), {0, 0})}},
                             Sequence{
                                 "a translucent backdrop",
                                 {clearTo(kBackdrop), fill({0, 0}, {23, 17}, {200, 10, 10, 254}),
                                  draw(opaque(10, 8), {0, 0})}},
                             Sequence{
                                 "a backdrop without blending",
                                 {clearTo({1, 2, 3, 4}), fill({0, 0}, {23, 17}, kRed, BlendFunc::DISABLE)}},
                             Sequence{"a translucent backdrop without blending",
                                      {clearTo(kBackdrop),
                                       fill({0, 0}, {23, 17}, {9, 9, 9, 100}, BlendFunc::DISABLE)}},
                             Sequence{"a premultiplied backdrop",
                                      {clearTo(kBackdrop),
                                       fill({0, 0}, {23, 17}, kRed, BlendFunc::ALPHA_PREMULTIPLIED)}},
                             Sequence{"an added backdrop",
                                      {clearTo({50, 50, 50, 255}), fill({0, 0}, {23, 17}, kRed, kAdd)}},
                             Sequence{"two backdrops",
                                      {clearTo(kBackdrop), fill({0, 0}, {23, 17}, kRed),
                                       fill({0, 0}, {23, 17}, {1, 200, 1, 255}),
                                       fill({4, 4}, {8, 8}, {9, 9, 200, 128})}},
                             Sequence{"a backdrop inside a clip",
                                      {clearTo(kBackdrop),
                                       clipTo({3, 3}, {12, 12}), fill({0, 0}, {23, 17}, kRed), unclip(),
                                       draw(opaque(23, 17), {0, 0}, {255, 255, 255, 200})}},
                             Sequence{"a clipped picture over the backdrop",
                                      {clearTo(kBackdrop), fill({0, 0}, {23, 17}, kRed),
                                       clipTo({3, 3}, {12, 12}), draw(opaque(23, 17), {0, 0}), unclip()}},
                             Sequence{"a disc over the backdrop",
                                      {clearTo(kBackdrop), fill({0, 0}, {23, 17}, kRed),
                                       [](SoftwareRenderer& r) {
                                           r.fillEllipse({11, 8}, 5, 4, {0, 0, 255, 255},
                                                         BlendFunc::ALPHA_NON_PREMULTIPLIED);
                                       }}},
                             Sequence{"no clear",
                                      {fill({0, 0}, {23, 17}, kRed), draw(picture(23, 17, 8), {0, 0})}},
                             Sequence{"a fill then a faded picture inside it",
                                      {fill({0, 0}, {23, 17}, kRed),
                                       draw(opaque(10, 8), {3, 4}, {255, 255, 255, 90})}},
                             Sequence{"a fill then a picture with holes inside it",
                                      {fill({1, 1}, {20, 15}, kRed), draw(picture(10, 8, 8), {3, 4})}},
                             Sequence{"a fill then a scaled picture with holes inside it",
                                      {fill({0, 0}, {23, 17}, kRed),
                                       drawScaled(picture(20, 14, 8), {2.5f, 1}, {12, 8.5f})}},
                             Sequence{"a fill then a picture over its edge",
                                      {fill({2, 2}, {9, 9}, kRed), draw(picture(10, 8, 8), {5, 5})}},
                             Sequence{"a clipped fill then a faded picture",
                                      {clipTo({3, 3}, {12, 12}), fill({0, 0}, {23, 17}, kRed), unclip(),
                                       draw(opaque(6, 6), {4, 4}, {255, 255, 255, 128})}},
                             Sequence{"two fills side by side then a picture over both",
                                      {fill({0, 0}, {11, 17}, kRed),
                                       fill({11, 0}, {23, 17}, {1, 200, 1, 255}),
                                       draw(picture(23, 17, 8), {0, 0})}},
                             Sequence{"a fill then a translucent fill then a faded picture",
                                      {fill({0, 0}, {23, 17}, kRed), fill({4, 4}, {8, 8}, {9, 9, 200, 128}),
                                       draw(opaque(10, 8), {3, 4}, {255, 255, 255, 128})}}),
                         [](const auto& testCase) { return caseName(testCase.param.name); });

// A render texture skips a transparent clear while it is known to be
// transparent: whatever happened before, a clear must leave every pixel
// transparent (or of its colour).
TEST(RenderTextureClear, EveryClearLeavesTheClearedColour) {
    auto layer = ColorLayer::create({10, 200, 30, 255}, 8, 6);
    auto drawLayer = [&](RenderTexture& rt) { rt.render(*layer); };
    auto allPixels = [](const RenderTexture& rt, Color4B expected) {
        const Image& image = rt.getTexture()->image();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != expected) return false;
        return true;
    };
    struct Step {
        const char* name;
        std::function<void(RenderTexture&)> run;
        Color4B expected;
    };
    const std::vector<Step> steps = {
        {"new", [](RenderTexture&) {}, Color4B::TRANSPARENT},
        {"cleared new", [](RenderTexture& rt) { rt.clear(0, 0, 0, 0); }, Color4B::TRANSPARENT},
        {"drawn, then cleared",
         [&](RenderTexture& rt) {
             rt.begin();
             drawLayer(rt);
             rt.end();
             rt.clear(0, 0, 0, 0);
         },
         Color4B::TRANSPARENT},
        {"cleared while drawing",
         [&](RenderTexture& rt) {
             rt.begin();
             drawLayer(rt);
             rt.clear(0, 0, 0, 0);
             rt.end();
         },
         Color4B::TRANSPARENT},
        {"drawn with a clear",
         [&](RenderTexture& rt) {
             rt.beginWithClear(0, 0, 0, 0);
             drawLayer(rt);
             rt.end();
             rt.beginWithClear(0, 0, 0, 0);
             rt.end();
         },
         Color4B::TRANSPARENT},
        {"coloured, then cleared",
         [](RenderTexture& rt) {
             rt.clear(1, 0, 0, 1);
             rt.clear(0, 0, 0, 0);
         },
         Color4B::TRANSPARENT},
        {"cleared, then coloured",
         [](RenderTexture& rt) {
             rt.clear(0, 0, 0, 0);
             rt.clear(0, 0, 1, 1);
         },
         {0, 0, 255, 255}},
        {"pixels changed by hand, then cleared",
         [](RenderTexture& rt) {
             rt.getTexture()->mutableImage().fill({1, 2, 3, 4});
             rt.getTexture()->markModified();
             rt.clear(0, 0, 0, 0);
         },
         Color4B::TRANSPARENT},
    };
    for (const auto& step : steps) {
        auto rt = RenderTexture::create(8, 6);
        const uint64_t version = rt->getTexture()->version();
        step.run(*rt);
        EXPECT_TRUE(allPixels(*rt, step.expected)) << step.name;
        if (std::string(step.name) != "new") {
            EXPECT_GT(rt->getTexture()->version(), version) << step.name << ": a clear counts as a change";
        }
    }
}

} // namespace
