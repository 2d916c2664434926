// Drawing only what changed: after every kind of change the kept frame must
// equal a frame drawn from scratch, pixel for pixel; a frame without change
// is not drawn at all.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Actions.h"
#include "engine/core/Scene.h"
#include "engine/render/ClippingRectangleNode.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/DrawNode.h"
#include "engine/render/IncrementalFrame.h"
#include "engine/render/Label.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SoftwareRenderer.h"
#include "engine/render/Sprite.h"
#include "tests/support/SamePixels.h"

using namespace engine;

namespace {

// A picture with soft edges and a gradient, so that filtering and blending
// both show in the pixels.
TexturePtr gradient(int w, int h, uint8_t alpha) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The outermost ring gets half the alpha, so 255 becomes 127 there: even a picture
            // made with full alpha is translucent at its edge.
            uint8_t a = x == 0 || y == 0 || x == w - 1 || y == h - 1 ? alpha / 2 : alpha;
            // Dividing by the size keeps both ramps below 255, so the casts lose nothing: for w =
            // 150 the last column gives 149 * 255 / 150 = 253.
            image.row(y)[x] = packColor(
                Color4B(static_cast<uint8_t>(x * 255 / w), static_cast<uint8_t>(y * 255 / h), 128, a));
        }
    return Texture::create(std::move(image));
}

using testsupport::firstDifference;
using testsupport::samePixels;

// Holds a scene with the node kinds under test and one target, kept, that lives through the whole
// test. drawKept() updates that target through the same IncrementalFrame, while fullFrame()
// renders the same scene into a new image for comparison. Neither advances time, so a test changes
// nodes, calls host.step() and then compares the two.
class IncrementalFrameTest : public ::testing::Test {
protected:
    static HeadlessHost::Options options() {
        HeadlessHost::Options o;
        // Half the 750 x 1334 design size, so two design units make one pixel. It equals the size
        // of kept.
        o.frameSize = {375, 667};
        // The tests render through drawKept() and fullFrame() themselves.
        o.renderEveryFrame = false;
        return o;
    }

    void SetUp() override {
        scene = Scene::create();
        background = Sprite::createWithTexture(gradient(150, 260, 255));
        // The centre of the design area. At scale 5 the picture covers 750 x 1300 units, the full
        // width, but leaves 17 units free at the top and at the bottom.
        background->setPosition(375, 667);
        background->setScale(5);
        scene->addChild(background, -1);
        dim = ColorLayer::create(Color4B(0, 0, 40, 90), 750, 300);
        scene->addChild(dim, 1);
        // This sprite covers x 140..260, y 355..445 and the next one x 200..300, y 360..500. They
        // overlap and are translucent, so a change of order or opacity shows in the shared part.
        a = Sprite::createWithTexture(gradient(120, 90, 200));
        a->setPosition(200, 400);
        scene->addChild(a, 2);
        b = Sprite::createWithTexture(gradient(100, 140, 230));
        b->setPosition(250, 430);
        scene->addChild(b, 3);
        clip = ClippingRectangleNode::create(Rect(0, 0, 200, 120));
        clip->setPosition(400, 800);
        // At 300 x 200 around the middle of a 200 x 120 clip, the picture sticks out on all four
        // sides, so each edge of the clip cuts something off.
        inClip = Sprite::createWithTexture(gradient(300, 200, 255));
        inClip->setPosition(100, 60);
        clip->addChild(inClip);
        scene->addChild(clip, 4);
        label = Label::createWithTTF("あいう", "", 40);
        label->setPosition(375, 200);
        scene->addChild(label, 5);
        dots = DrawNode::create();
        dots->drawDot({600, 1100}, 40, Color4F{1, 0.5f, 0, 0.8f});
        scene->addChild(dots, 6);
        composed = RenderTexture::create(160, 160);
        composed->setPosition(560, 560);
        // Composed before it joins the scene, so that the first frame already has its picture to
        // show.
        redrawComposed(0.2f);
        scene->addChild(composed, 7);
        host.director().runWithScene(scene);
        host.step(1);
    }

    // Composes the picture again in the same render texture. Only the green of the clear colour
    // differs between calls; it shows around the inner sprite, which fills 50..110 of the 160
    // units each way.
    void redrawComposed(float green) {
        composed->beginWithClear(0.1f, green, 0.3f, 0.7f);
        auto inner = Sprite::createWithTexture(gradient(60, 60, 255));
        inner->setPosition(80, 80);
        composed->render(*inner);
        composed->end();
    }

    // Each result tells what changed since the previous call, because frame and keptRenderer carry
    // over. A test that wants to see a partial draw must therefore call this once beforehand.
    IncrementalFrame::Result drawKept() { return frame.draw(host.director(), keptRenderer); }

