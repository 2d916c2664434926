// Timelines of layout files: values exactly at keyframes and between them,
// looping, single plays with the last-frame callback, named animations.

#include "LayoutFixture.h"

#include "engine/layout/LayoutLoader.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

const char* kAnimated = R"({"version": 1,
  "root": {"kind": "node", "children": [
    {"kind": "sprite", "name": "prompt", "texture": "red.png", "position": [0, 0]},
    {"kind": "node", "name": "badge"}]},
  "timeline": {
    "endFrame": 20,
    "animations": [{"name": "blink", "from": 10, "to": 20}],
    "tracks": [
      {"node": "prompt", "property": "position",
       "keyframes": [{"frame": 0, "value": [0, 0]}, {"frame": 10, "value": [100, 50]}]},
      {"node": "prompt", "property": "opacity",
       "keyframes": [{"frame": 0, "value": 255, "tween": false}, {"frame": 10, "value": 0}]},
      {"node": "prompt", "property": "texture",
       "keyframes": [{"frame": 0, "value": "red.png"}, {"frame": 15, "value": "green.png"}]},
      {"node": "badge", "property": "visible",
       "keyframes": [{"frame": 0, "value": true}, {"frame": 5, "value": false}, {"frame": 12, "value": true}]},
      {"node": "badge", "property": "scale",
       "keyframes": [{"frame": 10, "value": 1}, {"frame": 20, "value": [3, 2]}]}
    ]}})";

class TimelineTest : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        layout = LayoutLoader::loadFromString(kAnimated, "anim.csb");
        ASSERT_TRUE(layout) << layout.error.toString();
        scene->addChild(layout.root);
        prompt = layout.root->getChildByName<Sprite>("prompt");
        badge = layout.root->getChildByName("badge");
    }
    LoadedLayout layout;
    std::shared_ptr<Sprite> prompt;
    std::shared_ptr<Node> badge;
};

TEST_F(TimelineTest, NodesTakeTheirKeyframeValuesOnTheExactFrames) {
    layout.timeline->play(0, false);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 0);
    EXPECT_EQ(prompt->getPosition(), Vec2(0, 0));
    host.step(4);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 4);
    EXPECT_NEAR(prompt->getPositionX(), 40, 1e-3);
    EXPECT_NEAR(prompt->getPositionY(), 20, 1e-3);
    EXPECT_EQ(prompt->getOpacity(), 255); // held, not tweened
    EXPECT_TRUE(badge->isVisible());
    host.step(1);
    EXPECT_FALSE(badge->isVisible()); // frame 5
    host.step(5);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 10);
    EXPECT_EQ(prompt->getPosition(), Vec2(100, 50));
    EXPECT_EQ(prompt->getOpacity(), 0);
    EXPECT_FLOAT_EQ(badge->getScaleX(), 1);
    host.step(5);
    EXPECT_EQ(prompt->getTexture()->getContentSize(), Size(30, 30)); // green from frame 15
    EXPECT_FLOAT_EQ(badge->getScaleX(), 2);
    EXPECT_FLOAT_EQ(badge->getScaleY(), 1.5f);
    EXPECT_TRUE(badge->isVisible());
}

TEST_F(TimelineTest, ALoopGoesBackToItsStartFrameAfterTheEndFrame) {
    int ends = 0;
    layout.timeline->setLastFrameCallFunc([&] { ++ends; });
    layout.timeline->play(2, true);
    host.step(18);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 20);
    EXPECT_EQ(ends, 1);
    host.step(1);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 2);
    EXPECT_NEAR(prompt->getPositionX(), 20, 1e-3);
    EXPECT_NEAR(prompt->getPositionY(), 10, 1e-3);
    host.step(18);
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(layout.timeline->isPlaying());
}

TEST_F(TimelineTest, ASinglePlayStopsOnTheEndFrame) {
    int ends = 0;
    layout.timeline->setLastFrameCallFunc([&] { ++ends; });
    layout.timeline->play(0, false);
    host.step(40);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 20);
    EXPECT_FALSE(layout.timeline->isPlaying());
    EXPECT_EQ(ends, 1);
}

TEST_F(TimelineTest, NamedAnimationPlaysItsOwnFrames) {
    EXPECT_FALSE(layout.timeline->play("missing", true));
    ASSERT_TRUE(layout.timeline->play("blink", true));
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 10);
    host.step(11);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 10);
}

TEST_F(TimelineTest, RemovingTheRootStopsTheTimeline) {
    layout.timeline->play(0, true);
    host.step(3);
    layout.root->removeFromParent();
    EXPECT_EQ(layout.root->getNumberOfRunningActions(), 0u);
    host.step(3);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 3);
    EXPECT_NEAR(prompt->getPositionX(), 30, 1e-3);
}

TEST_F(TimelineTest, FileWithoutTimelineStillHasOne) {
    auto plain = LayoutLoader::loadFromString(R"({"version": 1, "root": {"kind": "node"}})", "plain.csb");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(plain.timeline);
    scene->addChild(plain.root);
    plain.timeline->play(0, true);
    host.step(3);
    EXPECT_EQ(plain.timeline->getCurrentFrame(), 0);
}

} // namespace
