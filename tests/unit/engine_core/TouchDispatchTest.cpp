/*
 * Drives the Director's event dispatcher with hand-made touches and key events and checks which
 * listeners hear them, in what order and for how long. In most tests, listeners built by the
 * fixture write into one shared log, and the test compares that log with the expected lines.
 * Negative fixed priorities go first, then scene graph listeners from the topmost node down, then
 * positive fixed priorities. The answer to the began phase decides who gets the moves and the end,
 * so a touch has to begin before its later phases reach a listener.
 */
#include <functional>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"

using namespace engine;

namespace {

class TouchDispatch : public CoreFixture {
protected:
    // Asks the Director each time instead of keeping a reference, so no stale one is left when a
    // test resets the Director half way.
    EventDispatcher& dispatcher() { return Director::instance().getEventDispatcher(); }

    // A listener that logs "<name>:<phase>" and claims when `claim` is set.
    std::shared_ptr<EventListenerTouchOneByOne> listener(const std::string& name, bool claim = true,
                                                         bool swallow = false) {
        // The callbacks copy `name` and `claim`, which end with this call, but reach the log
        // through `this`, so they must not run once the fixture is gone.
        auto l = EventListenerTouchOneByOne::create();
        // Swallowing is set apart from claiming, so a test can pair a swallowing listener with a
        // declined touch.
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, name, claim](Touch*, Event*) {
            // Logged before the answer is given, so a listener that declines still leaves its
            // began line.
            log.push_back(name + ":began");
            return claim;
        };
        l->onTouchMoved = [this, name](Touch*, Event*) { log.push_back(name + ":moved"); };
        l->onTouchEnded = [this, name](Touch*, Event*) { log.push_back(name + ":ended"); };
        l->onTouchCancelled = [this, name](Touch*, Event*) { log.push_back(name + ":cancelled"); };
        return l;
    }
    // Callers often pass `child().get()` and let the returned pointer go. The node lives on
    // because the scene holds it as a child.
    std::shared_ptr<Node> child(int z = 0) {
        auto n = Node::create();
        scene->addChild(n, z);
        return n;
    }
    // A whole touch with id 0. A listener that claims it logs three lines, one that declines logs
    // only its began line.
    void tap() {
        dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Began, 0, {10, 10});
        dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Moved, 0, {12, 10});
        dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Ended, 0, {12, 10});
    }
    // One log for all listeners of a test, so the order of the lines is the order in which the
    // listeners were called.
    std::vector<std::string> log;
};

TEST_F(TouchDispatch, FixedNegativePrioritiesComeBeforeSceneGraphListeners) {
    // Added in the order graph, -1, 5, -300, which differs from the expected one, so calling
    // listeners in the order of registration would fail here. All of them decline, and none
    // swallows.
    dispatcher().addEventListenerWithSceneGraphPriority(listener("graph", false), child().get());
    dispatcher().addEventListenerWithFixedPriority(listener("dialog", false), -1);
    dispatcher().addEventListenerWithFixedPriority(listener("late", false), 5);
    dispatcher().addEventListenerWithFixedPriority(listener("block", false), -300);
    dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Began, 0, {1, 1});
    EXPECT_EQ(log, (std::vector<std::string>{"block:began", "dialog:began", "graph:began", "late:began"}));
}

TEST_F(TouchDispatch, TopmostNodeHearsFirst) {
    auto low = child(1);
    auto high = child(3);
    auto middle = child(2);
    auto inner = Node::create();
    low->addChild(inner, 10); // drawn above `low`, but still under `middle`
    dispatcher().addEventListenerWithSceneGraphPriority(listener("low", false), low.get());
    dispatcher().addEventListenerWithSceneGraphPriority(listener("high", false), high.get());
    dispatcher().addEventListenerWithSceneGraphPriority(listener("middle", false), middle.get());
    dispatcher().addEventListenerWithSceneGraphPriority(listener("inner", false), inner.get());
    dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Began, 0, {1, 1});
    // This is the drawing order low, inner, middle, high turned round. The z of 10 ranks `inner`
    // only among the children of `low`, so `middle` with z 2 still comes before it.
    EXPECT_EQ(log, (std::vector<std::string>{"high:began", "middle:began", "inner:began", "low:began"}));
}

