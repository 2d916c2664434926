/*
 * Plays a message layer inside a headless host and checks its fade, its placement and its trace
 * output. The fixture starts an empty scene and steps one frame, and show() then adds a layer to
 * it, so frame counts begin from a known point. Time moves only through host.step, which lets the
 * tests name the exact frame of a change. The cropped-screen test builds its own host because it
 * needs a different frame size and resolution policy.
 */
#include "src/ui/SimpleMessageLayer.h"

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SimpleMessageLayerTest : public testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        host.director().runWithScene(scene);
        host.step(1);
    }
    std::shared_ptr<SimpleMessageLayer> show() {
        auto layer = SimpleMessageLayer::create("コピーしました", 30, {255, 255, 255, 255}, {0, 0, 0, 200});
        scene->addChild(layer, 10);
        return layer;
    }

    // Declared before scene, so it is destroyed after it.
    engine::HeadlessHost host;
    std::shared_ptr<engine::Scene> scene;
};

TEST_F(SimpleMessageLayerTest, ShownThenFadingThenGoneAtFrame41) {
    // This pointer keeps the layer alive once the scene drops it, so its parent and state can
    // still be read at the end.
    auto layer = show();
    EXPECT_EQ(layer->getState(), SimpleMessageLayer::STATE_SHOWING);
    engine::ColorLayer* box = layer->getBox();
    engine::Label* label = layer->getLabel();
    EXPECT_EQ(box->getOpacity(), 200);
    host.step(20); // 1/3 s: fully there
    EXPECT_EQ(label->getOpacity(), 255);
    EXPECT_EQ(box->getOpacity(), 200);
    // Frame 30 is midway between 20 and 40: 255 / 2 is about 128 and 200 / 2 is 100. The tolerance
    // of 2 absorbs rounding.
    host.step(10); // half way through the fade
    EXPECT_NEAR(label->getOpacity(), 128, 2);
    EXPECT_NEAR(box->getOpacity(), 100, 2);
    host.step(10); // 2/3 s: faded out, still in the scene
    EXPECT_EQ(label->getOpacity(), 0);
    EXPECT_EQ(box->getOpacity(), 0);
    EXPECT_EQ(layer->getParent(), scene.get());
    host.step(1); // the 41st frame
    EXPECT_EQ(layer->getParent(), nullptr);
    EXPECT_EQ(layer->getState(), SimpleMessageLayer::STATE_DONE);
}

TEST_F(SimpleMessageLayerTest, TheBoxFitsTheTextAndShowsInTheMiddle) {
    auto layer = show();
    host.step(1);
    const engine::Size text = layer->getLabel()->getContentSize();
    EXPECT_GT(text.width, 100);
    EXPECT_EQ(layer->getBox()->getContentSize(), text);
    const engine::Vec2 at = layer->getBox()->getPosition();
    // The position is a corner of the box, so half the size is added to reach its centre.
    EXPECT_FLOAT_EQ(at.x + text.width / 2, 375);
    EXPECT_FLOAT_EQ(at.y + text.height / 2, 667);
    const engine::Color4B middle = host.pixelAtDesign({at.x + 2, at.y + text.height - 2});
    EXPECT_NEAR(middle.a, 255, 1);
    EXPECT_LT(middle.r, 60); // the dark box over the black scene's clear colour or the text
}

TEST(SimpleMessageLayerPlace, IsCentredInTheVisibleAreaWhenTheScreenIsCropped) {
    engine::HeadlessHost::Options options;
    options.frameSize = {1080, 2400}; // taller than the design: the sides are cut off
    options.policy = engine::ResolutionPolicy::NoBorder;
    engine::HeadlessHost host(options);
    auto scene = engine::Scene::create();
    host.director().runWithScene(scene);
    const engine::Vec2 origin = host.director().getVisibleOrigin();
    const engine::Size visible = host.director().getVisibleSize();
    // Proves that the crop took effect. With a 750 x 1334 design the scale is 2400 / 1334, about
    // 1.8, so roughly 600 units of width show and origin.x is near 75. A layer that left out the
    // origin would then sit near 300 instead of 375.
    ASSERT_GT(origin.x, 50);
    auto layer = SimpleMessageLayer::create("コピーしました", 30, {255, 255, 255, 255}, {0, 0, 0, 200});
    scene->addChild(layer);
    const engine::Size text = layer->getLabel()->getContentSize();
    const engine::Vec2 at = layer->getBox()->getPosition();
    EXPECT_NEAR(at.x + text.width / 2, origin.x + visible.width / 2, 0.01);
    EXPECT_NEAR(at.y + text.height / 2, origin.y + visible.height / 2, 0.01);
}

TEST_F(SimpleMessageLayerTest, EachMessageIsAnnouncedInTheTrace) {
    std::vector<std::string> lines;
    engine::Trace::setSink([&](const engine::TraceEvent& e) { lines.push_back(e.fieldsJson()); });
    show();
    // The sink holds a reference to lines, so it is removed before lines goes out of scope.
    engine::Trace::setSink(nullptr);
    EXPECT_EQ(lines, (std::vector<std::string>{R"("message":"コピーしました")"}));
}

} // namespace