    // Goes past the IncrementalFrame and starts with a new image and a new renderer, so no pixel
    // of an earlier frame can hide a mistake, and calling it does not alter what the next
    // drawKept() compares with.
    Image fullFrame() {
        Image image(kept.width(), kept.height());
        SoftwareRenderer renderer(image);
        host.director().render(renderer);
        return image;
    }

    // Declared first, so it is destroyed last: the node pointers below are released while the host
    // still exists.
    HeadlessHost host{options()};
    std::shared_ptr<Scene> scene;
    std::shared_ptr<Sprite> background, a, b, inClip;
    std::shared_ptr<ColorLayer> dim;
    std::shared_ptr<ClippingRectangleNode> clip;
    std::shared_ptr<Label> label;
    std::shared_ptr<DrawNode> dots;
    std::shared_ptr<RenderTexture> composed;
    // Must stay above keptRenderer, which is constructed on this image; members are initialised in
    // the order of declaration.
    Image kept{375, 667};
    SoftwareRenderer keptRenderer{kept};
    IncrementalFrame frame;
};

TEST_F(IncrementalFrameTest, FirstFrameIsDrawnWholeAndAnUnchangedOneNotAtAll) {
    auto first = drawKept();
    EXPECT_EQ(first.drawn, IncrementalFrame::Drawn::All);
    EXPECT_TRUE(samePixels(kept, fullFrame()));
    // Repeated, so that a frame that was skipped also serves as the base for the next comparison.
    for (int i = 0; i < 3; ++i) {
        host.step(1);
        auto again = drawKept();
        EXPECT_EQ(again.drawn, IncrementalFrame::Drawn::Nothing);
        EXPECT_TRUE(again.boxes.empty());
    }
    // A setter called with the value the node already has changes nothing.
    a->setPosition(a->getPosition());
    host.step(1);
    EXPECT_EQ(drawKept().drawn, IncrementalFrame::Drawn::Nothing);
}

// The cases run in order on one scene and build on each other: "visible again" undoes
// "visibility", and "remove" needs the sprite that "add" made. Moving or dropping a case changes
// what the later ones start from.
TEST_F(IncrementalFrameTest, EveryKindOfChangeIsDrawnAndMatchesAFullRedraw) {
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    // Lives outside the table because one case fills it and a later one uses it; the lambdas
    // capture it by reference.
    std::shared_ptr<Sprite> added;
    const Color3B orange{255, 120, 60};
    const Case cases[] = {
        {"move", [&] { a->setPosition(230, 390); }},
        {"opacity", [&] { b->setOpacity(120); }},
        {"colour", [&] { a->setColor(orange); }},
        {"texture", [&] { b->setTexture(gradient(80, 80, 255)); }},
        {"texture pixels (a web view repaint)",
         [&] {
             // The pixel is written straight into the image, with no setter of the sprite
             // involved; markModified() is what announces the change.
             auto& image = a->getTexture()->mutableImage();
             image.row(40)[60] = packColor(Color4B(0, 255, 0, 255));
             a->getTexture()->markModified();
         }},
        {"text", [&] { label->setString("あいうえ"); }},
        {"visibility", [&] { b->setVisible(false); }},
        {"visible again", [&] { b->setVisible(true); }},
        {"z order", [&] { a->setLocalZOrder(10); }},
        {"add",
         [&] {
             added = Sprite::createWithTexture(gradient(40, 40, 255));
             added->setPosition(100, 1200);
             scene->addChild(added, 8);
         }},
        {"remove", [&] { added->removeFromParent(); }},
        {"action step",
         [&] {
             dots->runAction(MoveBy::create(0.5f, {30, -20}));
         }},
        {"render texture redraw", [&] { redrawComposed(0.9f); }},
        {"clipping change", [&] { clip->setClippingRegion(Rect(20, 10, 150, 100)); }},
        {"clip moved", [&] { clip->setPosition(410, 790); }},
        {"background scaled", [&] { background->setScale(5.2f); }},
        {"colour layer", [&] { dim->setOpacity(200); }},
    };
    // Takes the first, whole draw out of the way. Without it the first case would be drawn whole
    // whether or not its change was noticed.
    drawKept();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        host.step(1);
        auto result = drawKept();
        // Only asks that something was drawn; whether it was a part or the whole is left open
        // here, since the pixels below decide.
        EXPECT_NE(result.drawn, IncrementalFrame::Drawn::Nothing);
        Image full = fullFrame();
        EXPECT_TRUE(samePixels(kept, full)) << "first difference at " << firstDifference(kept, full);
    }
    // The running action keeps changing the frame until it ends.
    for (int i = 0; i < 40; ++i) {
        // These steps are meant to outlast the half-second move, which has already advanced during
        // the cases after "action step". The last expectation holds only once it has ended.
        host.step(1);
        drawKept();
    }
    Image full = fullFrame();
    EXPECT_TRUE(samePixels(kept, full)) << "first difference at " << firstDifference(kept, full);
    // No step lies between this call and the last drawKept() in the loop, so the scene is the same
    // and there is nothing to draw.
    EXPECT_EQ(drawKept().drawn, IncrementalFrame::Drawn::Nothing);
}

