/*
 * Checks, with scripted taps and pixels read from drawn frames, that InputBlockLayer keeps touches
 * from what lies under it and dims the screen while it is on. The fixture's click count tells
 * whether a tap got through to the button. A layer is on from its creation, invalidate and
 * validate switch it off and on, and it listens only while it is in a scene. The loading icon is
 * optional, and blocking does not depend on it.
 */
#include "src/ui/InputBlockLayer.h"

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/layout/Timeline.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Image.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using engine::Color4B;
using engine::Vec2;

// A white screen with a button at (375, 400); the demo content on the search
// path for the loading icon.
class InputBlockLayerTest : public testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("VELMONT_SOURCE_DIR");
        // A failed ASSERT in SetUp makes the framework skip the test's body, so no test runs
        // without the content path.
        ASSERT_NE(source, nullptr);
        engine::FileUtils::instance().setSearchPaths({std::string(source) + "/content/demo/files/"});
        scene = engine::Scene::create();
        scene->addChild(engine::ColorLayer::create({255, 255, 255, 255}));
        button = engine::ui::Button::create();
        button->setTextureNormal(engine::Texture::create(engine::Image(200, 80, {0, 0, 255, 255})));
        button->setPosition({375, 400});
        button->addClickEventListener([this](engine::ui::Widget*) { ++clicks; });
        scene->addChild(button);
        host.director().runWithScene(scene);
        host.step(1);
    }
    // FileUtils is shared by the whole process, so the path must not stay behind for the next
    // test.
    void TearDown() override { engine::FileUtils::instance().setSearchPaths({}); }
    // A tap from the input script, as a player's finger would come.
    void tapAt(Vec2 at) {
        // The tap is set for the coming frame, as the current one is already done; the two steps
        // play that frame and one more.
        const uint64_t next = host.frame() + 1;
        host.addEvents(*engine::InputScript::parse(std::to_string(next) + " tap " + std::to_string(at.x) +
                                                   " " + std::to_string(at.y) + "\n"));
        host.step(2);
    }

    engine::HeadlessHost host;
    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<engine::ui::Button> button;
    int clicks = 0;
};

TEST_F(InputBlockLayerTest, SwitchedOnItTakesTheTouchOverAButtonAndOffTheButtonWorks) {
    auto block = InputBlockLayer::create(false);
    scene->addChild(block, 100);
    tapAt({375, 400});
    EXPECT_EQ(clicks, 0);
    // Off, the layer stays in the scene and lets the tap through.
    block->invalidate();
    EXPECT_FALSE(block->isBlocking());
    tapAt({375, 400});
    EXPECT_EQ(clicks, 1);
    block->validate();
    tapAt({375, 400});
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputBlockLayerTest, ItComesBeforeModalDialogs) {
    int dialog = 0;
    auto modal = engine::EventListenerTouchOneByOne::create();
    modal->setSwallowTouches(true);
    modal->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++dialog;
        return true;
    };
    // The dialog's listener has a fixed priority of -1, so the layer's own has to rank before
    // that.
    host.director().getEventDispatcher().addEventListenerWithFixedPriority(modal, -1);
    // Added to the scene before the dialog's listener, still heard first.
    auto block = InputBlockLayer::create(false);
    // The low place in the drawing order shows that being heard first does not come from lying on
    // top.
    scene->addChild(block, -10);
    tapAt({100, 100});
    EXPECT_EQ(dialog, 0);
    block->invalidate();
    tapAt({100, 100});
    EXPECT_EQ(dialog, 1);
}

TEST_F(InputBlockLayerTest, DimsTheScreenAndHidesTheDimWhenOff) {
    auto block = InputBlockLayer::create(false);
    scene->addChild(block, 100);
    EXPECT_EQ(block->getLoadIcon(), nullptr);
    host.step(1);
    // A point clear of the button, which covers x 275 to 475 and y 360 to 440. White under a
    // half-dark layer comes to about 127, give or take the rounding.
    const Color4B dimmed = host.pixelAtDesign({50, 1300});
    EXPECT_NEAR(dimmed.r, 127, 2);
    EXPECT_NEAR(dimmed.g, 127, 2);
    block->invalidate();
    EXPECT_FALSE(block->getDimLayer()->isVisible());
    host.step(1);
    EXPECT_EQ(host.pixelAtDesign({50, 1300}), Color4B(255, 255, 255, 255));
    block->validate();
    EXPECT_TRUE(block->getDimLayer()->isVisible());
}

TEST_F(InputBlockLayerTest, TheLoadingIconPlaysInALoopAndHidesWithTheLayer) {
    auto block = InputBlockLayer::create(true);
    ASSERT_NE(block->getLoadIcon(), nullptr);
    scene->addChild(block, 100);
    // The demo icon's middle dot is largest 20 frames into each turn of 60.
    auto dot = block->getLoadIcon()->findChildByNameRecursive("dot2");
    ASSERT_NE(dot, nullptr);
    // The steps reach frames 20, 40 and 80 of the icon. Frame 80 is frame 20 of the second turn,
    // so the same scale again proves the loop.
    host.step(20);
    const float largest = dot->getScale();
    EXPECT_GT(largest, 1.4f);
    host.step(20);
    EXPECT_LT(dot->getScale(), largest);
    host.step(40);
    EXPECT_FLOAT_EQ(dot->getScale(), largest);
    // The icon draws over the dim layer: the dot is lighter than the dim.
    const engine::Vec2 at = dot->convertToWorldSpaceAR({0, 0});
    // Dimmed white is about 127, so a value over 200 cannot come from a dot under the dim.
    EXPECT_GT(host.pixelAtDesign(at).r, 200);
    block->invalidate();
    EXPECT_FALSE(block->getLoadIcon()->isVisible());
    host.step(1);
    EXPECT_EQ(host.pixelAtDesign(at), Color4B(255, 255, 255, 255));
    block->validate();
    EXPECT_TRUE(block->getLoadIcon()->isVisible());
}

TEST_F(InputBlockLayerTest, WithoutTheIconLayoutItStillBlocks) {
    // With no search path the icon's layout is not found; create must still return a layer, just
    // without an icon.
    engine::FileUtils::instance().setSearchPaths({});
    auto block = InputBlockLayer::create(true);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->getLoadIcon(), nullptr);
    scene->addChild(block, 100);
    tapAt({375, 400});
    EXPECT_EQ(clicks, 0);
}

TEST_F(InputBlockLayerTest, ALayerOffTheScreenBlocksNothing) {
    auto& dispatcher = host.director().getEventDispatcher();
    const size_t before = dispatcher.listenerCount();
    auto block = InputBlockLayer::create(false);
    EXPECT_EQ(dispatcher.listenerCount(), before); // not yet in a scene
    scene->addChild(block, 100);
    // The listener comes and goes with the scene, one for each layer, so a removed layer leaves
    // none behind.
    EXPECT_EQ(dispatcher.listenerCount(), before + 1);
    block->removeFromParent();
    EXPECT_EQ(dispatcher.listenerCount(), before);
    tapAt({375, 400});
    EXPECT_EQ(clicks, 1);
    scene->addChild(block, 100); // back on: blocking again
    tapAt({375, 400});
    // Still 1 from the tap while the layer was away: putting it back blocks again without a call
    // to validate.
    EXPECT_EQ(clicks, 1);
}

} // namespace
