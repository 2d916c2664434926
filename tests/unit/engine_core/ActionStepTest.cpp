/*
 * Pins the order in which actions step within a frame, and what happens when a step changes the
 * set of actions being stepped. Probes write into a shared log when they step and when they stop,
 * and frameLog empties it, runs one frame and returns the entries, so an expectation describes
 * exactly one frame. The cases show that a stop takes effect at once, even for an action still to
 * step, while an added action waits for the next frame. Later tests cover node lifetime, pausing,
 * and the order between nodes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/Action.h"
#include "engine/core/Node.h"

using namespace engine;

namespace {

// An action that logs its steps and stops, and runs `onStep` from inside its step.
class Probe : public Action {
public:
    // The log is held by reference and must outlive the probe. The default of 1000 steps means a
    // probe does not finish during the few frames of a test.
    Probe(std::string name, std::vector<std::string>& log, int steps = 1000)
        : name_(std::move(name)), log_(log), stepsLeft_(steps) {}
    static std::shared_ptr<Probe> make(std::string name, std::vector<std::string>& log, int steps = 1000) {
        return std::make_shared<Probe>(std::move(name), log, steps);
    }
    // The time argument is ignored: a probe counts frames, so the results do not depend on the
    // frame length.
    void step(float) override {
        log_.push_back(name_);
        --stepsLeft_;
        if (onStep) {
            // Runs a copy because the callback may set onStep to null. Without the copy, that
            // would destroy the function, and the variables it captured, while it is still
            // running.
            auto run = onStep;
            run();
        }
    }
    bool isDone() const override { return stepsLeft_ <= 0; }
    void stop() override {
        // The entry is written for stops of either kind, by a caller or because the action is
        // done, so the log alone does not tell them apart.
        log_.push_back(name_ + " stopped");
        Action::stop();
    }
    std::function<void()> onStep;

private:
    std::string name_;
    std::vector<std::string>& log_;
    int stepsLeft_;
};

class ActionStep : public CoreFixture {
protected:
    // Steps one frame and returns what it logged.
    std::vector<std::string> frameLog() {
        // The vector is emptied in place because the probes keep a reference to it. This also
        // drops entries made between frames, such as those of a stop called directly by a test.
        log.clear();
        step();
        return log;
    }
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(ActionStep, ActionsStepInOrderAndFinishedOnesStop) {
    auto node = Node::create();
    scene->addChild(node);
    node->runAction(Probe::make("a", log, 2));
    node->runAction(Probe::make("b", log));
    node->runAction(Probe::make("c", log, 1));
    // Probe c had one step, so it is done and stopped in the same frame. Probe a has two and stops
    // in the second frame before b steps, which leaves only b running.
    EXPECT_EQ(frameLog(), (Log{"a", "b", "c", "c stopped"}));
    EXPECT_EQ(frameLog(), (Log{"a", "a stopped", "b"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionStep, ChangesFromInsideAStep) {
    struct Case {
        std::string name;
        // Called with the node and the three actions a, b, c; sets up a's step.
        std::function<void(Node&, Probe& a, Probe& b, Probe& c, Log& log)> setUp;
        Log firstFrame;
        Log secondFrame;
        // Compared between the two frames, so it counts an action added during the first frame
        // although that action has not stepped yet.
        size_t runningAfter;
    };
    const std::vector<Case> cases = {
        {"a stops b, which was still to step",
         [](Node& n, Probe& a, Probe& b, Probe&, Log&) { a.onStep = [&n, &b] { n.stopAction(&b); }; },
         {"a", "b stopped", "c"},
         {"a", "c"},
         2},
        {"a stops itself",
         [](Node& n, Probe& a, Probe&, Probe&, Log&) { a.onStep = [&n, &a] { n.stopAction(&a); }; },
         {"a", "a stopped", "b", "c"},
         {"b", "c"},
         2},
        {"a stops b by its tag",
         [](Node& n, Probe& a, Probe& b, Probe&, Log&) {
             // Set before the first frame, so the tag is in place when a's step looks for it.
             b.setTag(7);
             a.onStep = [&n] { n.stopActionByTag(7); };
         },
         {"a", "b stopped", "c"},
         {"a", "c"},
         2},
        {"c stops a, which already stepped",
         [](Node& n, Probe& a, Probe&, Probe& c, Log&) { c.onStep = [&n, &a] { n.stopAction(&a); }; },
         {"a", "b", "c", "a stopped"},
         {"b", "c"},
         2},
        {"a stops them all",
         [](Node& n, Probe& a, Probe&, Probe&, Log&) { a.onStep = [&n] { n.stopAllActions(); }; },
         {"a", "a stopped", "b stopped", "c stopped"},
         {},
         0},
        {"a adds an action, which steps from the next frame",
         [](Node& n, Probe& a, Probe&, Probe&, Log& into) {
             a.onStep = [&n, &a, &into] {
                 // Clears the callback from inside itself, so that a adds one d and not another in
                 // each later frame.
                 a.onStep = nullptr;
                 n.runAction(Probe::make("d", into));
             };
         },
         {"a", "b", "c"},
         {"a", "b", "c", "d"},
         4},
        {"a stops all and adds one",
         [](Node& n, Probe& a, Probe&, Probe&, Log& into) {
             a.onStep = [&n, &into] {
                 // The order matters: the stop takes a, b and c, and d is added afterwards to a
                 // node whose actions are being stepped. It must survive that frame, which leaves
                 // one action running.
                 n.stopAllActions();
                 n.runAction(Probe::make("d", into));
             };
         },
         {"a", "a stopped", "b stopped", "c stopped"},
         {"d"},
         1},
        {"b removes the node with clean-up",
         [](Node& n, Probe&, Probe& b, Probe&, Log&) { b.onStep = [&n] { n.removeFromParent(); }; },
         {"a", "b", "a stopped", "b stopped", "c stopped"},
         {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = Node::create();
        scene->addChild(node);
        // These pointers keep the probes alive after the node lets go of them. The callbacks hold
        // plain references to them, which would otherwise dangle once an action is stopped.
        auto a = Probe::make("a", log);
        auto b = Probe::make("b", log);
        auto cc = Probe::make("c", log);
        node->runAction(a);
        node->runAction(b);
        node->runAction(cc);
        c.setUp(*node, *a, *b, *cc, log);
        EXPECT_EQ(frameLog(), c.firstFrame);
        EXPECT_EQ(node->getNumberOfRunningActions(), c.runningAfter);
        EXPECT_EQ(frameLog(), c.secondFrame);
        // Up to four probes are still running after a case. Left alone, they would write into the
        // log of the next one.
        node->stopAllActions();
        node->removeFromParent();
    }
}

TEST_F(ActionStep, ANodeKeptOnlyByItsParentSurvivesItsOwnRemovalDuringAStep) {
    auto node = Node::create();
    std::weak_ptr<Node> watch = node;
    scene->addChild(node);
    auto a = Probe::make("a", log);
    Node* raw = node.get();
    // The callback captures a raw and a weak pointer on purpose: a shared one would keep the node
    // alive by itself and the test would prove nothing.
    a->onStep = [raw, watch] {
        raw->removeFromParent(); // the parent's reference was the last one
        EXPECT_FALSE(watch.expired());
    };
    node->runAction(a);
    auto later = Node::create();
    scene->addChild(later);
    later->runAction(Probe::make("later", log));
    // Gives up the test's own reference, so the scene's is the last one when the step removes the
    // node.
    node.reset();
    // The node outlives the step, its action is stopped, and the frame still goes on to the next
    // node. Only after the frame is the node gone.
    EXPECT_EQ(frameLog(), (Log{"a", "a stopped", "later"}));
    EXPECT_TRUE(watch.expired());
}

TEST_F(ActionStep, AStepThatRemovesAnotherNodesActionsAndAddsANewNodeWithActions) {
    auto first = Node::create();
    auto second = Node::create();
    scene->addChild(first);
    scene->addChild(second);
    auto a = Probe::make("a", log);
    auto fresh = Node::create();
    a->onStep = [&] {
        // Without this the second frame would stop "b again" and add everything a second time.
        a->onStep = nullptr;
        second->stopAllActions();
        second->runAction(Probe::make("b again", log));
        scene->addChild(fresh);
        fresh->runAction(Probe::make("fresh", log));
    };
    first->runAction(a);
    second->runAction(Probe::make("b", log));
    // The second node's turn comes after this step, yet its new action does not run in this frame,
    // and neither does the action of the newly added node.
    EXPECT_EQ(frameLog(), (Log{"a", "b stopped"}));
    EXPECT_EQ(frameLog(), (Log{"a", "b again", "fresh"}));
}

TEST_F(ActionStep, PausedTargetsDoNotStepAndResumeWhereTheyWere) {
    auto node = Node::create();
    scene->addChild(node);
    node->runAction(Probe::make("a", log, 2));
    EXPECT_EQ(frameLog(), (Log{"a"}));
    node->pause();
    // A paused frame uses up none of the probe's two steps. One is left after resume, so the next
    // frame logs the step and the stop together.
    EXPECT_EQ(frameLog(), (Log{}));
    node->resume();
    EXPECT_EQ(frameLog(), (Log{"a", "a stopped"}));
}

// Each node finds its own actions through any order of stops, removals and
// new nodes (one may be made where a destroyed one was).
TEST_F(ActionStep, EachNodeKeepsItsOwnActionsThroughStopsAndNewNodes) {
    auto& actions = Director::instance().getActionManager();
    std::vector<std::shared_ptr<Node>> nodes;
    for (int i = 0; i < 4; ++i) {
        nodes.push_back(Node::create());
        scene->addChild(nodes.back());
        nodes.back()->runAction(Probe::make("n" + std::to_string(i), log));
    }
    // Added after the other nodes' actions but stepped straight after n0: the order goes by node
    // first, then by the order within the node.
    nodes[0]->runAction(Probe::make("n0 second", log));
    EXPECT_EQ(frameLog(), (Log{"n0", "n0 second", "n1", "n2", "n3"}));
    nodes[1]->stopAllActions();
    nodes[2]->removeFromParent(false); // its action paused, kept
    nodes[2].reset();                  // and destroyed with the node
    auto fresh = Node::create();
    // The new node may have the same address as the destroyed one, and must not be taken for the
    // owner of its old action.
    EXPECT_EQ(fresh->getNumberOfRunningActions(), 0u);
    scene->addChild(fresh);
    fresh->runAction(Probe::make("fresh", log));
    EXPECT_EQ(frameLog(), (Log{"n0", "n0 second", "n3", "fresh"}));
    EXPECT_EQ(nodes[0]->getNumberOfRunningActions(), 2u);
    EXPECT_EQ(nodes[1]->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(actions.getNumberOfRunningActionsInTarget(nodes[3].get()), 1u);
    // A node whose actions all ended gets a new entry for its next one.
    nodes[1]->runAction(Probe::make("n1 again", log, 1));
    // The node's new entry goes to the end, behind "fresh", and does not return to its former
    // place after n0.
    EXPECT_EQ(frameLog(), (Log{"n0", "n0 second", "n3", "fresh", "n1 again", "n1 again stopped"}));
    EXPECT_EQ(nodes[1]->getNumberOfRunningActions(), 0u);
    nodes[1]->runAction(Probe::make("n1 third", log));
    // The entry ended with "n1 again", so this action needs another new one, and the other nodes
    // keep their order.
    EXPECT_EQ(frameLog(), (Log{"n0", "n0 second", "n3", "fresh", "n1 third"}));
}
