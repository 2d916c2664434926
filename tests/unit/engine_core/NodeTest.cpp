/*
 * Exercises the scene tree's basic contract: lookup, ownership, refused additions, coordinate
 * conversion, cascading opacity and colour, life-cycle callbacks and per-frame updates. Each test
 * builds a small tree of its own, and those that need running nodes attach it to the fixture's
 * scene and advance frames with step(). Timers there use interval 0, so a call count equals the
 * number of frames the node was running with its timer in place. The lookup, refusal, conversion
 * and cascade tests never touch the stage.
 */
#include "CoreFixture.h"
#include "engine/core/Actions.h"
#include "engine/core/EventListenerTouchOneByOne.h"

using namespace engine;

namespace {

class NodeTree : public CoreFixture {};

TEST_F(NodeTree, ChildrenAreFoundByNameDirectlyOrRecursively) {
    auto panel = Node::create();
    auto button = Node::create();
    button->setName("ok");
    auto label = Node::create();
    label->setName("text");
    button->addChild(label);
    panel->addChild(button);
    panel->addChild(Node::create(), 0, 42);
    EXPECT_EQ(panel->getChildByName("ok"), button);
    // The label is a grandchild of the panel, so the direct lookup misses it and the recursive one
    // finds it.
    EXPECT_EQ(panel->getChildByName("text"), nullptr);
    EXPECT_EQ(panel->findChildByNameRecursive("text"), label);
    EXPECT_EQ(panel->findChildByNameRecursive("none"), nullptr);
    EXPECT_EQ(panel->getChildByTag(42)->getTag(), 42);
    EXPECT_EQ(label->getParent(), button.get());
}

TEST_F(NodeTree, RemovalWithCleanupStopsActionsTimersAndListeners) {
    auto node = Node::create();
    auto inner = Node::create();
    node->addChild(inner);
    scene->addChild(node);
    int calls = 0;
    inner->schedule([&](float) { ++calls; }, 0, "t");
    inner->runAction(MoveBy::create(1, {10, 0}));
    auto listener = EventListenerTouchOneByOne::create();
    Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, inner.get());
    step(2);
    // Only the outer node is removed, yet everything checked below was registered on its child:
    // clean-up has to walk the whole subtree.
    node->removeFromParent(true);
    EXPECT_FALSE(node->isRunning());
    EXPECT_FALSE(inner->isScheduled("t"));
    EXPECT_EQ(inner->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(listener->isRegistered());
    scene->addChild(node);
    step(5);
    // Both calls date from the two frames before removal; the five after the return add none,
    // because clean-up dropped the timer rather than pausing it.
    EXPECT_EQ(calls, 2);
}

TEST_F(NodeTree, RemovalWithoutCleanupPausesAndResumesOnReturn) {
    auto node = Node::create();
    scene->addChild(node);
    int calls = 0;
    node->schedule([&](float) { ++calls; }, 0, "t");
    step(2);
    node->removeFromParent(false);
    step(5);
    EXPECT_EQ(calls, 2);
    scene->addChild(node);
    step(3);
    // Frames spent off the stage are not made up: 2 before leaving, 0 of the 5 while away, 3 after
    // the return.
    EXPECT_EQ(calls, 5);
}

// The address serves as a lookup key only and is not dereferenced once the node is gone. A mark
// left behind could wrongly pause a later node allocated at the same address.
TEST_F(NodeTree, ANodeThatLeftTheStageTakesItsPauseMarkWithIt) {
    auto& scheduler = Director::instance().getScheduler();
    const void* address = nullptr;
    {
        auto node = Node::create();
        scene->addChild(node);
        node->removeFromParent(false);
        address = node.get();
        EXPECT_TRUE(scheduler.isOwnerPaused(address)); // off the stage, kept by us
    }
    EXPECT_FALSE(scheduler.isOwnerPaused(address));
}

TEST_F(NodeTree, KeptReferenceOutlivesRemoval) {
    auto node = Node::create();
    std::weak_ptr<Node> child;
    {
        auto c = Node::create();
        child = c;
        // When this scope ends the parent's child list holds the one strong reference, so the weak
        // pointer can show who keeps the child alive.
        node->addChild(c);
    }
    auto kept = child.lock();
    node->removeAllChildren();
    EXPECT_EQ(kept->getParent(), nullptr);
    kept.reset();
    EXPECT_TRUE(child.expired());
}

TEST_F(NodeTree, AddingANodeTwiceOrToItselfIsRefused) {
    auto a = Node::create();
    auto b = Node::create();
    a->addChild(b);
    auto c = Node::create();
    c->addChild(b); // already has a parent
    EXPECT_EQ(b->getParent(), a.get());
    b->addChild(a); // would make a cycle
    EXPECT_EQ(a->getParent(), nullptr);
    a->addChild(a);
    // Still just b: neither the refused cycle nor the self-addition changed the list.
    EXPECT_EQ(a->getChildrenCount(), 1u);
    a->addChild(nullptr);
    EXPECT_EQ(a->getChildrenCount(), 1u);
}

TEST_F(NodeTree, SpaceConversionFollowsPositionAnchorAndScale) {
    auto parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2);
    auto node = Node::create();
    node->setContentSize({50, 20});
    node->setAnchorPoint({0.5f, 0.5f});
    node->setPosition(10, 10);
    parent->addChild(node);

