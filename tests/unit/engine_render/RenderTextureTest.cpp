#include <gtest/gtest.h>

#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};

// A 40 x 30 picture: red everywhere, then blue drawn over the region (in
// render-texture coordinates, from the bottom-left corner).
std::shared_ptr<RenderTexture> redrawn(const RenderTexture::PixelBox& region) {
    auto picture = RenderTexture::create(40, 30);
    auto red = Sprite::createWithTexture(Texture::create(Image(40, 30, kRed)));
    red->setPosition(20, 15);
    picture->beginWithClear(0, 0, 0, 0);
    picture->render(*red);
    picture->end();
    auto blue = Sprite::createWithTexture(Texture::create(Image(40, 30, {0, 0, 255, 128})));
    blue->setPosition(20, 15);
    picture->beginWithClear(region, 0, 0, 0, 0);
    picture->render(*blue);
    picture->end();
    return picture;
}

// Blue at half alpha over transparent, premultiplied.
constexpr Color4B kHalfBlue{0, 0, 128, 128};

TEST(RenderTextureRegion, ClearsAndDrawsOnlyInsideTheRegion) {
    struct Case {
        const char* name;
        RenderTexture::PixelBox region;
        RenderTexture::PixelBox inside; // the region cut to the picture
    };
    const Case cases[] = {
        {"within", {5, 10, 15, 20}, {5, 10, 15, 20}},
        {"partly outside", {-5, 25, 10, 40}, {0, 25, 10, 30}},
        {"the whole picture", {0, 0, 40, 30}, {0, 0, 40, 30}},
        {"empty", {10, 10, 10, 20}, {}},
        {"outside", {50, 0, 60, 30}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = redrawn(c.region);
        const Image& image = picture->getTexture()->image();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const int up = 29 - y; // rows of the image run from the top
                const bool inside =
                    x >= c.inside.x0 && x < c.inside.x1 && up >= c.inside.y0 && up < c.inside.y1;
                ASSERT_EQ(image.pixel(x, y), inside ? kHalfBlue : kRed) << x << ", " << up;
            }
    }
}

TEST(RenderTextureRegion, TheNextFullDrawingIsNotClipped) {
    auto picture = redrawn({0, 0, 1, 1});
    auto blue = Sprite::createWithTexture(Texture::create(Image(40, 30, kBlue)));
    blue->setPosition(20, 15);
    picture->beginWithClear(0, 0, 0, 0);
    picture->render(*blue);
    picture->end();
    EXPECT_EQ(picture->getTexture()->image().pixel(39, 0), kBlue);
    EXPECT_EQ(picture->getTexture()->image().pixel(0, 29), kBlue);
}

TEST(RenderTextureRegion, ARedrawnRegionCountsAsAChange) {
    auto picture = RenderTexture::create(10, 10);
    const uint64_t version = picture->getTexture()->version();
    picture->beginWithClear({0, 0, 5, 5}, 1, 1, 1, 1);
    picture->end();
    EXPECT_GT(picture->getTexture()->version(), version);
    EXPECT_EQ(picture->getTexture()->image().pixel(0, 9), Color4B(255, 255, 255, 255));
    EXPECT_EQ(picture->getTexture()->image().pixel(9, 0), Color4B::TRANSPARENT);
}

} // namespace
