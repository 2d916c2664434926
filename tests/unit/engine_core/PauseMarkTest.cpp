#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Node.h"

using namespace engine;

namespace {

class PauseMarks : public CoreFixture {};

// Nodes leave and come back in any order; each one's timers run exactly while
// it is on the stage, and the scheduler's answer follows each node.
TEST_F(PauseMarks, PauseMarksFollowEachNodeThroughAnyOrderOfLeavingAndComingBack) {
    auto& scheduler = Director::instance().getScheduler();
    constexpr int kNodes = 6;
    std::vector<std::shared_ptr<Node>> nodes;
    std::vector<int> calls(kNodes, 0);
    for (int i = 0; i < kNodes; ++i) {
        nodes.push_back(Node::create());
        scene->addChild(nodes.back());
        nodes.back()->schedule([&calls, i](float) { ++calls[static_cast<size_t>(i)]; }, 0, "t");
    }
    // Each row: the nodes taken off, the nodes put back, then one frame.
    struct Move {
        std::vector<int> off, back;
    };
    const Move moves[] = {
        {{1, 3, 5}, {}}, {{0}, {3}}, {{2, 4}, {5, 1}}, {{}, {0, 4, 2}}, {{5, 0, 2, 3}, {2}}, {{}, {}},
    };
    std::vector<int> expected(kNodes, 0);
    for (const Move& move : moves) {
        for (int i : move.off)
            nodes[static_cast<size_t>(i)]->removeFromParent(false);
        for (int i : move.back)
            scene->addChild(nodes[static_cast<size_t>(i)]);
        step();
        for (int i = 0; i < kNodes; ++i) {
            const Node& node = *nodes[static_cast<size_t>(i)];
            if (node.isRunning()) ++expected[static_cast<size_t>(i)];
            EXPECT_EQ(scheduler.isOwnerPaused(&node), !node.isRunning()) << "node " << i;
        }
        EXPECT_EQ(calls, expected);
    }
    // Destroyed off the stage, in the middle of the others' marks.
    const void* gone = nodes[3].get();
    nodes[3].reset();
    EXPECT_FALSE(scheduler.isOwnerPaused(gone));
    for (int i : {0, 5})
        EXPECT_TRUE(scheduler.isOwnerPaused(nodes[static_cast<size_t>(i)].get()));
    scene->addChild(nodes[0]);
    scene->addChild(nodes[5]);
    step();
    EXPECT_EQ(calls[0], expected[0] + 1);
    EXPECT_EQ(calls[5], expected[5] + 1);
}

TEST_F(PauseMarks, APauseHoldsWhatIsScheduledLaterAndWhatComesLaterInTheSameFrame) {
    auto& scheduler = Director::instance().getScheduler();
    auto first = Node::create();
    auto second = Node::create();
    scene->addChild(first);
    scene->addChild(second);
    int firstCalls = 0, secondCalls = 0, laterCalls = 0;
    // The first pauses the second during the frame, before the second's turn.
    first->schedule(
        [&](float) {
            ++firstCalls;
            if (firstCalls == 2) second->pause();
        },
        0, "first");
    second->schedule([&](float) { ++secondCalls; }, 0, "second");
    step(2);
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(secondCalls, 1);
    // A timer added to a paused node on the stage waits for its resume.
    second->schedule([&](float) { ++laterCalls; }, 0, "later");
    step();
    EXPECT_EQ(secondCalls, 1);
    EXPECT_EQ(laterCalls, 0);
    EXPECT_TRUE(scheduler.isOwnerPaused(second.get()));
    second->resume();
    step();
    EXPECT_EQ(secondCalls, 2);
    EXPECT_EQ(laterCalls, 1);
}

TEST_F(PauseMarks, CleanupAndAResetDropPauseMarks) {
    auto& scheduler = Director::instance().getScheduler();
    auto cleaned = Node::create();
    auto kept = Node::create();
    scene->addChild(cleaned);
    scene->addChild(kept);
    cleaned->removeFromParent(true);
    kept->removeFromParent(false);
    EXPECT_FALSE(scheduler.isOwnerPaused(cleaned.get()));
    EXPECT_TRUE(scheduler.isOwnerPaused(kept.get()));
    Director::instance().reset();
    EXPECT_FALSE(scheduler.isOwnerPaused(kept.get()));
    // The node forgot its place with the reset: a new stage runs its timers.
    auto stage = Scene::create();
    Director::instance().runWithScene(stage);
    step();
    int calls = 0;
    stage->addChild(kept);
    kept->schedule([&](float) { ++calls; }, 0, "t");
    kept->pause();
    kept->resume();
    step();
    EXPECT_EQ(calls, 1);
}

} // namespace
