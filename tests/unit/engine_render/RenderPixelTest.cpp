// Pixel checks of the node kinds drawn by the headless host. Single pixels
// in the middle of shapes, not whole images, so that the checks do not
// depend on anti-aliasing details.

#include <gtest/gtest.h>

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/render/ClippingRectangleNode.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/DrawNode.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

// Sprites show one texel per design unit at scale 1, so w and h are also the size in the
// coordinates the tests probe.
TexturePtr solid(int w, int h, Color4B color) {
    return Texture::create(Image(w, h, color));
}

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
constexpr Color4B kWhite{255, 255, 255, 255};

// Each test builds a small scene, then probes points in design coordinates. The host starts with
// nothing but an empty scene, so whatever no node covers is expected to be black.
class RenderPixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        host.director().runWithScene(scene);
    }
    // Steps the host before reading, so changes made to nodes since the last frame are visible.
    // Use it for the first probe after each change.
    Color4B at(float x, float y) {
        host.step(1);
        return host.pixelAtDesign({x, y});
    }
    // Reads the frame that is already there. After a change to a node it would still see the old
    // picture.
    Color4B again(float x, float y) const { return host.pixelAtDesign({x, y}); }

    HeadlessHost host;
    std::shared_ptr<Scene> scene;
};

// Channels may differ by rounding.
void expectNear(Color4B actual, Color4B expected, int tolerance = 2) {
    // Alpha is not compared, so the fourth value of an expected colour has no effect here.
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}

TEST_F(RenderPixelTest, SpriteAnchorDecidesWhichPointSitsOnThePosition) {
    auto centred = Sprite::createWithTexture(solid(20, 20, kRed));
    centred->setPosition(100, 100); // anchor (0.5, 0.5): covers 90..110
    auto cornered = Sprite::createWithTexture(solid(20, 20, kGreen));
    cornered->setAnchorPoint({0, 0});
    cornered->setPosition(300, 300); // covers 300..320
    scene->addChild(centred);
    scene->addChild(cornered);

    // The probes lie one unit inside and one unit outside each edge, which pins the rectangle down
    // to about a unit without touching the edges themselves.
    expectNear(at(91, 91), kRed);
    expectNear(again(109, 109), kRed);
    expectNear(again(89, 100), Color4B::BLACK);
    expectNear(again(111, 100), Color4B::BLACK);
    expectNear(again(301, 301), kGreen);
    expectNear(again(319, 319), kGreen);
    expectNear(again(299, 310), Color4B::BLACK);
    expectNear(again(321, 310), Color4B::BLACK);
}

TEST_F(RenderPixelTest, ScaleGrowsAroundTheAnchor) {
    auto sprite = Sprite::createWithTexture(solid(10, 10, kBlue));
    sprite->setPosition(200, 200);
    sprite->setScale(3, 2); // 30 x 20 around (200, 200)
    scene->addChild(sprite);

    // The scaled sprite spans x 185..215 and y 190..210. The probes near each side would fail if
    // the two factors were exchanged.
    expectNear(at(186, 200), kBlue);
    expectNear(again(214, 200), kBlue);
    expectNear(again(200, 191), kBlue);
    expectNear(again(200, 209), kBlue);
    expectNear(again(184, 200), Color4B::BLACK);
    expectNear(again(200, 211), Color4B::BLACK);
}

TEST_F(RenderPixelTest, HigherZOrderDrawsOnTopWhateverTheOrderOfAdding) {
    auto top = Sprite::createWithTexture(solid(40, 40, kRed));
    auto bottom = Sprite::createWithTexture(solid(40, 40, kGreen));
    top->setPosition(100, 100);
    bottom->setPosition(110, 100);
    scene->addChild(top, 2);
    scene->addChild(bottom, 1);
    // x = 105 lies in both sprites, which span 80..120 and 90..130, so the colour tells which one
    // was drawn last.
    expectNear(at(105, 100), kRed);

    // Now below the other sprite's 1, so the order must be sorted again although no child was
    // added or removed.
    top->setLocalZOrder(0);
    expectNear(at(105, 100), kGreen);
}

TEST_F(RenderPixelTest, SiblingsOfEqualZOrderDrawInTheOrderAdded) {
    auto first = Sprite::createWithTexture(solid(40, 40, kRed));
    auto second = Sprite::createWithTexture(solid(40, 40, kBlue));
    first->setPosition(100, 100);
    second->setPosition(110, 100);
    scene->addChild(first, 5);
    scene->addChild(second, 5);
    // Both cover this point, at 80..120 and 90..130, and only the order of adding can decide
    // between them.
    expectNear(at(105, 100), kBlue);
}

