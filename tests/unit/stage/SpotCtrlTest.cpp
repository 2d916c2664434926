#include "src/story/SpotCtrl.h"

#include "StageTestSupport.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/DrawNode.h"

namespace {

class SpotCtrlTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        scene_->addChild(engine::ColorLayer::create({200, 200, 200, 255}, 750, 1334), 31);
        spot_.prepare(scene_.get(), 36);
    }

    // Light at a design point of the screen (y up).
    int light(float x, float y) { return pixel(x, y).r; }

    SpotCtrl spot_;
};

TEST_F(SpotCtrlTest, PrepareAddsTheHiddenDimLayerAndDisc) {
    ASSERT_NE(spot_.dimLayer(), nullptr);
    EXPECT_FALSE(spot_.dimLayer()->isVisible());
    EXPECT_FALSE(spot_.discNode()->isVisible());
    EXPECT_EQ(spot_.dimLayer()->getLocalZOrder(), 36);
    EXPECT_EQ(spot_.discNode()->getLocalZOrder(), 37);
    EXPECT_EQ(spot_.dimLayer()->getOpacity(), 192);
}

TEST_F(SpotCtrlTest, InLightsADiscAtTheScriptPosition) {
    const int lit = light(100, 1134);
    spot_.in(7, 100, 200);
    EXPECT_EQ(spot_.state, SpotCtrl::STATE_IDLE);
    const int dim = light(600, 300);
    EXPECT_LT(dim, lit / 3) << "the stage is dimmed";
    EXPECT_GT(light(100, 1134), dim * 3 / 2) << "the disc gives back light at (100, 1334 - 200)";
    EXPECT_GT(light(100 + 140, 1134), dim * 3 / 2) << "radius 150";
    EXPECT_EQ(light(100 + 160, 1134), dim);
}

TEST_F(SpotCtrlTest, MoveCarriesTheDiscOverItsFrames) {
    spot_.in(0, 100, 200);
    spot_.move(400, 700, 30);
    EXPECT_EQ(spot_.state, SpotCtrl::STATE_MOVE);
    const int dim = light(600, 1300);
    EXPECT_EQ(ticksUntilIdle(spot_), 30);
    host_->step(1);
    EXPECT_FLOAT_EQ(spot_.discNode()->getPositionX(), 300);
    EXPECT_FLOAT_EQ(spot_.discNode()->getPositionY(), -500);
    EXPECT_GT(light(400, 634), dim * 3 / 2) << "now centred at (400, 1334 - 700)";
    EXPECT_EQ(light(100, 1134), dim);
    spot_.move(100, 200, 0);
    EXPECT_FLOAT_EQ(spot_.discNode()->getPositionX(), 0) << "0 frames jumps at once";
    EXPECT_EQ(ticksUntilIdle(spot_), 1);
}

TEST_F(SpotCtrlTest, OutHidesEverythingAtOnce) {
    spot_.in(0, 375, 667);
    spot_.move(375, 300, 20);
    spot_.out();
    EXPECT_FALSE(spot_.dimLayer()->isVisible());
    EXPECT_FALSE(spot_.discNode()->isVisible());
    EXPECT_EQ(spot_.state, SpotCtrl::STATE_MOVE) << "the state is left as it is";
    EXPECT_EQ(light(375, 667), 200);
}

} // namespace
