/*
 * Checks easing curves by what they do to a one-second move over 100 units, where the x position
 * is the eased progress times 100. Each EaseCase holds a function that wraps the plain move and
 * the progress it should show at a quarter of the time, which the fixture's fixed step places on
 * frame 15.
 */
#include "CoreFixture.h"
#include "engine/core/Actions.h"

using namespace engine;

namespace {

struct EaseCase {
    const char* name;
    std::function<ActionIntervalPtr(ActionIntervalPtr)> wrap;
    float atQuarter; // eased progress at t = 0.25
};

class Easing : public CoreFixture, public ::testing::WithParamInterface<EaseCase> {};

TEST_P(Easing, CurveShapesTheMoveAndEndsExactly) {
    auto node = Node::create();
    scene->addChild(node);
    // One second, 100 units: the x position reads the eased progress.
    node->runAction(GetParam().wrap(MoveTo::create(1, {100, 0})));
    // 15 frames of 1/60 s are t = 0.25; EaseIn2 then gives 0.25 * 0.25 = 0.0625, so x is about
    // 6.25.
    step(15);
    EXPECT_NEAR(node->getPositionX(), 100 * GetParam().atQuarter, 0.05);
    step(45);
    // No tolerance here: the move has to finish on its target, not merely near it.
    EXPECT_EQ(node->getPositionX(), 100);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// The sine curves at a quarter: 1 - cos(pi / 8), sin(pi / 8) and (1 - cos(pi / 4)) / 2.
INSTANTIATE_TEST_SUITE_P(
    Curves, Easing,
    ::testing::Values(EaseCase{"Linear", [](auto a) { return a; }, 0.25f},
                      EaseCase{"EaseIn2", [](auto a) { return EaseIn::create(a, 2); }, 0.0625f},
                      EaseCase{"EaseOut2", [](auto a) { return EaseOut::create(a, 2); }, 0.5f},
                      EaseCase{"EaseInOut2", [](auto a) { return EaseInOut::create(a, 2); }, 0.125f},
                      EaseCase{"SineIn", [](auto a) { return EaseSineIn::create(a); }, 0.0761205f},
                      EaseCase{"SineOut", [](auto a) { return EaseSineOut::create(a); }, 0.3826834f},
                      EaseCase{"SineInOut", [](auto a) { return EaseSineInOut::create(a); }, 0.1464466f}),
    [](const auto& p) { return std::string(p.param.name); });

} // namespace