TEST_F(RenderPixelTest, NegativeZOrderChildrenDrawBehindTheirParent) {
    auto parent = Sprite::createWithTexture(solid(40, 40, kRed));
    parent->setPosition(100, 100);
    auto behind = Sprite::createWithTexture(solid(80, 20, kGreen));
    // A child's position counts from the parent's lower left corner, so (20, 20) is the middle of
    // the 40 x 40 parent. The child then spans x 60..140 in the scene, 20 units beyond the parent
    // on either side.
    behind->setPosition(20, 20); // centre of the parent, wider than it
    parent->addChild(behind, -1);
    scene->addChild(parent);
    expectNear(at(100, 100), kRed);      // the parent covers the child
    expectNear(again(130, 100), kGreen); // the child sticks out at the sides
}

TEST_F(RenderPixelTest, OpacityCascadesToChildren) {
    auto group = Node::create();
    group->setOpacity(128);
    auto child = Sprite::createWithTexture(solid(20, 20, kWhite));
    child->setPosition(100, 100);
    child->setOpacity(128);
    group->addChild(child);
    scene->addChild(group);
    // 128 * 128 / 255 = 64 of white over black.
    expectNear(at(100, 100), {64, 64, 64, 255});

    // The group still has opacity 128 but no longer passes it on, so only the child's own 128 is
    // left.
    group->setCascadeOpacityEnabled(false);
    expectNear(at(100, 100), {128, 128, 128, 255});
}

TEST_F(RenderPixelTest, ColourLayerFillsItsRectangleAndBlendsByOpacity) {
    auto white = ColorLayer::create(kWhite, 100, 100);
    // A layer is placed by its lower left corner, unlike a sprite: this one covers 50..150 and the
    // blue one 100..200, so they overlap in 100..150.
    white->setPosition(50, 50);
    auto translucentBlue = ColorLayer::create({0, 0, 255, 128}, 100, 100);
    translucentBlue->setPosition(100, 100);
    scene->addChild(white);
    scene->addChild(translucentBlue);

    expectNear(at(60, 60), kWhite);
    // Red and green keep 255 * 127 / 255 = 127 of the white, and blue gets 128 + 127 = 255.
    expectNear(again(120, 120), {127, 127, 255, 255}); // over white
    expectNear(again(170, 170), {0, 0, 128, 255});     // over black
    expectNear(again(40, 40), Color4B::BLACK);
}

TEST_F(RenderPixelTest, ClippingNodeHidesChildrenOutsideItsRectangle) {
    auto clip = ClippingRectangleNode::create(Rect(0, 0, 50, 50));
    clip->setPosition(100, 100);
    // Starts at the clip's origin and spans 100..300 in the scene, while the clip lets only
    // 100..150 through.
    auto big = ColorLayer::create(kRed, 200, 200);
    clip->addChild(big);
    scene->addChild(clip);

    expectNear(at(125, 125), kRed);
    expectNear(again(155, 125), Color4B::BLACK);
    expectNear(again(125, 155), Color4B::BLACK);

    clip->setClippingEnabled(false);
    // Outside the clip in both directions but still on the layer, so it turns red only if clipping
    // is really off.
    expectNear(at(155, 155), kRed);
}

TEST_F(RenderPixelTest, NestedClipsShowOnlyTheOverlap) {
    auto outer = ClippingRectangleNode::create(Rect(0, 0, 100, 100));
    auto inner = ClippingRectangleNode::create(Rect(50, 50, 100, 100));
    auto fill = ColorLayer::create(kGreen, 300, 300);
    inner->addChild(fill);
    outer->addChild(inner);
    scene->addChild(outer);
    // The outer clip spans 0..100 and the inner one 50..150. The fill covers all three probes, so
    // the black ones are the work of the clips: 25 lies only in the outer, 125 only in the inner.
    expectNear(at(75, 75), kGreen);
    expectNear(again(25, 25), Color4B::BLACK);
    expectNear(again(125, 125), Color4B::BLACK);
}

