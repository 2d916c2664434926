// The dispatcher keeps its listener order between events. After every kind
// of change to the stage or the listeners, made directly or from inside a
// listener's callback while a touch is delivered, the next touch must reach
// the listeners in the order a fresh walk of the stage gives.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"

using namespace engine;

namespace {

using Type = EventListener::Type;

// Builds a small stage whose listeners write their names into `heard`, so a touch can be compared
// with the order of a fresh walk. The members are public because the functions in the change table
// stand outside the class and alter the stage through them.
class ListenerOrder : public CoreFixture {
public:
    // Also called by the tests themselves to get a fresh stage for each change, so everything left
    // from the previous round has to be cleared here. The base class goes first because it resets
    // the Director and makes the scene the nodes are added to.
    void SetUp() override {
        CoreFixture::SetUp();
        node.clear();
        listeners.clear();
        names.clear();
        pending = nullptr;
        // scene: a(1) [a1(-1), a2(5)], b(2), box(3) [d(0)], c(3); fixed -1 and 2
        node["a"] = add(scene.get(), 1);
        node["a1"] = add(node["a"].get(), -1);
        node["a2"] = add(node["a"].get(), 5);
        node["b"] = add(scene.get(), 2);
        node["box"] = add(scene.get(), 3);
        node["d"] = add(node["box"].get(), 0);
        node["c"] = add(scene.get(), 3);
        // "box" gets no listener on purpose: it only holds d, so changing it must move a listener
        // whose own node was not touched.
        for (const char* name : {"a", "a1", "a2", "b", "d", "c"})
            listenOn(name, name);
        fixed("fixed-1", -1);
        fixed("fixed2", 2);
        // The hook runs a change from inside the delivery of a touch.
        auto hook = EventListenerTouchOneByOne::create();
        hook->onTouchBegan = [this](Touch*, Event*) {
            // The exchange empties `pending` before the change runs, so it runs once per request
            // and a test can tell from the empty function that it did. Returning false leaves the
            // touch unclaimed for the listeners after the hook.
            if (pending) std::exchange(pending, nullptr)();
            return false;
        };
        // -100 is below every other priority used here, so the change happens before any named
        // listener has heard the touch.
        dispatcher().addEventListenerWithFixedPriority(hook, -100);
        hookListener = hook;
    }

    EventDispatcher& dispatcher() { return Director::instance().getEventDispatcher(); }
    Scene* stage() { return scene.get(); }

    static std::shared_ptr<Node> add(Node* parent, int z) {
        auto n = Node::create();
        parent->addChild(n, z);
        return n;
    }
    std::shared_ptr<EventListenerTouchOneByOne> touchListener(const std::string& name) {
        auto l = EventListenerTouchOneByOne::create();
        // Returning false means no listener claims the touch, so it travels on and `heard`
        // collects the whole order.
        l->onTouchBegan = [this, name](Touch*, Event*) {
            heard.push_back(name);
            return false;
        };
        names[l.get()] = name;
        listeners[name] = l;
        return l;
    }
    void listenOn(const std::string& nodeName, const std::string& name) {
        dispatcher().addEventListenerWithSceneGraphPriority(touchListener(name), node.at(nodeName).get());
    }
    void fixed(const std::string& name, int priority) {
        dispatcher().addEventListenerWithFixedPriority(touchListener(name), priority);
    }