    // The node's bottom-left is 25, 10 left/below its position, doubled by the parent.
    EXPECT_EQ(node->convertToWorldSpace({0, 0}), Vec2(100 + 2 * (10 - 25), 200 + 2 * (10 - 10)));
    EXPECT_EQ(node->convertToNodeSpace(node->convertToWorldSpace({7, 3})), Vec2(7, 3));
    // The AR variants measure from the anchor point instead of the bottom-left corner: 100 + 2 *
    // 10 = 120 and 200 + 2 * 10 = 220.
    EXPECT_EQ(node->convertToWorldSpaceAR({0, 0}), Vec2(120, 220));
    EXPECT_EQ(node->convertToNodeSpaceAR({120, 220}), Vec2(0, 0));
    // The box is in the parent's space, so the parent's scale of 2 does not enter: 10 - 25 = -15
    // and 10 - 10 = 0, at the unscaled size.
    EXPECT_EQ(node->getBoundingBox(), Rect(-15, 0, 50, 20));
    node->setScale(-1, 1);
    EXPECT_EQ(node->getBoundingBox(), Rect(-15, 0, 50, 20)); // mirrored in place
}

TEST_F(NodeTree, DisplayedOpacityMultipliesCascadingAncestors) {
    auto a = Node::create();
    auto b = Node::create();
    auto c = Node::create();
    a->addChild(b);
    b->addChild(c);
    a->setOpacity(128);
    b->setOpacity(255);
    c->setOpacity(128);
    // 128 * 128 / 255 is about 64.25, which is stored as 64; b at 255 leaves the product
    // unchanged.
    EXPECT_EQ(c->getDisplayedOpacity(), 64);
    // The flag governs what b passes down, not what it receives: c falls back to its own 128,
    // while b still shows a's 128.
    b->setCascadeOpacityEnabled(false);
    EXPECT_EQ(c->getDisplayedOpacity(), 128);
    EXPECT_EQ(b->getDisplayedOpacity(), 128);
}

TEST_F(NodeTree, ColourCascadesOnlyWhenEnabled) {
    auto a = Node::create();
    auto b = Node::create();
    a->addChild(b);
    a->setColor({255, 0, 0});
    EXPECT_EQ(b->getDisplayedColor(), Color3B::WHITE);
    // The colour was set before the flag, so enabling the cascade must also refresh the children
    // that already exist.
    a->setCascadeColorEnabled(true);
    EXPECT_EQ(b->getDisplayedColor(), (Color3B{255, 0, 0}));
}

TEST_F(NodeTree, LifeCycleCallbacksReachTheSubtree) {
    struct Probe : Node {
        int entered = 0, exited = 0;
        void onEnter() override {
            Node::onEnter();
            ++entered;
        }
        void onExit() override {
            Node::onExit();
            ++exited;
        }
    };
    auto holder = Node::create();
    auto probe = std::make_shared<Probe>();
    holder->addChild(probe);
    // The holder is not on the stage yet, so joining it does not enter the probe; adding the
    // holder to the scene does.
    EXPECT_EQ(probe->entered, 0);
    scene->addChild(holder);
    EXPECT_EQ(probe->entered, 1);
    EXPECT_TRUE(probe->isRunning());
    holder->removeFromParent();
    EXPECT_EQ(probe->exited, 1);
    EXPECT_FALSE(probe->isRunning());
}

TEST_F(NodeTree, UpdateRunsEveryFrameInPriorityOrder) {
    struct Ticker : Node {
        std::vector<int>* order;
        int id;
        Ticker(std::vector<int>* o, int i) : order(o), id(i) {}
        void update(float) override { order->push_back(id); }
    };
    std::vector<int> order;
    auto late = std::make_shared<Ticker>(&order, 2);
    auto early = std::make_shared<Ticker>(&order, 1);
    scene->addChild(late);
    scene->addChild(early);
    // The later runner is both added and scheduled first, so the expected 1, 2 can come only from
    // the priorities, lower values running first.
    late->scheduleUpdate(5);
    early->scheduleUpdate(-5);
    step(2);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2}));
    late->unscheduleUpdate();
    step(1);
    EXPECT_EQ(order.back(), 1);
    // Four entries from the first two frames plus one from the early node alone.
    EXPECT_EQ(order.size(), 5u);
}

} // namespace
