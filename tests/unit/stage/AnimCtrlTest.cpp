/*
 * Drives the story animation slot through a still picture, a studio timeline, numbers without a
 * file and a controller without a layer. The fixture writes the files first and then attaches one
 * controller to the scene. A test starts a number, counts ticks until the slot is idle and reads
 * the node, the state or a pixel. Where the timeline has to run on after the controller is idle,
 * host_->step moves the scene without updating the controller.
 */
#include "src/story/AnimCtrl.h"

#include "StageTestSupport.h"
#include "engine/layout/Timeline.h"

#include <fstream>

namespace {

// The dot covers 300 points in 30 frames, 10 a frame, so frame 15 puts it at x = 250.
constexpr const char* kStudioAnimation = R"({
  "version": 1,
  "root": {"kind": "node", "name": "anim", "children": [
    {"kind": "sprite", "name": "dot", "texture": "images/anim/dot.png", "position": [100, 500]}]},
  "timeline": {"endFrame": 30, "tracks": [
    {"node": "dot", "property": "position",
     "keyframes": [{"frame": 0, "value": [100, 500]}, {"frame": 30, "value": [400, 500]}]}]}
})";

class AnimCtrlTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        writePicture("images/anim/050.png", 200, 200, kGreen);
        writePicture("images/anim/dot.png", 40, 40, kBlue);
        // Number 1 is looked up under the three-digit name 001. The temporary stream closes at the
        // end of this statement, so the text is on disk before a test starts the animation.
        std::ofstream(cache() + "images/anim/001.csb") << kStudioAnimation;
        anim_.prepare(scene_.get(), 1);
    }
    AnimCtrl anim_;
};

TEST_F(AnimCtrlTest, AStillPictureFadesInOverFifteenFramesAtTheCentre) {
    anim_.start(50, false);
    ASSERT_NE(anim_.animationNode(), nullptr);
    EXPECT_EQ(anim_.number, 50);
    EXPECT_EQ(anim_.animationNode()->getLocalZOrder(), 45);
    EXPECT_FLOAT_EQ(anim_.animationNode()->getPositionX(), 375);
    EXPECT_FLOAT_EQ(anim_.animationNode()->getPositionY(), 667);
    EXPECT_EQ(anim_.animationNode()->getOpacity(), 0);
    EXPECT_EQ(ticksUntilIdle(anim_), 15);
    host_->step(1);
    EXPECT_EQ(anim_.animationNode()->getOpacity(), 255);
    EXPECT_TRUE(closeTo(pixel(375, 667), kGreen));

    anim_.end();
    EXPECT_EQ(anim_.state, AnimCtrl::STATE_END);
    ticks(anim_, 8);
    // After 8 of 15 fade-out frames the opacity is about 255 * 7 / 15 = 119, or 136 if one step
    // fewer has run; the tolerance covers both.
    EXPECT_NEAR(pixel(375, 667).g, 128, 20);
    EXPECT_EQ(ticksUntilIdle(anim_), 7);
    EXPECT_EQ(anim_.animationNode(), nullptr);
    EXPECT_EQ(anim_.number, 0);
}

TEST_F(AnimCtrlTest, AStudioAnimationPlaysItsTimelineAndIsIdleAfterOneFrame) {
    anim_.start(1, false);
    ASSERT_NE(anim_.animationNode(), nullptr);
    EXPECT_EQ(anim_.animationNode()->getLocalZOrder(), 45);
    EXPECT_EQ(ticksUntilIdle(anim_), 1);
    ASSERT_NE(anim_.timeline, nullptr);
    EXPECT_TRUE(anim_.timeline->isPlaying());
    EXPECT_FALSE(anim_.timeline->isLooping());
    auto dot = anim_.animationNode()->findChildByNameRecursive("dot");
    host_->step(15);
    EXPECT_NEAR(dot->getPositionX(), 250, 11);
    // 15 + 30 frames go well past end frame 30, so a looping timeline would have carried the dot
    // away from 400.
    host_->step(30);
    EXPECT_FLOAT_EQ(dot->getPositionX(), 400) << "a single play stops on the end frame";

    anim_.start(1, true);
    EXPECT_TRUE(anim_.timeline->isLooping());
    anim_.end();
    EXPECT_EQ(ticksUntilIdle(anim_), 1);
    EXPECT_EQ(anim_.animationNode(), nullptr);
}

TEST_F(AnimCtrlTest, AMissingFileLeavesTheSlotEmptyAndTheStateAsItWas) {
    anim_.start(50, false);
    // Number 51 has no file. The old node is removed before that is found out, and the state still
    // comes from the first start.
    anim_.start(51, false);
    EXPECT_EQ(anim_.animationNode(), nullptr) << "the previous animation went";
    EXPECT_EQ(anim_.state, AnimCtrl::STATE_START) << "state unchanged";
    ticksUntilIdle(anim_);
    anim_.start(2, true);
    EXPECT_EQ(anim_.animationNode(), nullptr);
    EXPECT_EQ(anim_.state, AnimCtrl::STATE_IDLE);
    anim_.end();
    EXPECT_EQ(anim_.state, AnimCtrl::STATE_IDLE) << "nothing to end";
}

TEST_F(AnimCtrlTest, WithoutALayerNothingStarts) {
    AnimCtrl loose;
    loose.prepare(nullptr, 0);
    // Picture 50 exists, so it is the null layer alone that stops the start.
    loose.start(50, false);
    EXPECT_EQ(loose.animationNode(), nullptr);
    EXPECT_EQ(loose.state, AnimCtrl::STATE_IDLE);
}

} // namespace