    // Who should hear a touch now: the freshly walked order, less the
    // listeners that are off or whose node is not running.
    std::vector<std::string> expectedHearers() {
        std::vector<std::string> out;
        // rankListeners works the order out anew, so this does not depend on the order the
        // dispatcher has kept. The hook is left out because it never writes to `heard`.
        for (const auto& l : dispatcher().rankListeners(Type::TouchOneByOne)) {
            if (l.get() == hookListener.get() || !l->isEnabled()) continue;
            // Fixed-priority listeners have no node and pass this check.
            if (l->getSceneGraphNode() && !l->getSceneGraphNode()->isRunning()) continue;
            out.push_back(names.at(l.get()));
        }
        return out;
    }
    // The names of an order's listeners (the hook as "hook").
    std::vector<std::string> named(const EventDispatcher::ListenerOrder& order) const {
        std::vector<std::string> out;
        for (const auto& l : order)
            out.push_back(l.get() == hookListener.get() ? std::string("hook") : names.at(l.get()));
        return out;
    }
    // Unlike expectedHearers, these two include listeners that are turned off or off stage, so a
    // wrong position shows even where no touch would reveal it.
    std::vector<std::string> keptOrder() { return named(*dispatcher().listenerOrder(Type::TouchOneByOne)); }
    std::vector<std::string> walkedOrder() { return named(dispatcher().rankListeners(Type::TouchOneByOne)); }
    std::vector<std::string> tap() {
        heard.clear();
        dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Began, 0, {5, 5});
        // Ends touch 0, so the next tap can begin the same id again.
        dispatcher().dispatchTouch(EventDispatcher::TouchPhase::Ended, 0, {5, 5});
        return heard;
    }

    std::map<std::string, std::shared_ptr<Node>> node;
    std::map<std::string, std::shared_ptr<EventListenerTouchOneByOne>> listeners;
    // Keyed by address. `listeners` keeps the removed ones alive until the next SetUp, so an
    // address cannot pass to a new listener while its old name is still here.
    std::map<const EventListener*, std::string> names;
    std::vector<std::string> heard;
    std::function<void()> pending;
    EventListenerPtr hookListener;
};

struct Change {
    const char* what;
    std::function<void(ListenerOrder&)> apply;
};