TEST_F(RenderPixelTest, RenderTextureComposesTwoSpritesIntoOnePicture) {
    auto rt = RenderTexture::create(100, 100);
    auto body = Sprite::createWithTexture(solid(60, 60, kRed));
    // The position is inside the render texture, not in the scene; these sprites are never added
    // to a scene.
    body->setPosition(50, 50); // 20..80
    auto face = Sprite::createWithTexture(solid(20, 20, {0, 0, 255, 128}));
    face->setPosition(50, 50); // 40..60, half transparent
    // Drawing into the texture happens between this call and end(). The order of the render calls
    // is the order of the layers, so the face lies over the body.
    rt->beginWithClear(0, 0, 0, 0);
    rt->render(*body);
    rt->render(*face);
    rt->end();
    rt->setPosition(200, 200); // centred: covers 150..250
    scene->addChild(rt);

    // The texture starts at 150 in the scene, so 175 is 25 inside it: on the body, which begins at
    // 20, but not on the face, which begins at 40.
    expectNear(at(175, 175), kRed);
    expectNear(again(200, 200), {127, 0, 128, 255}); // blue half over red
    expectNear(again(160, 160), Color4B::BLACK);     // cleared to transparent
    // The composed pixels: premultiplied, opaque where the body is.
    Color4B inside = rt->getTexture()->image().pixel(50, 50);
    // The half-transparent face must not make the body see-through: 128 + 255 * 127 / 255 = 255.
    EXPECT_EQ(inside.a, 255);
    EXPECT_EQ(rt->getTexture()->image().pixel(5, 5), Color4B::TRANSPARENT);
}

TEST_F(RenderPixelTest, RenderTextureShownWithOpacityFadesEvenly) {
    auto rt = RenderTexture::create(50, 50);
    auto sprite = Sprite::createWithTexture(solid(50, 50, kWhite));
    sprite->setPosition(25, 25);
    rt->beginWithClear(0, 0, 0, 0);
    rt->render(*sprite);
    rt->end();
    rt->setPosition(100, 100);
    rt->setOpacity(128);
    scene->addChild(rt);
    // White at half opacity over black gives 128. As the composed pixels are premultiplied, colour
    // and alpha must both be scaled; with alpha alone scaled the white would stay at 255.
    expectNear(at(100, 100), {128, 128, 128, 255});
}

TEST_F(RenderPixelTest, SpotlightDiscBrightensTheDimLayer) {
    auto background = ColorLayer::create({200, 200, 200, 255});
    auto dim = ColorLayer::create({0, 0, 0, 192});
    auto disc = DrawNode::create();
    // Source times destination plus destination: a white source doubles what is already there, and
    // a black one would leave it as it is.
    disc->setBlendFunc({BlendFactor::DstColor, BlendFactor::One});
    disc->drawDot({375, 667}, 150, Color4F{1, 1, 1, 1});
    scene->addChild(background, 31);
    scene->addChild(dim, 36);
    // The disc needs the highest z order, because it works on the colours already drawn and must
    // find the dimmed ones.
    scene->addChild(disc, 37);

    Color4B dimmed = at(100, 100);
    Color4B lit = again(375, 667);
    // 200 * 63 / 255 = 49 outside; doubled inside the disc.
    expectNear(dimmed, {49, 49, 49, 255});
    // Twice the dimmed 49, not the original 200: the disc brightens the dim layer but does not
    // remove it.
    expectNear(lit, {98, 98, 98, 255});
    // 140 and 160 lie on either side of the radius of 150, far enough from the edge to avoid its
    // blended pixels.
    expectNear(again(375 + 140, 667), lit); // still inside
    expectNear(again(375 + 160, 667), dimmed);
}

TEST_F(RenderPixelTest, NineSliceKeepsCornersAndStretchesTheCentre) {
    // 30 x 30: a 10-pixel red frame around a green centre.
    Image image(30, 30, kRed);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            image.setPixel(x, y, kGreen);
    // The rectangle marks the middle part in texels, which leaves 10 texels on each side as the
    // frame.
    auto panel = NineSliceSprite::createWithTexture(Texture::create(std::move(image)), Rect(10, 10, 10, 10));
    // Of the 200 x 100 units the frame keeps 10 on each side, so the centre grows from 10 x 10 to
    // 180 x 80. With the corner as anchor the panel spans x 100..300 and y 100..200.
    panel->setContentSize({200, 100});
    panel->setAnchorPoint({0, 0});
    panel->setPosition(100, 100);
    scene->addChild(panel);

    expectNear(at(105, 105), kRed);      // corner
    expectNear(again(200, 150), kGreen); // stretched centre
    expectNear(again(200, 105), kRed);   // bottom edge keeps its 10 pixels
    // Twelve units above the bottom, just past the frame. If the whole picture were stretched
    // evenly, the frame would be 33 units high and this point red.
    expectNear(again(200, 112), kGreen);
    expectNear(again(295, 150), kRed); // right edge
    expectNear(again(305, 150), Color4B::BLACK);
}

