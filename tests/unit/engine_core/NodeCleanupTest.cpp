#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Actions.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Node.h"

using namespace engine;

namespace {

// What a node can have registered with the scheduler, the action manager
// or the event dispatcher, and a probe of whether it still works.
enum class Kind { Timer, Update, Action, Listener };
const char* kindName(Kind kind) {
    switch (kind) {
    case Kind::Timer: return "timer";
    case Kind::Update: return "update";
    case Kind::Action: return "action";
    case Kind::Listener: return "listener";
    }
    return "?";
}

// A node whose update() counts its calls.
class CountingNode : public Node {
public:
    void update(float) override { ++updates; }
    int updates = 0;
};

// A node whose update() runs what it is given.
class UpdatingNode : public Node {
public:
    void update(float) override {
        if (onUpdate) onUpdate();
    }
    std::function<void()> onUpdate;
};

class NodeCleanup : public CoreFixture {
public:
    using CoreFixture::step;
    EventDispatcher& dispatcher() { return Director::instance().getEventDispatcher(); }
    Scheduler& scheduler() { return Director::instance().getScheduler(); }

    void registerOn(Kind kind, CountingNode& node) {
        switch (kind) {
        case Kind::Timer: node.schedule([this](float) { ++timerCalls; }, 0, "probe"); break;
        case Kind::Update: node.scheduleUpdate(); break;
        case Kind::Action: node.runAction(MoveBy::create(1000, {60000, 0})); break;
        case Kind::Listener: {
            auto listener = EventListenerTouchOneByOne::create();
            listener->onTouchBegan = [this](Touch*, Event*) {
                ++touches;
                return false;
            };
            dispatcher().addEventListenerWithSceneGraphPriority(listener, &node);
            break;
        }
        }
    }
    // Whether what was registered ran during one frame (or heard one touch).
    bool works(Kind kind, CountingNode& node) {
        const int timerBefore = timerCalls, updatesBefore = node.updates, touchesBefore = touches;
        const float xBefore = node.getPositionX();
        step();
        dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Began, 0, {1, 1});
        dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Ended, 0, {1, 1});
        switch (kind) {
        case Kind::Timer: return timerCalls > timerBefore;
        case Kind::Update: return node.updates > updatesBefore;
        case Kind::Action: return node.getPositionX() != xBefore;
        case Kind::Listener: return touches > touchesBefore;
        }
        return false;
    }
    // Whether the registration is still held anywhere.
    bool registered(Kind kind, const void* node, size_t listenersBefore) {
        switch (kind) {
        case Kind::Timer: return scheduler().isScheduled(node, "probe");
        case Kind::Update: return false;
        case Kind::Action: return static_cast<const Node*>(node)->getNumberOfRunningActions() > 0;
        case Kind::Listener: return dispatcher().listenerCount() > listenersBefore;
        }
        return false;
    }

    int timerCalls = 0;
    int touches = 0;
};

std::shared_ptr<CountingNode> countingNode() {
    return std::make_shared<CountingNode>();
}

// How the node leaves the stage, and whether what it registered works
// afterwards and is still held.
struct Leaving {
    const char* what;
    // Takes `node` (a child of `parent`, itself on the stage) off; `elsewhere`
    // is another node on the stage.
    std::function<void(std::shared_ptr<CountingNode>& node, Node& parent, Node& elsewhere)> leave;
    bool worksAfter;
    bool heldAfter;
};

const Leaving kLeavings[] = {
    {"removed with clean-up", [](auto& node, Node& parent, Node&) { parent.removeChild(node); }, false,
     false},
    {"removed without clean-up, off the stage",
     [](auto& node, Node& parent, Node&) { parent.removeChild(node, false); }, false, true},
    {"removed without clean-up and added back",
     [](auto& node, Node& parent, Node&) {
         parent.removeChild(node, false);
         parent.addChild(node);
     },
     true, true},
    {"moved under another parent",
     [](auto& node, Node& parent, Node& elsewhere) {
         parent.removeChild(node, false);
         elsewhere.addChild(node);
     },
     true, true},
    {"taken off with its siblings at once, with clean-up",
     [](auto&, Node& parent, Node&) {
         std::vector<Node*> all;
         for (const auto& c : parent.getChildren())
             all.push_back(c.get());
         parent.removeChildren(all);
     },
     false, false},
    {"its parent removed with clean-up", [](auto&, Node& parent, Node&) { parent.removeFromParent(); }, false,
     false},
    {"its parent's children all removed without clean-up, then destroyed",
     [](auto& node, Node& parent, Node&) {
         parent.removeAllChildren(false);
         node.reset();
     },
     false, false},
    {"cleaned up, then given the same again off the stage and added back", nullptr, true, true},
};