// One table for all three tests that go through it. It is static, so references to its entries
// stay valid inside `pending`. The order matters to the test that uses a single stage: removing
// every listener comes last, as nothing would be left to hear afterwards.
const std::vector<Change>& changes() {
    static const std::vector<Change> table = {
        {"z order of a listener's node", [](ListenerOrder& t) { t.node["b"]->setLocalZOrder(0); }},
        {"the same z order set again (moves on top of its equals)",
         [](ListenerOrder& t) { t.node["box"]->setLocalZOrder(3); }},
        {"a child moves from below its parent to above it",
         [](ListenerOrder& t) { t.node["a1"]->setLocalZOrder(1); }},
        {"z order of a node without a listener that holds one",
         [](ListenerOrder& t) { t.node["box"]->setLocalZOrder(-5); }},
        {"a listener's node removed without clean-up",
         [](ListenerOrder& t) { t.node["b"]->removeFromParent(false); }},
        {"a listener's node removed with clean-up",
         [](ListenerOrder& t) { t.node["a2"]->removeFromParent(); }},
        {"a subtree holding listeners removed",
         [](ListenerOrder& t) { t.node["box"]->removeFromParent(false); }},
        {"a listener's node added under another listener's node",
         [](ListenerOrder& t) {
             // Below c but above everything under it, so c-inner is heard straight after c.
             auto n = ListenerOrder::add(t.node["c"].get(), -2);
             t.node["c-inner"] = n;
             t.listenOn("c-inner", "c-inner");
         }},
        {"a subtree built off stage with a listener, then added",
         [](ListenerOrder& t) {
             auto box = Node::create();
             auto inner = ListenerOrder::add(box.get(), 0);
             t.node["off"] = inner;
             // The listener is registered while its node has no scene; adding `box` later must
             // bring it into the order. At z 2 it lies above b, which was added earlier, and below
             // box.
             t.listenOn("off", "off");
             t.stage()->addChild(box, 2);
         }},
        {"a node with a listener added at the bottom of the scene",
         [](ListenerOrder& t) {
             // z -3 is below a (1), so on a fresh stage "low" is the last of the scene's
             // listeners, just before fixed2.
             t.node["low"] = ListenerOrder::add(t.stage(), -3);
             t.listenOn("low", "low");
         }},
        {"a second listener on one node (the later one first)",
         [](ListenerOrder& t) { t.listenOn("a", "a-second"); }},
        {"a listener removed",
         [](ListenerOrder& t) { t.dispatcher().removeEventListener(t.listeners["d"]); }},
        {"the listeners of a node removed",
         [](ListenerOrder& t) { t.dispatcher().removeEventListenersForTarget(t.node["a"].get()); }},
        {"the listeners of a subtree removed",
         [](ListenerOrder& t) { t.dispatcher().removeEventListenersForTarget(t.node["a"].get(), true); }},
        {"a listener turned off and on",
         [](ListenerOrder& t) {
             // c stays off and must fall silent, while a1 ends up as it was and must keep its
             // place.
             t.listeners["c"]->setEnabled(false);
             t.listeners["a1"]->setEnabled(false);
             t.listeners["a1"]->setEnabled(true);
         }},
        {"a node hidden (touches still reach it)", [](ListenerOrder& t) { t.node["c"]->setVisible(false); }},
        {"a fixed-priority listener added", [](ListenerOrder& t) { t.fixed("fixed-5", -5); }},
        {"a node without listeners added and removed",
         [](ListenerOrder& t) {
             auto n = ListenerOrder::add(t.node["b"].get(), -1);
             ListenerOrder::add(n.get(), 4);
             // Neither this node nor its child has a listener, so however it is moved the order of
             // the names stays the same.
             n->setLocalZOrder(9);
             ListenerOrder::add(t.stage(), 10)->removeFromParent();
         }},
        {"a node leaves the stage and comes back",
         [](ListenerOrder& t) {
             auto a = t.node["a"];
             a->removeFromParent(false);
             // a returns with z 4 instead of 1, so on a fresh stage its whole subtree moves from
             // below b to above c.
             t.stage()->addChild(a, 4);
         }},
        {"a listener's node destroyed",
         [](ListenerOrder& t) {
             t.node["b"]->removeFromParent(false);
             // Drops the test's own reference, so the node can go away while `listeners` still
             // holds its listener.
             t.node.erase("b");
         }},
        {"many children removed at once",
         [](ListenerOrder& t) {
             // In the single-stage test box has already left the scene and b has been erased from
             // the map, so the list then holds a node that is no longer a child and a null
             // pointer.
             t.stage()->removeChildren(std::vector<Node*>{t.node["b"].get(), t.node["box"].get()}, false);
             t.node["a"]->removeChildren(std::vector<Node*>{t.node["a1"].get()});
         }},
        {"the children of a node removed", [](ListenerOrder& t) { t.node["a"]->removeAllChildren(); }},
        {"every listener removed", [](ListenerOrder& t) { t.dispatcher().removeAllEventListeners(); }},
    };
    return table;
}

TEST_F(ListenerOrder, EachChangeIsFollowedByTheOrderOfAFreshWalk) {
    ASSERT_EQ(tap(), expectedHearers());
    // The names written out, so that an error shared by both orders cannot pass. Negative
    // priorities come first and positive ones last; between them the topmost node leads. c and box
    // share z 3, but c was added later and lies on top; a2 (5) is above its parent a, and a1 (-1)
    // below it.
    ASSERT_EQ(heard, (std::vector<std::string>{"fixed-1", "c", "d", "b", "a2", "a", "a1", "fixed2"}));
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.what);
        // The fixture is rebuilt by hand, since one test body goes through the whole table.
        TearDown();
        SetUp();
        tap(); // the order is kept from here
        change.apply(*this);
        EXPECT_EQ(tap(), expectedHearers());
        EXPECT_EQ(keptOrder(), walkedOrder());
    }
}

TEST_F(ListenerOrder, EachChangeMadeDuringATouchIsFollowedByTheOrderOfAFreshWalk) {
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.what);
        TearDown();
        SetUp();
        tap();
        pending = [this, &change] { change.apply(*this); };
        // The result is ignored: the change lands in the middle of this touch, and only the next
        // one has to follow the new order.
        tap();
        // Proves that the hook really ran the change; otherwise the checks below would look at an
        // unchanged stage.
        ASSERT_FALSE(pending);
        EXPECT_EQ(tap(), expectedHearers());
        EXPECT_EQ(keptOrder(), walkedOrder());
    }
}