TEST_F(TouchDispatch, ClaimedTouchMovesAndEndsOnlyAtTheClaimer) {
    // The watcher sits on the higher node and is asked first. It declines, so the touch goes on to
    // the claimer and the watcher hears neither the move nor the end.
    dispatcher().addEventListenerWithSceneGraphPriority(listener("watcher", false), child(2).get());
    dispatcher().addEventListenerWithSceneGraphPriority(listener("claimer", true), child(1).get());
    tap();
    EXPECT_EQ(log,
              (std::vector<std::string>{"watcher:began", "claimer:began", "claimer:moved", "claimer:ended"}));
}

TEST_F(TouchDispatch, DisabledListenerSeesNothing) {
    auto l = listener("off");
    l->setEnabled(false);
    dispatcher().addEventListenerWithFixedPriority(l, -1);
    tap();
    EXPECT_TRUE(log.empty());
    // Enabling is enough, the listener is not added again. The first tap left no lines, so the
    // three counted below are the began, moved and ended of the second one.
    l->setEnabled(true);
    tap();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(TouchDispatch, SwallowingListenerHidesTheTouchFromTheRest) {
    dispatcher().addEventListenerWithFixedPriority(listener("modal", true, true), -1);
    // The button would claim if asked. That it has no began line shows the touch never got to it,
    // not just that it lost the later phases.
    dispatcher().addEventListenerWithSceneGraphPriority(listener("button"), child().get());
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"modal:began", "modal:moved", "modal:ended"}));
}

TEST_F(TouchDispatch, SwallowingWithoutClaimingLetsTheTouchThrough) {
    // Swallowing takes effect only together with a claim. The modal listener returns false here,
    // so the button is asked next, claims the touch and gets the rest of it.
    dispatcher().addEventListenerWithFixedPriority(listener("modal", false, true), -1);
    dispatcher().addEventListenerWithSceneGraphPriority(listener("button"), child().get());
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"modal:began", "button:began", "button:moved", "button:ended"}));
}

TEST_F(TouchDispatch, ListenersOfNodesOutsideTheRunningSceneHearNothing) {
    // The dispatcher is given a raw pointer, so this local is what keeps the node alive while it
    // has no parent.
    auto loose = Node::create();
    dispatcher().addEventListenerWithSceneGraphPriority(listener("loose"), loose.get());
    tap();
    EXPECT_TRUE(log.empty());
    // The listener stayed registered while its node was outside the scene. Adding the node is all
    // it takes for the next tap to be heard.
    scene->addChild(loose);
    tap();
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(TouchDispatch, RemovingANodeWithCleanupRemovesItsListeners) {
    auto n = child();
    dispatcher().addEventListenerWithSceneGraphPriority(listener("gone"), n.get());
    // `n` still holds the node, so the listener goes because of the clean-up and not because the
    // node is destroyed.
    n->removeFromParent();
    scene->addChild(n); // back, but the listener went with the clean-up
    tap();
    EXPECT_TRUE(log.empty());
    // The silent tap alone could also come from a listener that is registered but skipped. The
    // count rules that out.
    EXPECT_EQ(dispatcher().listenerCount(), 0u);
}

TEST_F(TouchDispatch, ListenerMayRemoveItselfAndItsNodeWhileHandling) {
    auto n = child();
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [&](Touch*, Event*) {
        // Once the parent has let go, the reset can drop the last hold on the node, so it may be
        // destroyed while the callback of its own listener is still running. `l` outside keeps the
        // lambda itself alive. The dispatcher has to finish this round and still serve the
        // listener that comes after.
        n->removeFromParent();
        n.reset();
        return true;
    };
    dispatcher().addEventListenerWithSceneGraphPriority(l, n.get());
    dispatcher().addEventListenerWithFixedPriority(listener("after"), 1);
    tap();
    EXPECT_EQ(log, (std::vector<std::string>{"after:began", "after:moved", "after:ended"}));
}

TEST_F(TouchDispatch, TouchCarriesItsStartAndPreviousLocation) {
    Vec2 start, previous, now;
    auto l = EventListenerTouchOneByOne::create();
    // Without this claim the ended callback below would not be called.
    l->onTouchBegan = [](Touch*, Event*) { return true; };
    l->onTouchEnded = [&](Touch* t, Event*) {
        // The three points are read at the end of the touch: the start stays where it began, (1,
        // 2), the previous one is that of the move, (3, 4), and the current one is (5, 6). The
        // previous point advances although this listener has no moved callback.
        start = t->getStartLocation();
        previous = t->getPreviousLocation();
        now = t->getLocation();
    };
    dispatcher().addEventListenerWithFixedPriority(l, -1);
    dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Began, 0, {1, 2});
    dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Moved, 0, {3, 4});
    dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Ended, 0, {5, 6});
    EXPECT_EQ(start, Vec2(1, 2));
    EXPECT_EQ(previous, Vec2(3, 4));
    EXPECT_EQ(now, Vec2(5, 6));
}