TEST_F(IncrementalFrameTest, SmallChangeDrawsOnlyItsPart) {
    drawKept();
    // Two design units are one pixel here, so the old and the new place of the disc overlap almost
    // entirely.
    dots->setPosition(2, 0);
    host.step(1);
    auto result = drawKept();
    ASSERT_EQ(result.drawn, IncrementalFrame::Drawn::Part);
    ASSERT_FALSE(result.boxes.empty());
    // Summed over all boxes, so the limit holds whether the two places come as one box or two. One
    // disc box is about 40 * 40 = 1600 pixels, two are 3200, still below 3600; the whole frame has
    // 375 * 667 = 250125.
    int64_t area = 0;
    for (const auto& box : result.boxes)
        area += box.area();
    // The disc is about 40 pixels across in this frame; old and new place.
    EXPECT_LT(area, 60 * 60);
    EXPECT_TRUE(samePixels(kept, fullFrame()));
}

// As the window keeps its frame in memory: opaque fills wait for what is
// drawn over them, and a change of most of the frame is still drawn in its
// boxes; every frame must equal a full redraw.
TEST_F(IncrementalFrameTest, FrameInMemoryDrawsLargeChangesInBoxesAndMatchesAFullRedraw) {
    // Both settings are made before the first draw, so every frame of this test is drawn under
    // them.
    keptRenderer.deferOpaqueFills(true);
    frame.setWholeFrameShare(IncrementalFrame::kMemoryWholeFrameShare);
    // Covers 700 x 1000 of the 750 x 1334 units, about 70 percent of the frame. It shares z order
    // 1 with dim but is added later, so it lies above dim and below the two sprites.
    auto cover = Sprite::createWithTexture(gradient(700, 1000, 255));
    cover->setPosition(375, 600);
    scene->addChild(cover, 1);
    // An opaque fill of the whole frame beneath everything else, for the later layers to be drawn
    // over.
    auto black = ColorLayer::create(Color4B(0, 0, 0, 255), 750, 1334);
    scene->addChild(black, -2);
    host.step(1);
    ASSERT_EQ(drawKept().drawn, IncrementalFrame::Drawn::All);
    struct Case {
        const char* name;
        std::function<void()> change;
        // The expected kind of draw follows from the changed area. Fading or moving the cover
        // touches about 70 percent and stays Part, while the background, 1300 of 1334 units high
        // at full width, touches about 97 percent and gives All.
        IncrementalFrame::Drawn drawn;
    };
    // Again each case starts from the state the one before it left, so the cover stays faded and
    // moved while the background changes.
    const Case cases[] = {
        {"most of the frame fades", [&] { cover->setOpacity(140); }, IncrementalFrame::Drawn::Part},
        {"it moves", [&] { cover->setPosition(380, 610); }, IncrementalFrame::Drawn::Part},
        {"a small change", [&] { a->setPosition(230, 390); }, IncrementalFrame::Drawn::Part},
        {"the backdrop shows", [&] { background->setVisible(false); }, IncrementalFrame::Drawn::All},
        {"a picture fades in over it",
         [&] {
             background->setVisible(true);
             background->setOpacity(60);
         },
         IncrementalFrame::Drawn::All},
        {"everything changes", [&] { background->setScale(5.2f); }, IncrementalFrame::Drawn::All},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        host.step(1);
        EXPECT_EQ(drawKept().drawn, c.drawn);
        Image full = fullFrame();
        EXPECT_TRUE(samePixels(kept, full)) << "first difference at " << firstDifference(kept, full);
    }
}

TEST_F(IncrementalFrameTest, InvalidatedTargetIsDrawnWhole) {
    drawKept();
    kept.fill(Color4B(9, 9, 9, 255)); // the pixels are lost (an expose)
    // The scene itself has not changed, so without this call the draw would report Nothing and the
    // grey fill would stay in kept.
    frame.invalidate();
    host.step(1);
    EXPECT_EQ(drawKept().drawn, IncrementalFrame::Drawn::All);
    EXPECT_TRUE(samePixels(kept, fullFrame()));
}