TEST_F(ListenerOrder, ChangesFollowOneAnotherWithoutAFreshStage) {
    // One stage through the whole table, so changes meet the results of
    // earlier ones; every other change made during a touch.
    bool duringTouch = false;
    for (const Change& change : changes()) {
        SCOPED_TRACE(change.what);
        if (duringTouch) {
            pending = [this, &change] { change.apply(*this); };
            tap();
        } else {
            change.apply(*this);
        }
        duringTouch = !duringTouch;
        // The expected names are worked out again after each step, since the effects of earlier
        // changes add up.
        EXPECT_EQ(tap(), expectedHearers());
    }
}

TEST_F(ListenerOrder, AnUnchangedStageKeepsItsOrder) {
    // The comparisons below are between pointers, not names: an equal pointer means the order was
    // kept and not built again.
    auto first = dispatcher().listenerOrder(Type::TouchOneByOne);
    tap();
    // Changes that cannot move a listener's node: nodes without listeners
    // added, reordered and removed, a node moved, hidden, faded.
    auto label = add(node["a"].get(), 2);
    label->setLocalZOrder(-1);
    add(label.get(), 0);
    label->removeFromParent();
    node["c"]->setPosition(40, 40);
    node["c"]->setVisible(false);
    node["b"]->setOpacity(10);
    step(3);
    EXPECT_EQ(dispatcher().listenerOrder(Type::TouchOneByOne), first);

    // a1 already has z -1, so the names keep their order, yet setting it must still lead to a new
    // order object, because setting a z order can move a node among its equals.
    node["a1"]->setLocalZOrder(-1);
    EXPECT_NE(dispatcher().listenerOrder(Type::TouchOneByOne), first);
}

TEST_F(ListenerOrder, TouchAndKeyboardOrdersAreKeptApart) {
    std::vector<std::string> keys;
    auto key = EventListenerKeyboard::create();
    key->onKeyPressed = [&](KeyCode, Event*) { keys.push_back("key"); };
    dispatcher().addEventListenerWithSceneGraphPriority(key, node["b"].get());
    // Both kinds are dispatched before and after b leaves, so each has an order in use when the
    // stage changes.
    dispatcher().dispatchKey(KeyCode::Back, true);
    EXPECT_EQ(tap(), expectedHearers());
    node["b"]->removeFromParent(false);
    dispatcher().dispatchKey(KeyCode::Back, true);
    // Just one entry: the second key press comes after b has left the stage and must not reach its
    // listener.
    EXPECT_EQ(keys, std::vector<std::string>{"key"});
    EXPECT_EQ(tap(), expectedHearers());
}

TEST_F(ListenerOrder, ASceneChangeRanksOnTheNewScene) {
    tap();
    auto next = Scene::create();
    auto n = add(next.get(), 0);
    node["next"] = n;
    listenOn("next", "next");
    Director::instance().replaceScene(next);
    // The replacement takes effect on the next frame.
    step();
    // The old scene's listeners fall silent, while those with fixed priority belong to no scene
    // and are still heard around the new one.
    EXPECT_EQ(tap(), (std::vector<std::string>{"fixed-1", "next", "fixed2"}));
}

TEST_F(ListenerOrder, ARemovedListenerIsNotKeptAliveByTheKeptOrder) {
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    auto l = EventListenerTouchOneByOne::create();
    l->onTouchBegan = [held](Touch*, Event*) { return false; };
    // From here the callback's copy is the only owner of the value, so it expires exactly when the
    // listener and its callback are destroyed.
    held.reset();
    dispatcher().addEventListenerWithSceneGraphPriority(l, node["c"].get());
    // Makes the dispatcher keep an order that contains the listener; without this tap the test
    // would prove little.
    tap();
    dispatcher().removeEventListener(l);
    l.reset();
    EXPECT_TRUE(watch.expired());
}

} // namespace