TEST_F(TouchDispatch, MovesWithoutABeginningAreIgnored) {
    // This listener claims whatever it is offered, so the empty log means that touch 3, which
    // never began, was offered to nobody.
    dispatcher().addEventListenerWithFixedPriority(listener("l"), -1);
    dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Moved, 3, {1, 1});
    dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Ended, 3, {1, 1});
    EXPECT_TRUE(log.empty());
}

TEST_F(TouchDispatch, SceneChangeCancelsTouchesInProgress) {
    dispatcher().addEventListenerWithFixedPriority(listener("l"), -1);
    dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Began, 0, {1, 1});
    // The touch is still down when the scene goes. The listener has a fixed priority and hangs on
    // no node, so its cancel does not depend on a node being cleaned up. It takes the place of the
    // end.
    Director::instance().replaceScene(Scene::create());
    step();
    EXPECT_EQ(log, (std::vector<std::string>{"l:began", "l:cancelled"}));
}

TEST_F(TouchDispatch, BackKeyReachesKeyboardListenersInPriorityOrder) {
    std::vector<std::string> keys;
    auto graph = EventListenerKeyboard::create();
    graph->onKeyReleased = [&](KeyCode k, Event*) {
        if (k == KeyCode::Back) keys.push_back("graph");
    };
    auto dialog = EventListenerKeyboard::create();
    dialog->onKeyReleased = [&](KeyCode k, Event* e) {
        if (k == KeyCode::Back) keys.push_back("dialog");
        // Stopping comes after the key is noted, so the dialog is recorded and the listeners
        // behind it are not.
        e->stopPropagation(); // the dialog closes, the scene below does not react
    };
    dispatcher().addEventListenerWithSceneGraphPriority(graph, child().get());
    // Neither listener handles the press, so the press and release together add a single entry.
    dispatcher().dispatchKey(KeyCode::Back, true);
    dispatcher().dispatchKey(KeyCode::Back, false);
    EXPECT_EQ(keys, std::vector<std::string>{"graph"});
    dispatcher().addEventListenerWithFixedPriority(dialog, -1);
    // The dialog has priority -1 and is called before the graph listener. The list grows by
    // "dialog" only, and its first entry is left from the release before.
    dispatcher().dispatchKey(KeyCode::Back, false);
    EXPECT_EQ(keys, (std::vector<std::string>{"graph", "dialog"}));
}