TEST_F(RenderPixelTest, InvisibleNodesAndTheirChildrenAreNotDrawn) {
    auto parent = ColorLayer::create(kRed, 50, 50);
    auto child = ColorLayer::create(kGreen, 20, 20);
    // Places the child at 100..120, wholly outside the 50 x 50 parent, so its disappearance below
    // cannot come from the parent's rectangle and must come from the visibility passed down.
    child->setPosition(100, 0);
    parent->addChild(child);
    scene->addChild(parent);
    expectNear(at(110, 10), kGreen);
    parent->setVisible(false);
    expectNear(at(110, 10), Color4B::BLACK);
    expectNear(again(10, 10), Color4B::BLACK);
}

TEST_F(RenderPixelTest, SpriteTintAndSubRectangle) {
    Image image(20, 10, kWhite);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            image.setPixel(x, y, kRed);
    // Picks the right half of the picture, the red one; the sprite takes its size from this part
    // and not from the whole texture.
    auto sprite = Sprite::createWithTexture(Texture::create(std::move(image)), Rect(10, 0, 10, 10));
    sprite->setPosition(100, 100);
    EXPECT_EQ(sprite->getContentSize(), Size(10, 10));
    scene->addChild(sprite);
    expectNear(at(100, 100), kRed);

    // Moves to the white half. The tint multiplies the texels, so red ones would turn black: green
    // proves both the new part and the tint.
    sprite->setTextureRect(Rect(0, 0, 10, 10));
    sprite->setColor({0, 255, 0});
    expectNear(at(100, 100), kGreen); // white tinted green
}

} // namespace

namespace {

TEST_F(RenderPixelTest, LargeScaledPictureDrawsTheSameEveryFrame) {
    // 300 x 300 texels with a horizontal ramp, scaled to 600 x 600: big
    // enough for the renderer to keep the resampled picture after two frames.
    Image ramp(300, 300);
    // The ramp runs from 0 in the first column to exactly 255 in the last, 299 * 255 / 299, so
    // both ends can be checked for their full value.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            ramp.setPixel(x, y, {static_cast<uint8_t>(x * 255 / 299), 0, 100, 255});
    auto sprite = Sprite::createWithTexture(Texture::create(std::move(ramp)));
    sprite->setScale(2);
    sprite->setPosition(375, 667);
    scene->addChild(sprite);
    std::vector<std::vector<uint32_t>> frames;
    // Four frames, so that some are drawn before and some after the resampled picture is kept;
    // both ways must give identical pixels.
    for (int i = 0; i < 4; ++i) {
        host.step(1);
        const Image& f = host.frameImage();
        // Copies the pixels out, as each step draws the next frame.
        frames.emplace_back(f.data(), f.data() + f.width() * f.height());
    }
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_TRUE(frames[i] == frames[0]) << "frame " << i + 1;
    // The sprite spans x 75..675, so this probe at 76 lies in the first texel column and the one
    // at 674 in the last, while 676 is just outside.
    expectNear(again(375 - 299, 667), {0, 0, 100, 255}, 3);
    expectNear(again(375 + 299, 667), {255, 0, 100, 255}, 3);
    expectNear(again(375, 667), {128, 0, 100, 255}, 3);
    expectNear(again(375 + 301, 667), Color4B::BLACK);

    // Moved by a fraction: drawn afresh at the new place.
    sprite->setPositionX(375.5f);
    host.step(1);
    expectNear(again(375 + 299, 667), {255, 0, 100, 255}, 3);
    // Half of the middle colour over black: 128 * 128 / 255 = 64 for red and 100 * 128 / 255 = 50
    // for blue. A kept picture must therefore not have an old opacity baked in.
    sprite->setOpacity(128); // same picture, other opacity: still right
    host.step(2);
    expectNear(again(375, 667), {64, 0, 50, 255}, 3);
}

} // namespace
