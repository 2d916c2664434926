/*
 * Pins down on which frame actions, timers and scene transitions take effect when time advances in
 * steps of 1/60 s. A test starts something at frame 0, steps the Director through the fixture and
 * compares frame numbers, so a duration of d seconds should end on frame d * 60. Later tests
 * replace the running scene and check when the new one takes over, what still runs meanwhile and
 * what has stopped afterwards.
 */
#include <optional>

#include "CoreFixture.h"
#include "engine/core/Actions.h"
#include "engine/core/TransitionFade.h"
#include "engine/core/TransitionSlideIn.h"

using namespace engine;

namespace {

class FrameTiming : public CoreFixture {
protected:
    // Steps until `done`, at most `limit` frames; the frame it became true.
    template <class F> std::optional<uint64_t> frameWhen(F done, int limit = 200) {
        // The step comes before the check, so a condition that already holds on entry is reported
        // one frame later. The result counts from the start of the fixture, not from this call.
        for (int i = 0; i < limit; ++i) {
            step();
            if (done()) return frame();
        }
        // An empty optional equals no frame number, so a condition that never comes true fails the
        // caller's comparison instead of looping forever.
        return std::nullopt;
    }
};

TEST_F(FrameTiming, QuarterSecondActionEndsOnFrame15) {
    auto node = Node::create();
    scene->addChild(node);
    node->runAction(MoveTo::create(0.25f, {100, 0}));
    auto end = frameWhen([&] { return node->getNumberOfRunningActions() == 0; });
    // 0.25 s * 60 frames per second = 15.
    EXPECT_EQ(end, 15u);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
}

TEST_F(FrameTiming, HalfwayThroughAMoveTheNodeIsHalfway) {
    auto node = Node::create();
    scene->addChild(node);
    node->runAction(MoveBy::create(0.5f, {60, -30}));
    step(15);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
    EXPECT_NEAR(node->getPositionY(), -15, 1e-3);
}

TEST_F(FrameTiming, DelayThenFadeEndsOnFrame75) {
    auto node = Node::create();
    scene->addChild(node);
    node->runAction(Sequence::create(DelayTime::create(1), FadeOut::create(0.25f)));
    step(60);
    EXPECT_EQ(node->getOpacity(), 255); // the fade has not started
    // The delay takes frames 1 to 60 and the fade 15 more, so the end is 75 counted from the
    // fixture's start, although the search begins at frame 60.
    auto end = frameWhen([&] { return node->getNumberOfRunningActions() == 0; });
    EXPECT_EQ(end, 75u);
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(FrameTiming, OneShotTimerOfHalfASecondFiresOnFrame30) {
    auto node = Node::create();
    scene->addChild(node);
    std::vector<uint64_t> fired;
    node->scheduleOnce([&](float) { fired.push_back(frame()); }, 0.5f, "once");
    // Runs well past frame 30, so a second firing would show up in the list.
    step(100);
    EXPECT_EQ(fired, std::vector<uint64_t>{30});
    EXPECT_FALSE(node->isScheduled("once"));
}

TEST_F(FrameTiming, IntervalTimerRepeatsTheGivenNumberOfTimes) {
    auto node = Node::create();
    scene->addChild(node);
    std::vector<uint64_t> fired;
    // Every 0.25 s after a first delay of 0.5 s, two repeats after the first call.
    node->schedule([&](float) { fired.push_back(frame()); }, 0.25f, 2, 0.5f, "tick");
    step(200);
    // Three calls: the first after 0.5 s (frame 30), then two repeats 15 frames apart. The steps
    // up to frame 200 show that no fourth follows.
    EXPECT_EQ(fired, (std::vector<uint64_t>{30, 45, 60}));
}

TEST_F(FrameTiming, ZeroIntervalRunsEveryFrameUntilUnscheduled) {
    auto node = Node::create();
    scene->addChild(node);
    int calls = 0;
    node->schedule(
        [&](float) {
            // The timer is removed from inside its own callback, and the 15 frames left must bring
            // no further call.
            if (++calls == 5) node->unschedule("every");
        },
        0, "every");
    step(20);
    EXPECT_EQ(calls, 5);
}

TEST_F(FrameTiming, SpawnLastsAsLongAsItsLongestPart) {
    auto node = Node::create();
    scene->addChild(node);
    node->runAction(Spawn::create(ScaleTo::create(0.25f, 2), FadeTo::create(0.5f, 100)));
    step(15);
    EXPECT_FLOAT_EQ(node->getScale(), 2);
    // The scaling is done at frame 15 while the fade from 255 to 100 is only halfway, at about
    // 177.
    EXPECT_GT(node->getOpacity(), 100);
    auto end = frameWhen([&] { return node->getNumberOfRunningActions() == 0; });
    EXPECT_EQ(end, 30u);
    EXPECT_EQ(node->getOpacity(), 100);
}

TEST_F(FrameTiming, CallFuncInASequenceRunsWhenReached) {
    auto node = Node::create();
    scene->addChild(node);
    std::optional<uint64_t> called;
    node->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { called = frame(); })));
    step(40);
    // Half a second is frame 30; had the function not run within the 40 frames, the optional would
    // be empty and unequal.
    EXPECT_EQ(called, 30u);
}