TEST_F(NodeCleanup, WhatANodeRegisteredFollowsItThroughEveryWayOfLeaving) {
    for (Kind kind : {Kind::Timer, Kind::Update, Kind::Action, Kind::Listener}) {
        for (bool registeredBeforeAdding : {true, false}) {
            for (const Leaving& leaving : kLeavings) {
                SCOPED_TRACE(std::string(kindName(kind)) + (registeredBeforeAdding ? ", before" : ", after") +
                             " adding, " + leaving.what);
                const size_t listenersBefore = dispatcher().listenerCount();
                auto parent = Node::create();
                auto elsewhere = Node::create();
                scene->addChild(parent);
                scene->addChild(elsewhere);
                // Siblings with nothing registered, before and after it.
                parent->addChild(Node::create());
                auto node = countingNode();
                if (registeredBeforeAdding) registerOn(kind, *node);
                parent->addChild(node);
                parent->addChild(Node::create());
                if (!registeredBeforeAdding) registerOn(kind, *node);
                ASSERT_TRUE(works(kind, *node));

                const void* address = node.get();
                std::shared_ptr<CountingNode> probe = node;
                if (leaving.leave) {
                    leaving.leave(node, *parent, *elsewhere);
                } else {
                    parent->removeChild(node);
                    EXPECT_FALSE(works(kind, *node));
                    registerOn(kind, *node);
                    EXPECT_FALSE(works(kind, *node)) << "runs off the stage";
                    parent->addChild(node);
                }
                if (!node) probe.reset(); // destroyed: only the registrations are checked
                if (probe) {
                    EXPECT_EQ(works(kind, *probe), leaving.worksAfter);
                }
                // An update is not looked up by owner; the rows that add the node back probe it.
                if (kind != Kind::Update && (kind != Kind::Action || probe)) {
                    EXPECT_EQ(registered(kind, address, listenersBefore), leaving.heldAfter);
                }
                if (!probe) {
                    EXPECT_FALSE(scheduler().isOwnerPaused(address));
                }
                probe.reset();
                node.reset();
                parent->removeFromParent();
                elsewhere->removeFromParent();
                step();
                EXPECT_EQ(dispatcher().listenerCount(), listenersBefore);
            }
        }
    }
}

// A node that never scheduled anything is skipped by the scheduler's
// clean-up; entries made under its address through the owner-pointer calls
// still go with it, paused and resumed with it.
TEST_F(NodeCleanup, EntriesMadeUnderANodesAddressGoWithIt) {
    int calls = 0;
    auto node = Node::create();
    scene->addChild(node);
    const void* address = node.get();
    scheduler().schedule(
        address, {}, "plain", [&](float) { ++calls; }, 0, Scheduler::kRepeatForever, 0, false);
    step();
    EXPECT_EQ(calls, 1);
    node->removeFromParent(false);
    step();
    EXPECT_EQ(calls, 1) << "paused with the node";
    scene->addChild(node);
    step();
    EXPECT_EQ(calls, 2);
    node->removeFromParent(false);
    node.reset();
    EXPECT_FALSE(scheduler().isScheduled(address, "plain"));
    step();
    EXPECT_EQ(calls, 2);
}

