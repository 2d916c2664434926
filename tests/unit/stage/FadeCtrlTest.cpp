/*
 * Checks the colour layer that FadeCtrl lays over a scene: how long a fade or flash keeps it busy,
 * which depth it takes and what is seen at the end. prepare() adds the hidden layer to the scene;
 * a fade call then shows it and sets the state, and ticking runs it back to idle. A red background
 * under the layer lets one pixel tell a covered scene from an open one.
 */
#include "src/story/FadeCtrl.h"

#include "StageTestSupport.h"
#include "engine/render/ColorLayer.h"

namespace {

class FadeCtrlTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // The scene under the colour: red at depth 31, as a background is.
        background_ = engine::ColorLayer::create(kRed, 750, 1334);
        scene_->addChild(background_, 31);
        // The three depths belong to the indices 0, 1 and 2 that the fades take as their first
        // argument: 9999, 39 and 32.
        fade_.prepare(scene_.get(), 9999, 39, 32);
    }

    engine::Color4B centre() { return pixel(375, 667); }

    std::shared_ptr<engine::ColorLayer> background_;
    FadeCtrl fade_;
};

TEST_F(FadeCtrlTest, PrepareAddsAHiddenLayerAboveEverything) {
    ASSERT_NE(fade_.colorLayer(), nullptr);
    EXPECT_FALSE(fade_.colorLayer()->isVisible());
    EXPECT_EQ(fade_.colorLayer()->getLocalZOrder(), 9999);
    EXPECT_EQ(fade_.state, FadeCtrl::STATE_IDLE);
}

// Type of fade, frames, frames busy, the colour seen at the end.
TEST_F(FadeCtrlTest, FadesLastTheirFramesAndEndOnTheColourOrTheScene) {
    struct Case {
        const char* name;
        void (FadeCtrl::*fade)(int, int, int);
        int frames;
        // Equal to `frames`, but at least 1: a fade of 0 or -5 frames still needs one tick to
        // reach its end.
        int busy;
        bool coveredAtEnd;
        engine::Color4B end;
    };
    const Case cases[] = {
        {"bo 30", &FadeCtrl::bo, 30, 30, true, kBlack}, {"bi 30", &FadeCtrl::bi, 30, 30, false, kRed},
        {"wo 12", &FadeCtrl::wo, 12, 12, true, kWhite}, {"wi 12", &FadeCtrl::wi, 12, 12, false, kRed},
        {"bo 0", &FadeCtrl::bo, 0, 1, true, kBlack},    {"wi -5", &FadeCtrl::wi, -5, 1, false, kRed},
    };
    // The cases share one FadeCtrl, so each starts from what the last one left, as the fade in "bi
    // 30" does from the black of "bo 30".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (fade_.*c.fade)(0, 0, c.frames);
        EXPECT_NE(fade_.state, FadeCtrl::STATE_IDLE);
        EXPECT_TRUE(fade_.colorLayer()->isVisible());
        EXPECT_EQ(ticksUntilIdle(fade_), c.busy);
        EXPECT_EQ(fade_.colorLayer()->isVisible(), c.coveredAtEnd);
        EXPECT_TRUE(closeTo(centre(), c.end, 4)) << centre();
    }
}

TEST_F(FadeCtrlTest, FadeOutToBlackIsHalfWayAtHalfTime) {
    fade_.bo(0, 0, 30);
    ticks(fade_, 16); // 15 steps of the engine's fade
    const engine::Color4B mid = centre();
    // After 15 of 30 steps the black covers half of the red: 255 / 2 is about 128.
    EXPECT_NEAR(mid.r, 128, 10);
    EXPECT_EQ(mid.g, 0);
}

TEST_F(FadeCtrlTest, TheDepthIndexPicksTheLayerDepth) {
    // Something above the background at 35, as a character is.
    auto character = engine::ColorLayer::create(kGreen, 100, 100);
    character->setPosition(0, 0);
    scene_->addChild(character, 35);
    fade_.wo(2, 0, 1);
    ticksUntilIdle(fade_);
    // 32 lies between the background at 31 and the character at 35, so the white hides only the
    // first.
    EXPECT_EQ(fade_.colorLayer()->getLocalZOrder(), 32);
    EXPECT_TRUE(closeTo(pixel(50, 50), kGreen)) << "index 2 covers the background only";
    EXPECT_TRUE(closeTo(centre(), kWhite));
    fade_.wo(0, 0, 1);
    ticksUntilIdle(fade_);
    EXPECT_EQ(fade_.colorLayer()->getLocalZOrder(), 9999);
    EXPECT_TRUE(closeTo(pixel(50, 50), kWhite)) << "index 0 covers everything";
    // No tick follows: the depth is set by the call itself.
    fade_.wo(1, 0, 1);
    EXPECT_EQ(fade_.colorLayer()->getLocalZOrder(), 39);
}

// Three pulses of 10 frames up and 10 down: busy 60 frames; the colour at
// the top of each pulse, the scene between them.
TEST_F(FadeCtrlTest, FlashPulsesCountTimes) {
    const engine::Color4B yellow{255, 255, 0, 255};
    fade_.flash(1, 10, 3, 255, 255, 0);
    EXPECT_EQ(fade_.colorLayer()->getLocalZOrder(), 39);
    struct Sample {
        int frame;
        int state;
        engine::Color4B color;
    };
    // The state turns on the same frame that reaches the top or the bottom, so frame 10 shows full
    // yellow but is already STATE_FLASH_DOWN.
    const Sample samples[] = {{10, FadeCtrl::STATE_FLASH_DOWN, yellow},
                              {20, FadeCtrl::STATE_FLASH_UP, kRed},
                              {30, FadeCtrl::STATE_FLASH_DOWN, yellow},
                              {40, FadeCtrl::STATE_FLASH_UP, kRed},
                              {50, FadeCtrl::STATE_FLASH_DOWN, yellow}};
    int frame = 0;
    for (const Sample& s : samples) {
        ticks(fade_, s.frame - frame);
        frame = s.frame;
        SCOPED_TRACE("frame " + std::to_string(frame));
        EXPECT_EQ(fade_.state, s.state);
        EXPECT_TRUE(closeTo(centre(), s.color, 30)) << centre();
    }
    EXPECT_EQ(ticksUntilIdle(fade_), 60 - frame);
    EXPECT_FALSE(fade_.colorLayer()->isVisible());
    EXPECT_TRUE(closeTo(centre(), kRed));
}

TEST_F(FadeCtrlTest, FlashCountsOfZeroAndOneGiveOnePulse) {
    // A count of 0 is played as 1: 5 frames up and 5 down are 10.
    for (int count : {0, 1}) {
        fade_.flash(1, 5, count, 0, 0, 255);
        EXPECT_EQ(ticksUntilIdle(fade_), 10) << count;
    }
}

TEST_F(FadeCtrlTest, ClearHidesTheColourAndKeepsTheState) {
    fade_.bo(0, 0, 30);
    ticks(fade_, 5);
    fade_.clear();
    EXPECT_FALSE(fade_.colorLayer()->isVisible());
    EXPECT_EQ(fade_.colorLayer()->getOpacity(), 0);
    EXPECT_EQ(fade_.colorLayer()->getNumberOfRunningActions(), 0u);
    // clear() stops the layer's action but does not end the fade, so a caller cannot take the
    // state as idle afterwards.
    EXPECT_EQ(fade_.state, FadeCtrl::STATE_TO_COLOR);
}

} // namespace