// Moves and ends go to the claimers alone, in the current order, with what
// happened to them between the phases.
TEST_F(TouchDispatch, MovesAndEndsReachTheClaimersAsTheyAreNow) {
    using Phase = EventDispatcher::TouchPhase;
    using Listener = std::shared_ptr<EventListenerTouchOneByOne>;
    // One change made while the touch is down, and the lines that the move and the end leave after
    // it.
    struct Case {
        const char* name;
        // Runs after the touch began, with the listeners top and bottom (the
        // one between them claims nothing).
        std::function<void(const Listener& top, const Listener& bottom)> between;
        std::vector<std::string> expected; // after the began lines
    };
    // Each change is made after top and bottom have both claimed the touch. The swallow flag
    // counts as it stands when a phase goes out: set on top, it hides moves and ends from bottom,
    // while set on bottom, the last in line, it hides nothing.
    const Case cases[] = {
        {"unchanged",
         [](const Listener&, const Listener&) {},
         {"top:moved", "bottom:moved", "top:ended", "bottom:ended"}},
        {"a claimer disabled",
         [](const Listener& top, const Listener&) { top->setEnabled(false); },
         {"bottom:moved", "bottom:ended"}},
        {"a claimer removed",
         [this](const Listener& top, const Listener&) { dispatcher().removeEventListener(top); },
         {"bottom:moved", "bottom:ended"}},
        {"a claimer removed and added again",
         [this](const Listener& top, const Listener&) {
             // The claim outlives the removal, so top still gets this touch once it is back. Its
             // place is new, though: fixed priority 1 comes after the scene graph, which puts
             // bottom in front.
             dispatcher().removeEventListener(top);
             dispatcher().addEventListenerWithFixedPriority(top, 1);
         },
         {"bottom:moved", "top:moved", "bottom:ended", "top:ended"}},
        {"the top claimer stops the move",
         [this](const Listener& top, const Listener&) {
             // Stopping holds for this one event. Bottom misses the move but keeps its claim, and
             // the end, a new event, reaches both.
             top->onTouchMoved = [this](Touch*, Event* e) {
                 log.push_back("top:moved");
                 e->stopPropagation();
             };
         },
         {"top:moved", "top:ended", "bottom:ended"}},
        {"the bottom claimer swallows now",
         [](const Listener&, const Listener& bottom) { bottom->setSwallowTouches(true); },
         {"top:moved", "bottom:moved", "top:ended", "bottom:ended"}},
        {"the top claimer swallows now",
         [](const Listener& top, const Listener&) { top->setSwallowTouches(true); },
         {"top:moved", "top:ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset Director and a new scene, so no listener of the case
        // before can answer. `scene` has to be replaced too, because `child()` adds to it.
        // Clearing the log keeps the lines of a failed case out of the next one.
        Director::instance().reset();
        scene = Scene::create();
        Director::instance().runWithScene(scene);
        step();
        log.clear();
        // Held in locals so that a case can remove a listener from the dispatcher and add the same
        // one again.
        auto top = listener("top", true);
        auto middle = listener("middle", false);
        auto bottom = listener("bottom", true);
        dispatcher().addEventListenerWithSceneGraphPriority(top, child(3).get());
        dispatcher().addEventListenerWithSceneGraphPriority(middle, child(2).get());
        dispatcher().addEventListenerWithSceneGraphPriority(bottom, child(1).get());
        dispatcher().dispatchTouch(Phase::Began, 4, {10, 10});
        // Nobody swallows yet, so all three are asked, although top claims first.
        EXPECT_EQ(log, (std::vector<std::string>{"top:began", "middle:began", "bottom:began"}));
        log.clear();
        c.between(top, bottom);
        dispatcher().dispatchTouch(Phase::Moved, 4, {12, 10});
        dispatcher().dispatchTouch(Phase::Ended, 4, {12, 10});
        EXPECT_EQ(log, c.expected);
        // The touch is over for every listener: a move of the same id reaches nobody.
        log.clear();
        dispatcher().dispatchTouch(Phase::Moved, 4, {14, 10});
        EXPECT_TRUE(log.empty());
    }
}

// Several touches at once, some claimed and some not: each move and end
// reaches the claimers of its own touch, including after claimers leave.
TEST_F(TouchDispatch, EachTouchReachesItsOwnClaimersAmongOthers) {
    using Phase = EventDispatcher::TouchPhase;
    // Claims touches that begin left of x = 50 only.
    auto left = EventListenerTouchOneByOne::create();
    // The claim depends on where the touch begins: x = 10 is taken, 90 and exactly 50 are not. The
    // id in each line tells the touches apart.
    left->onTouchBegan = [this](Touch* t, Event*) {
        log.push_back("left:began" + std::to_string(t->getId()));
        return t->getLocation().x < 50;
    };
    left->onTouchMoved = [this](Touch* t, Event*) {
        log.push_back("left:moved" + std::to_string(t->getId()));
    };
    left->onTouchEnded = [this](Touch* t, Event*) {
        log.push_back("left:ended" + std::to_string(t->getId()));
    };
    left->onTouchCancelled = [this](Touch* t, Event*) {
        log.push_back("left:cancelled" + std::to_string(t->getId()));
    };
    auto declining = listener("no", false);
    // Kept by name because the last part of the test takes this node out of the scene.
    auto leftNode = child(2);
    dispatcher().addEventListenerWithSceneGraphPriority(left, leftNode.get());
    dispatcher().addEventListenerWithSceneGraphPriority(declining, child(1).get());
    struct Step {
        Phase phase;
        int id;
        float x;
        std::vector<std::string> heard;
    };
    // The rows build on each other and must stay in this order. When touch 1 begins again while
    // still open, its claimer first hears a cancel for the old touch and is then asked about the
    // new one. At x = 80 it declines, so the move and end that follow are silent. Ending touch 3
    // leaves touch 4 open for the last row and for the part after the loop.
    const Step steps[] = {
        {Phase::Began, 1, 10, {"left:began1", "no:began"}}, // claimed
        {Phase::Began, 2, 90, {"left:began2", "no:began"}}, // nobody's
        {Phase::Moved, 2, 91, {}},
        {Phase::Moved, 1, 11, {"left:moved1"}},
        {Phase::Ended, 2, 91, {}},
        {Phase::Began, 1, 80, {"left:cancelled1", "left:began1", "no:began"}}, // begun again, unclaimed now
        {Phase::Moved, 1, 81, {}},
        {Phase::Ended, 1, 81, {}},
        {Phase::Began, 3, 20, {"left:began3", "no:began"}},
        {Phase::Began, 4, 30, {"left:began4", "no:began"}},
        {Phase::Ended, 3, 20, {"left:ended3"}},
        {Phase::Moved, 4, 31, {"left:moved4"}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE("touch " + std::to_string(st.id) + " at " + std::to_string(st.x));
        // Cleared for each step, so `heard` is all that this step may log.
        log.clear();
        dispatcher().dispatchTouch(st.phase, st.id, {st.x, 10});
        EXPECT_EQ(log, st.heard);
    }
    // The claimer leaves with touch 4 open: nothing more reaches it, and a
    // new touch that nobody claims reaches nobody when it moves.
    log.clear();
    // The clean-up takes the listener out of the dispatcher although `left` still holds it. Touch
    // 5 begins at x = 10, which it would have claimed, so the single line from "no" shows it was
    // not asked. The final cancel adds nothing, as touch 4 has lost its claimer and touch 5 never
    // had one.
    leftNode->removeFromParent();
    dispatcher().dispatchTouch(Phase::Moved, 4, {32, 10});
    dispatcher().dispatchTouch(Phase::Began, 5, {10, 10});
    dispatcher().dispatchTouch(Phase::Moved, 5, {11, 10});
    dispatcher().cancelAllTouches();
    EXPECT_EQ(log, (std::vector<std::string>{"no:began"}));
}

} // namespace
