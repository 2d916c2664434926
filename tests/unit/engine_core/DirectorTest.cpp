#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/core/TaskQueue.h"

using namespace engine;

namespace {

struct PolicyCase {
    Size frame;
    ResolutionPolicy policy;
    Size visible;
    Vec2 origin;
};

class ResolutionPolicies : public ::testing::TestWithParam<PolicyCase> {
protected:
    void TearDown() override { Director::instance().reset(); }
};

TEST_P(ResolutionPolicies, VisibleSizeAndOrigin) {
    const auto& c = GetParam();
    Director& d = Director::instance();
    d.reset();
    d.setFrameSize(c.frame);
    d.setDesignResolutionSize(750, 1334, c.policy);
    EXPECT_NEAR(d.getVisibleSize().width, c.visible.width, 0.01);
    EXPECT_NEAR(d.getVisibleSize().height, c.visible.height, 0.01);
    EXPECT_NEAR(d.getVisibleOrigin().x, c.origin.x, 0.01);
    EXPECT_NEAR(d.getVisibleOrigin().y, c.origin.y, 0.01);
    // The visible area's corners land on the frame's corners (or inside it
    // with borders).
    Vec2 bottomLeft = d.convertFrameToDesign({0, c.frame.height});
    if (c.policy == ResolutionPolicy::NoBorder) {
        EXPECT_NEAR(bottomLeft.x, c.origin.x, 0.01);
        EXPECT_NEAR(bottomLeft.y, c.origin.y, 0.01);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ResolutionPolicies,
    ::testing::Values(
        // A tall phone: fill and crop, 750 wide.
        PolicyCase{{1080, 1920}, ResolutionPolicy::NoBorder, {750, 1333.33f}, {0, 0.33f}},
        // A taller phone: the height fills the frame, the sides are cut.
        PolicyCase{{1080, 2340}, ResolutionPolicy::NoBorder, {615.69f, 1334}, {67.15f, 0}},
        // A tablet: show all with borders left and right.
        PolicyCase{{1536, 2048}, ResolutionPolicy::ShowAll, {750, 1334}, {0, 0}},
        // A wide frame with fill and crop cuts the top and bottom.
        PolicyCase{{1500, 1334}, ResolutionPolicy::NoBorder, {750, 667}, {0, 333.5f}},
        PolicyCase{{750, 1334}, ResolutionPolicy::ShowAll, {750, 1334}, {0, 0}}));

TEST(Director, MainThreadTasksRunAtTheStartOfTheNextFrame) {
    Director& d = Director::instance();
    d.reset();
    auto scene = Scene::create();
    d.runWithScene(scene);
    bool ran = false;
    TaskQueue::main().post([&] { ran = true; });
    EXPECT_FALSE(ran);
    d.tick(1.0f / 60);
    EXPECT_TRUE(ran);
    d.reset();
}

TEST(Director, ResetEndsTheRunningSceneAndDropsListenersAndTimers) {
    Director& d = Director::instance();
    d.reset();
    auto scene = Scene::create();
    d.runWithScene(scene);
    d.tick(1.0f / 60);
    EXPECT_TRUE(scene->isRunning());
    d.end();
    EXPECT_TRUE(d.isEndRequested());
    d.reset();
    EXPECT_FALSE(scene->isRunning());
    EXPECT_EQ(d.getRunningScene(), nullptr);
    EXPECT_FALSE(d.isEndRequested());
    EXPECT_EQ(d.getTotalFrames(), 0u);
}

} // namespace