TEST_F(IncrementalFrameTest, NewTargetSizeIsDrawnWhole) {
    drawKept();
    Image bigger(400, 700);
    SoftwareRenderer renderer(bigger);
    host.step(1);
    // The same IncrementalFrame now gets a renderer with a larger target. The scene is unchanged,
    // so the new size alone must cause the whole draw.
    auto result = frame.draw(host.director(), renderer);
    EXPECT_EQ(result.drawn, IncrementalFrame::Drawn::All);
    // fullFrame() would not do here, as it takes its size from kept.
    Image full(400, 700);
    SoftwareRenderer fullRenderer(full);
    host.director().render(fullRenderer);
    EXPECT_TRUE(samePixels(bigger, full));
}

TEST(DrawRecording, HiddenLayersAreNotReplayed) {
    // Counts what reaches the target.
    struct Counting final : Renderer {
        int width = 100, height = 100, textures = 0, rects = 0;
        int targetWidth() const override { return width; }
        int targetHeight() const override { return height; }
        // Counted together with the filled rectangles, so that a single zero at the end shows that
        // neither the clear nor the transparent fill came through.
        void clear(Color4B) override { ++rects; }
        void drawTexture(const Texture&, const Rect&, Vec2, Vec2, Color4B, BlendFunc, bool) override {
            ++textures;
        }
        void fillRect(Vec2, Vec2, Color4B, BlendFunc) override { ++rects; }
        void fillEllipse(Vec2, float, float, Color4B, BlendFunc) override {}
        void pushClip(Vec2, Vec2) override {}
        void popClip() override {}
    };
    auto opaque = Texture::create(Image(10, 10, Color4B(1, 2, 3, 255)));
    auto clearPixels = Texture::create(Image(10, 10, Color4B(1, 2, 3, 0)));
    DrawRecording recording;
    // The same size as the counting target, so that the picture at 0..100 covers all of it.
    recording.start(100, 100);
    recording.clear(Color4B::BLACK);
    recording.drawTexture(*opaque, Rect(0, 0, 10, 10), {10, 10}, {20, 20}, Color4B::WHITE,
                          BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    // A full-target opaque picture hides the clear and the one before it.
    recording.drawTexture(*opaque, Rect(0, 0, 10, 10), {0, 0}, {100, 100}, Color4B::WHITE,
                          BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    // Fully transparent: nothing to draw.
    recording.fillRect({0, 0}, {100, 100}, Color4B(0, 0, 0, 0), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    recording.drawTexture(*clearPixels, Rect(0, 0, 10, 10), {0, 0}, {50, 50}, Color4B(255, 255, 255, 0),
                          BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    // Recorded after the covering picture, so nothing hides it and it must survive.
    recording.drawTexture(*opaque, Rect(0, 0, 10, 10), {30, 30}, {40, 40}, Color4B::WHITE,
                          BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
    Counting target;
    recording.replay(target);
    // Four pictures were recorded: the first is hidden, the third is transparent, which leaves the
    // covering one and the last.
    EXPECT_EQ(target.textures, 2);
    EXPECT_EQ(target.rects, 0);
}

TEST(DrawRecording, ReorderedSiblingsDamageTheirBoxes) {
    auto one = Texture::create(Image(10, 10, Color4B(255, 0, 0, 255)));
    auto two = Texture::create(Image(10, 10, Color4B(0, 255, 0, 255)));
    // Swapping exchanges the textures, not the places: the first draw stays at 10..20 and the
    // second at 15..25. So both boxes change colour and the damage must span 10..25.
    auto record = [&](DrawRecording& r, bool swapped) {
        r.start(200, 200);
        r.clear(Color4B::BLACK);
        const Texture* first = swapped ? two.get() : one.get();
        const Texture* second = swapped ? one.get() : two.get();
        r.drawTexture(*first, Rect(0, 0, 10, 10), {10, 10}, {20, 20}, Color4B::WHITE,
                      BlendFunc::ALPHA_NON_PREMULTIPLIED, false);
        r.drawTexture(*second, Rect(0, 0, 10, 10), {15, 15}, {25, 25}, Color4B::WHITE,
                      BlendFunc::ALPHA_NON_PREMULTIPLIED, false);
    };
    DrawRecording before, after;
    record(before, false);
    record(after, true);
    // Asked of the newer recording, with the older one as argument.
    auto boxes = after.damageSince(before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(PixelBox{10, 10, 25, 25}));
    // Rules out an answer that simply damages a large part of the 200 x 200 target.
    EXPECT_FALSE(boxes[0].contains(PixelBox{0, 0, 100, 100}));
    // A separate recording with the same calls as after: equality goes by what was recorded, not
    // by which object holds it.
    DrawRecording same;
    record(same, true);
    EXPECT_TRUE(same.damageSince(after).empty());
}

} // namespace
