// Fills with any other blend function (the story's spotlight disc
// brightens what is under it with DstColor, One) must give, pixel for pixel,
// what the blend function gives each destination pixel, whatever way the
// renderer takes to get there.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/PixelOps.h"
#include "engine/render/SoftwareRenderer.h"
#include "tests/support/RandomPixels.h"
#include "tests/support/SamePixels.h"

using namespace engine;

namespace {

// Every value of every channel, opaque and transparent destinations among them.
Image background(int width, int height, uint32_t seed) {
    Image image = testsupport::randomPicture(width, height, seed);
    image.row(0)[0] = 0x00000000u;
    image.row(0)[1] = 0xFFFFFFFFu;
    return image;
}

const std::vector<BlendFactor> kFactors = {
    BlendFactor::Zero,     BlendFactor::One,
    BlendFactor::SrcColor, BlendFactor::OneMinusSrcColor,
    BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha,
    BlendFactor::DstColor, BlendFactor::OneMinusDstColor,
    BlendFactor::DstAlpha, BlendFactor::OneMinusDstAlpha,
};

const std::vector<Color4B> kColors = {Color4B{255, 255, 255, 255}, Color4B{10, 200, 30, 128},
                                      Color4B{0, 0, 0, 0}, Color4B{255, 1, 254, 77}};

TEST(SoftwareBlendFill, RectangleEqualsTheBlendFunctionForEveryFactorPair) {
    for (BlendFactor src : kFactors) {
        for (BlendFactor dst : kFactors) {
            const BlendFunc blend{src, dst};
            // "Over" and its premultiplied form have fast paths of their own
            // (SoftwareFastPathTest).
            if (pixel::classify(blend) != pixel::BlendKind::Generic) continue;
            for (Color4B color : kColors) {
                Image target = background(64, 9, 11);
                Image expected = target;
                SoftwareRenderer renderer(target);
                renderer.fillRect({3, 1}, {61, 8}, color, blend);
                renderer.finish();
                const uint32_t packed = packColor(color);
                for (int y = 1; y < 8; ++y)
                    for (int x = 3; x < 61; ++x)
                        expected.row(y)[x] = pixel::blendGeneric(packed, expected.row(y)[x], blend);
                EXPECT_TRUE(testsupport::samePixels(target, expected))
                    << int(src) << "/" << int(dst) << " colour " << std::hex << packed << " first difference "
                    << testsupport::firstDifference(target, expected);
            }
        }
    }
}

// The edge of a disc is partly covered: each pixel moves towards the blended
// colour by its coverage. The coverage is read from the same disc drawn
// "over" a transparent picture (its alpha is the coverage).
TEST(SoftwareBlendFill, DiscEdgeMovesEachPixelByItsCoverage) {
    const Vec2 centre{20.3f, 17.6f};
    constexpr float kRadius = 13.4f;
    Image coverage(41, 37);
    {
        SoftwareRenderer renderer(coverage);
        renderer.fillEllipse(centre, kRadius, kRadius, Color4B{0, 0, 0, 255},
                             BlendFunc::ALPHA_NON_PREMULTIPLIED);
        renderer.finish();
    }
    for (BlendFactor src : kFactors) {
        for (BlendFactor dst : kFactors) {
            const BlendFunc blend{src, dst};
            // "Over" and its premultiplied form have fast paths of their own
            // (SoftwareFastPathTest).
            if (pixel::classify(blend) != pixel::BlendKind::Generic) continue;
            // Two colours in turn on one renderer: the second must not reuse
            // anything of the first.
            Image target = background(41, 37, 5);
            Image expected = target;
            SoftwareRenderer renderer(target);
            for (Color4B color : kColors) {
                renderer.fillEllipse(centre, kRadius, kRadius, color, blend);
                renderer.finish();
                const uint32_t packed = packColor(color);
                for (int y = 0; y < expected.height(); ++y) {
                    for (int x = 0; x < expected.width(); ++x) {
                        uint32_t& d = expected.row(y)[x];
                        d = pixel::lerp(d, pixel::blendGeneric(packed, d, blend), coverage.row(y)[x] >> 24);
                    }
                }
                EXPECT_TRUE(testsupport::samePixels(target, expected))
                    << int(src) << "/" << int(dst) << " colour " << std::hex << packed << " first difference "
                    << testsupport::firstDifference(target, expected);
            }
        }
    }
}

} // namespace