TEST_F(FrameTiming, RepeatForeverKeepsTheRhythmAcrossRounds) {
    auto node = Node::create();
    scene->addChild(node);
    std::vector<uint64_t> calls;
    node->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.25f), CallFunc::create([&] { calls.push_back(frame()); }))));
    step(61);
    // Starting a new round must not cost a frame: with one lost per round the calls would drift to
    // 15, 31, 47.
    EXPECT_EQ(calls, (std::vector<uint64_t>{15, 30, 45, 60}));
    // An endless action still counts as running after any number of rounds.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(FrameTiming, RepeatRunsItsActionTheGivenNumberOfTimes) {
    auto node = Node::create();
    scene->addChild(node);
    node->runAction(Repeat::create(MoveBy::create(0.25f, {10, 0}), 3));
    auto end = frameWhen([&] { return node->getNumberOfRunningActions() == 0; });
    // Three rounds of 15 frames, each moving 10 units further, end on frame 45 at x = 30.
    EXPECT_EQ(end, 45u);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-3);
}

TEST_F(FrameTiming, StopByTagStopsOnlyThatAction) {
    auto node = Node::create();
    scene->addChild(node);
    auto move = MoveBy::create(1, {60, 0});
    move->setTag(7);
    node->runAction(move);
    node->runAction(FadeOut::create(1));
    step(30);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    // Read after the stop, so any further movement in the next 10 frames would change it.
    float x = node->getPositionX();
    step(10);
    EXPECT_EQ(node->getPositionX(), x);
    // What is left is the fade, now 40 frames into its 60.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
    node->stopAllActions();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(FrameTiming, ActionsAndTimersWaitWhileTheNodeIsNotInTheRunningScene) {
    auto node = Node::create();
    int calls = 0;
    node->schedule([&](float) { ++calls; }, 0, "t");
    node->runAction(MoveTo::create(0.25f, {10, 10}));
    // The node has no parent yet, so these 20 frames must count neither for the timer nor for the
    // move.
    step(20);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
    scene->addChild(node);
    step(15);
    // Time starts at the first frame on stage with no catching up: 15 calls, not 35, and the move
    // needs its full 15 frames.
    EXPECT_EQ(calls, 15);
    EXPECT_EQ(node->getPosition(), Vec2(10, 10));
}

TEST_F(FrameTiming, ActionThatRemovesItsNodeEndsCleanly) {
    // A weak reference sees the node die without keeping it alive; the test's own strong one ends
    // with the block below.
    std::weak_ptr<Node> watch;
    {
        auto node = Node::create();
        watch = node;
        scene->addChild(node);
        node->runAction(
            Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(), MoveBy::create(1, {1, 1})));
    }
    // The delay of 0.1 s is over after about 6 frames, so the removal falls within these 10. The
    // MoveBy behind it is left without a node to move.
    step(10);
    EXPECT_TRUE(watch.expired());
    // More frames after the node is gone, to show that nothing still tries to update it.
    step(5);
}

struct TransitionCase {
    const char* name;
    std::function<std::shared_ptr<Scene>(std::shared_ptr<Scene>)> make;
    uint64_t frames;
};

// Derives from FrameTiming to use frameWhen together with the parameter.
class TransitionTiming : public FrameTiming, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(TransitionTiming, HandsOverAfterItsFrames) {
    auto next = Scene::create();
    Director::instance().replaceScene(GetParam().make(next));
    // While a transition runs, the running scene is the transition itself, so this matches only
    // once `next` has taken over. The frame that picks up the replacement counts too: 0.5 s gives
    // 30, and a plain scene without a transition gives 1.
    auto when = frameWhen([&] { return Director::instance().getRunningScene() == next.get(); });
    EXPECT_EQ(when, GetParam().frames);
    EXPECT_TRUE(next->isRunning());
    EXPECT_FALSE(scene->isRunning());
    // Input has to be on once the hand-over is done.
    EXPECT_TRUE(Director::instance().getEventDispatcher().isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, TransitionTiming,
    ::testing::Values(
        TransitionCase{"FadeBlack", [](auto s) { return TransitionFade::create(0.5f, s); }, 30},
        TransitionCase{"FadeWhite", [](auto s) { return TransitionFade::create(0.5f, s, Color3B::WHITE); },
                       30},
        TransitionCase{
            "SlideFromLeft",
            [](auto s) { return TransitionSlideIn::create(0.25f, s, TransitionSlideIn::From::Left); }, 15},
        TransitionCase{
            "SlideFromRight",
            [](auto s) { return TransitionSlideIn::create(0.25f, s, TransitionSlideIn::From::Right); }, 15},
        TransitionCase{"NoTransition", [](auto s) { return s; }, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FrameTiming, OutgoingSceneIsCleanedUpAfterTheTransition) {
    auto old = Node::create();
    scene->addChild(old);
    int calls = 0;
    old->schedule([&](float) { ++calls; }, 0, "t");
    auto next = Scene::create();
    Director::instance().replaceScene(TransitionFade::create(0.5f, next));
    step(30);
    EXPECT_EQ(calls, 30); // the old scene runs during the fade
    step(10);
    EXPECT_EQ(calls, 30);
    // The test still holds `old`, so a missing timer here comes from the clean-up and not from the
    // node's destruction.
    EXPECT_FALSE(old->isScheduled("t"));
}

} // namespace

namespace {

TEST_F(FrameTiming, ResetDuringATransitionEndsBothScenes) {
    auto next = Scene::create();
    int calls = 0;
    next->schedule([&](float) { ++calls; }, 0, "t");
    Director::instance().replaceScene(TransitionFade::create(0.5f, next));
    // 10 of the fade's 30 frames, so the reset below lands while both scenes are involved.
    step(10);
    EXPECT_TRUE(next->isRunning());
    EXPECT_EQ(calls, 10);
    Director::instance().reset();
    EXPECT_FALSE(next->isRunning());
    EXPECT_FALSE(scene->isRunning());
    EXPECT_FALSE(next->isScheduled("t"));
}

} // namespace
