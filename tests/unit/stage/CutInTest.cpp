/*
 * Checks a cut-in from start() to the removal of its picture, by its state, by the sprite's
 * properties and by pixels of the drawn scene. prepare() gives it the corner, depth and parent
 * before the first start(). The engine's actions move the picture while ticking the CutIn moves
 * its state on, so one test steps the engine alone.
 */
#include "src/story/CutIn.h"

#include "StageTestSupport.h"
#include "engine/render/Sprite.h"

namespace {

class CutInTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        writePicture("images/cutin/0001.png", 750, 240, kBlue);
        cutIn_.prepare(0, 784, 45, scene_.get());
    }
    CutIn cutIn_;
};

// Frames after the start, the cut-in's state, whether it is drawn.
TEST_F(CutInTest, OpensHoldsBurstsAndIsGoneAfterNinetyFourFrames) {
    cutIn_.start(1);
    ASSERT_NE(cutIn_.picture(), nullptr);
    // The sprite is placed by its centre: x is 750 / 2 = 375 and y is 784 - 240 / 2 = 664.
    EXPECT_FLOAT_EQ(cutIn_.picture()->getPositionX(), 375);
    EXPECT_FLOAT_EQ(cutIn_.picture()->getPositionY(), 664) << "top-left corner at (0, 784)";
    EXPECT_FLOAT_EQ(cutIn_.picture()->getScaleY(), 0.01f);
    EXPECT_EQ(cutIn_.picture()->getLocalZOrder(), 45);
    struct Sample {
        int frame;
        int state;
        bool blue;
    };
    const Sample samples[] = {{1, CutIn::STATE_SHOW, false},
                              {20, CutIn::STATE_SHOW, true},
                              {75, CutIn::STATE_SHOW, true},
                              {78, CutIn::STATE_END, false},
                              {93, CutIn::STATE_END, false}};
    int frame = 0;
    for (const Sample& s : samples) {
        ticks(cutIn_, s.frame - frame);
        frame = s.frame;
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(cutIn_.state, s.state);
        // Height 600 lies inside the open picture (544 to 784) but 64 below its centre, so the
        // thin strip of frame 1 does not reach it.
        EXPECT_EQ(closeTo(pixel(375, 600), kBlue), s.blue) << pixel(375, 600);
    }
    EXPECT_EQ(ticksUntilIdle(cutIn_), 94 - frame);
    EXPECT_EQ(cutIn_.picture(), nullptr);
}

TEST_F(CutInTest, TheActionsShowThePictureForOnePointFiveSeconds) {
    cutIn_.start(1);
    host_->step(15);
    EXPECT_FLOAT_EQ(cutIn_.picture()->getScaleY(), 1.0f);
    // 15 + 75 = 90 engine steps; cutIn_ is not ticked, so the faded picture is still there.
    host_->step(75);
    EXPECT_FLOAT_EQ(cutIn_.picture()->getScale(), 4.0f);
    EXPECT_EQ(cutIn_.picture()->getOpacity(), 0);
}

TEST_F(CutInTest, AMissingPictureDoesNotWait) {
    cutIn_.start(7);
    EXPECT_EQ(cutIn_.state, CutIn::STATE_IDLE);
    EXPECT_EQ(cutIn_.picture(), nullptr);
}

TEST_F(CutInTest, ClearRemovesThePictureAtOnce) {
    cutIn_.start(1);
    ticks(cutIn_, 10);
    cutIn_.clear();
    EXPECT_EQ(cutIn_.state, CutIn::STATE_IDLE);
    EXPECT_EQ(cutIn_.picture(), nullptr);
    EXPECT_FALSE(closeTo(pixel(375, 600), kBlue));
}

} // namespace