// Removals from inside the engine's own loops: a frame's timers and
// actions, and a touch's listeners.
TEST_F(NodeCleanup, ANodeRemovedDuringAFrameOrATouchStopsAtOnce) {
    struct Case {
        const char* what;
        // Registers on `victim` and sets up `remover` to take it off with
        // clean-up from inside a loop; `trigger` runs that loop.
        std::function<void(NodeCleanup&, UpdatingNode& remover, CountingNode& victim)> arrange;
        std::function<void(NodeCleanup&)> trigger;
    };
    auto tap = [](NodeCleanup& t) {
        t.dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Began, 0, {1, 1});
        t.dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Ended, 0, {1, 1});
    };
    auto frame = [](NodeCleanup& t) { t.step(); };
    const Case cases[] = {
        {"a timer removes a node whose timer comes later in the frame",
         [](NodeCleanup& t, UpdatingNode& remover, CountingNode& victim) {
             remover.schedule([&victim](float) { victim.removeFromParent(); }, 0, "remove");
             t.registerOn(Kind::Timer, victim);
         },
         frame},
        {"an update removes a node whose update comes later in the frame",
         [](NodeCleanup& t, UpdatingNode& remover, CountingNode& victim) {
             remover.onUpdate = [&victim] { victim.removeFromParent(); };
             remover.scheduleUpdate(-1);
             t.registerOn(Kind::Update, victim);
         },
         frame},
        {"an action removes a node whose action comes later",
         [](NodeCleanup& t, UpdatingNode& remover, CountingNode& victim) {
             remover.runAction(CallFunc::create([&victim] { victim.removeFromParent(); }));
             t.registerOn(Kind::Action, victim);
         },
         frame},
        {"a node removes itself from its own timer",
         [](NodeCleanup& t, UpdatingNode&, CountingNode& victim) {
             victim.schedule([&victim](float) { victim.removeFromParent(); }, 0, "self");
             t.registerOn(Kind::Timer, victim);
         },
         frame},
        {"a listener on top removes a node whose listener would hear next",
         [](NodeCleanup& t, UpdatingNode& remover, CountingNode& victim) {
             auto listener = EventListenerTouchOneByOne::create();
             listener->onTouchBegan = [&victim](Touch*, Event*) {
                 victim.removeFromParent();
                 return false;
             };
             t.dispatcher().addEventListenerWithSceneGraphPriority(listener, &remover);
             t.registerOn(Kind::Listener, victim);
         },
         tap},
        {"a node's listener removes the node itself",
         [](NodeCleanup& t, UpdatingNode&, CountingNode& victim) {
             auto listener = EventListenerTouchOneByOne::create();
             listener->onTouchBegan = [&victim](Touch*, Event*) {
                 victim.removeFromParent();
                 return true;
             };
             t.dispatcher().addEventListenerWithSceneGraphPriority(listener, &victim);
             t.registerOn(Kind::Timer, victim);
         },
         tap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t listenersBefore = dispatcher().listenerCount();
        timerCalls = touches = 0;
        auto victim = countingNode();
        auto remover = std::make_shared<UpdatingNode>();
        scene->addChild(victim, 0);
        scene->addChild(remover, 1); // drawn on top: its listener hears first
        c.arrange(*this, *remover, *victim);
        const float x = victim->getPositionX();
        c.trigger(*this);
        EXPECT_FALSE(victim->isRunning());
        EXPECT_EQ(timerCalls, 0);
        EXPECT_EQ(victim->updates, 0);
        EXPECT_EQ(victim->getPositionX(), x);
        EXPECT_EQ(touches, 0);
        EXPECT_EQ(victim->getNumberOfRunningActions(), 0u);
        EXPECT_FALSE(scheduler().isScheduled(victim.get(), "probe"));
        // Nothing of it runs in later frames either.
        step(2);
        tap(*this);
        EXPECT_EQ(timerCalls, 0);
        EXPECT_EQ(victim->updates, 0);
        EXPECT_EQ(touches, 0);
        remover->removeFromParent();
        EXPECT_EQ(dispatcher().listenerCount(), listenersBefore);
    }
}

// The life-cycle walks see the children as they were when each walk began,
// also when the walks nest (a child's exit removes a branch elsewhere).
TEST_F(NodeCleanup, LifeCycleWalksSeeTheChildrenAsTheyWereWhenTheyBegan) {
    std::vector<std::string> log;
    class Logging : public Node {
    public:
        Logging(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
        void onEnter() override {
            log_.push_back(name_ + ":enter");
            Node::onEnter();
            if (onEntered) onEntered();
        }
        void onExit() override {
            log_.push_back(name_ + ":exit");
            Node::onExit();
            if (onExited) onExited();
        }
        std::function<void()> onEntered, onExited;

    private:
        std::vector<std::string>& log_;
        std::string name_;
    };
    auto make = [&](const std::string& name) { return std::make_shared<Logging>(log, name); };
    auto branch = make("branch");
    auto other = make("other");
    auto a = make("a"), b = make("b"), c = make("c");
    auto o1 = make("o1"), o2 = make("o2");
    branch->addChild(a);
    branch->addChild(b);
    branch->addChild(c);
    other->addChild(o1);
    other->addChild(o2);
    // b's exit takes its later sibling and the other branch off the stage,
    // whose walk nests inside this one; c still hears its exit (it was a
    // child when the walk began), once.
    b->onExited = [&] {
        branch->removeChild(c, false);
        other->removeFromParent(false);
    };
    // a's entry adds a newcomer, which enters once, through its addition.
    a->onEntered = [&] {
        if (!branch->getChildByName("new")) branch->addChild(make("new"), 0, std::string("new"));
    };
    scene->addChild(other);
    scene->addChild(branch);
    EXPECT_EQ(log, (std::vector<std::string>{"other:enter", "o1:enter", "o2:enter", "branch:enter", "a:enter",
                                             "new:enter", "b:enter", "c:enter"}));
    log.clear();
    branch->removeFromParent(false);
    EXPECT_EQ(log, (std::vector<std::string>{"branch:exit", "a:exit", "b:exit", "other:exit", "o1:exit",
                                             "o2:exit", "c:exit", "new:exit"}));
    EXPECT_EQ(branch->getChildrenCount(), 3u);
    EXPECT_EQ(other->getParent(), nullptr);
    for (const auto& n : {branch, other, a, b, c, o1, o2})
        EXPECT_FALSE(n->isRunning());
}

} // namespace
