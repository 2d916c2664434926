/*
 * Checks that the world transforms nodes keep between uses stay equal to ones worked out afresh.
 * `computeNodeToWorldTransform()` is the yardstick for the kept transform, its inverse and the
 * conversions and hit tests built on them. The tests read the transforms once so that they are
 * kept, change the tree and compare again. Without that first read there would be no old value
 * that could wrongly survive. The last test does the same in the middle of a touch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreFixture.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Node.h"

using namespace engine;

namespace {

// scene > outer > middle > leaf, and a second branch `other` to move nodes to.
struct Tree {
    // These pointers hold the nodes beside their parents, so a node taken out of the scene can
    // still be compared.
    std::shared_ptr<Node> outer = Node::create();
    std::shared_ptr<Node> middle = Node::create();
    std::shared_ptr<Node> leaf = Node::create();
    std::shared_ptr<Node> other = Node::create();

    explicit Tree(Scene& scene) {
        outer->setPosition(100, 50);
        outer->setContentSize({400, 300});
        // The anchor is a fraction of the content size: half of 400 by 300 is (200, 150). This is
        // why a change of size or anchor has to count as a change of the transform.
        outer->setAnchorPoint({0.5f, 0.5f});
        outer->setScale(1.5f);
        middle->setPosition(30, 20);
        middle->setContentSize({200, 100});
        leaf->setPosition(10, 10);
        leaf->setContentSize({40, 30});
        leaf->setAnchorPoint({0.25f, 0.5f});
        other->setPosition(-70, 300);
        other->setScale(0.5f, 2);
        scene.addChild(outer);
        scene.addChild(other);
        outer->addChild(middle);
        middle->addChild(leaf);
    }
    // Built anew on each call, so nodes that a change put in place of others are the ones checked.
    std::vector<Node*> all() const { return {outer.get(), middle.get(), leaf.get(), other.get()}; }
};

// Takes the point into the node's space with a freshly computed inverse and tests it against the
// box from (0, 0) to the content size.
bool hitsUncached(const Node& node, Vec2 world) {
    const Size& s = node.getContentSize();
    return Rect(0, 0, s.width, s.height)
        .containsPoint(node.computeNodeToWorldTransform().inverse().apply(world));
}

// The same box test through `convertToNodeSpace()`, so a different answer can only come from the
// transform used.
bool hitsCached(const Node& node, Vec2 world) {
    const Size& s = node.getContentSize();
    return Rect(0, 0, s.width, s.height).containsPoint(node.convertToNodeSpace(world));
}

// Points over and around a node's box as the uncached transform places it.
std::vector<Vec2> probesAround(const Node& node) {
    const Transform t = node.computeNodeToWorldTransform();
    const Size& s = node.getContentSize();
    std::vector<Vec2> points;
    // The factors lie outside the box (-0.1 and 1.2), on its edges (0 and 1) and inside (0.5 and
    // 0.999), for 36 points in all. For the leaf, 40 wide, they run from x = -4 to x = 48.
    for (float fx : {-0.1f, 0.0f, 0.5f, 0.999f, 1.0f, 1.2f})
        for (float fy : {-0.1f, 0.0f, 0.5f, 0.999f, 1.0f, 1.2f})
            points.push_back(t.apply({fx * s.width, fy * s.height}));
    return points;
}

void expectCachedEqualsUncached(const Tree& tree, const std::string& change) {
    for (Node* n : tree.all()) {
        SCOPED_TRACE(change + ", node at depth of " + std::to_string(n == tree.leaf.get() ? 3 : 1));
        const Transform fresh = n->computeNodeToWorldTransform();
        // The read also makes the node keep its transform. Calling this function before a change
        // is therefore what sets up the old value that the call after it must not find.
        EXPECT_EQ(n->nodeToWorldTransform(), fresh);
        // A node under a scale of 0 has no true inverse. All that is asked there is that both ways
        // give the same result.
        EXPECT_EQ(n->worldToNodeTransform(), fresh.inverse());
        for (Vec2 p : probesAround(*n))
            EXPECT_EQ(hitsCached(*n, p), hitsUncached(*n, p)) << p.x << "," << p.y;
        EXPECT_EQ(n->convertToWorldSpace({3, 4}), fresh.apply({3, 4}));
    }
}

class WorldTransform : public CoreFixture {};

} // namespace

TEST_F(WorldTransform, KeptTransformFollowsEveryKindOfChange) {
    struct Change {
        std::string name;
        std::function<void(Tree&, Scene&)> apply;
    };
    // Each entry is applied to a new tree. Most change a single node, and those on an ancestor or
    // the scene must reach the nodes below, which are not touched themselves.
    const std::vector<Change> changes = {
        {"leaf position", [](Tree& t, Scene&) { t.leaf->setPosition(55, -5); }},
        {"leaf position x", [](Tree& t, Scene&) { t.leaf->setPositionX(12); }},
        {"leaf position y", [](Tree& t, Scene&) { t.leaf->setPositionY(-8); }},
        {"leaf scale", [](Tree& t, Scene&) { t.leaf->setScale(3); }},
        {"leaf scale x", [](Tree& t, Scene&) { t.leaf->setScaleX(0.25f); }},
        {"leaf scale y", [](Tree& t, Scene&) { t.leaf->setScaleY(-1); }},
        {"leaf anchor",
         [](Tree& t, Scene&) {
             t.leaf->setAnchorPoint({1, 1});
         }},
        {"leaf content size",
         [](Tree& t, Scene&) {
             t.leaf->setContentSize({90, 10});
         }},
        {"ancestor moved", [](Tree& t, Scene&) { t.outer->setPosition(-40, 400); }},
        {"ancestor scaled", [](Tree& t, Scene&) { t.outer->setScale(0.5f, 4); }},
        {"ancestor anchor",
         [](Tree& t, Scene&) {
             t.outer->setAnchorPoint({0, 1});
         }},
        {"ancestor content size (moves the anchor)",
         [](Tree& t, Scene&) {
             t.outer->setContentSize({10, 10});
         }},
        {"middle scaled to nothing", [](Tree& t, Scene&) { t.middle->setScale(0); }},
        {"scene moved", [](Tree&, Scene& s) { s.setPosition(7, 9); }},
        {"leaf re-parented",
         [](Tree& t, Scene&) {
             auto keep = t.leaf;
             // Taken off without clean-up. Under its new parent the leaf has to follow the
             // position and the 0.5 by 2 scale of `other` instead of those of middle and outer.
             t.leaf->removeFromParent(false);
             t.other->addChild(keep);
         }},
        {"branch re-parented",
         [](Tree& t, Scene&) {
             auto keep = t.middle;
             // The leaf keeps its own parent here, yet its world transform changes because the
             // branch above it moved.
             t.middle->removeFromParent(false);
             t.other->addChild(keep);
         }},
        {"leaf removed", [](Tree& t, Scene&) { t.leaf->removeFromParent(false); }},
        {"leaf removed and added again",
         [](Tree& t, Scene&) {
             auto keep = t.leaf;
             t.leaf->removeFromParent();
             t.middle->addChild(keep);
         }},
        {"branch taken off with removeChildren",
         [](Tree& t, Scene&) {
             Node* gone[] = {t.middle.get()};
             t.outer->removeChildren(gone);
         }},
        {"parent destroyed",
         [](Tree& t, Scene&) {
             // With the last holds dropped, outer and then middle are destroyed while the leaf
             // lives on without a parent. Its kept transform must no longer count theirs.
             t.outer->removeFromParent();
             t.outer.reset(); // middle is kept by its parent only, leaf by the tree
             t.middle.reset();
             t.middle = Node::create(); // stands in for the checks
             t.outer = Node::create();
         }},
    };
    for (const auto& change : changes) {
        Tree tree(*scene);
        // Every node's transform is kept before the change.
        expectCachedEqualsUncached(tree, "before " + change.name);
        change.apply(tree, *scene);
        expectCachedEqualsUncached(tree, change.name);
        // A second change after the kept one was used again.
        tree.leaf->setPosition(tree.leaf->getPosition() + Vec2{1, 1});
        // Sets both axes from the x scale: 1.5 becomes 3 by 3, and the 0.5 by 4 of one change
        // becomes 1 by 1.
        tree.outer->setScale(tree.outer->getScaleX() * 2);
        expectCachedEqualsUncached(tree, change.name + ", then moved again");
        // The scene outlasts the loop. It is emptied and put back at the origin, since one of the
        // changes moves it to (7, 9).
        scene->removeAllChildren();
        scene->setPosition(0, 0);
    }
}

// Marking a subtree may stop at a node that is already stale only if everything below that node is
// stale as well. The order of reads and changes here puts that rule to the test.
TEST_F(WorldTransform, AStaleAncestorDoesNotHideAChangeBelowIt) {
    Tree tree(*scene);
    // outer is stale after this, its subtree too; the leaf is computed, which
    // keeps outer and middle again, and a later change of outer reaches the leaf.
    tree.outer->setPosition(1, 2);
    (void)tree.leaf->nodeToWorldTransform();
    tree.middle->setPosition(5, 5); // middle and leaf stale, outer kept
    tree.outer->setPosition(9, 9);  // outer stale again: the walk reaches middle, already stale
    expectCachedEqualsUncached(tree, "changes above a stale node");
}

TEST_F(WorldTransform, HitTestFollowsANodeMovedDuringATouch) {
    auto button = Node::create();
    button->setContentSize({100, 50});
    button->setPosition(200, 200);
    scene->addChild(button);
    std::vector<std::string> heard;
    auto listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch* touch, Event*) {
        // This hit test makes the button keep its transform just before the move below makes it
        // stale. The answer is taken first, so the touch is claimed and the moves arrive.
        const bool inside = hitsCached(*button, touch->getLocation());
        heard.push_back(inside ? "began inside" : "began outside");
        button->setPosition(0, 0); // moves away under the finger
        return inside;
    };
    listener->onTouchMoved = [&](Touch* touch, Event*) {
        const bool inside = hitsCached(*button, touch->getLocation());
        EXPECT_EQ(inside, hitsUncached(*button, touch->getLocation()));
        heard.push_back(inside ? "moved inside" : "moved outside");
    };
    Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, button.get());
    auto& dispatcher = Director::instance().getEventDispatcher();
    // (250, 220) is (50, 20) away from the button's first position. After the button has gone to
    // (0, 0), the nearby (251, 221) misses it, while (50, 20) has the old offset again and hits.
    // The end adds no line, as the listener has no callback for it.
    dispatcher.dispatchTouch(EventDispatcher::TouchPhase::Began, 1, {250, 220});
    dispatcher.dispatchTouch(EventDispatcher::TouchPhase::Moved, 1, {251, 221});
    dispatcher.dispatchTouch(EventDispatcher::TouchPhase::Moved, 1, {50, 20});
    dispatcher.dispatchTouch(EventDispatcher::TouchPhase::Ended, 1, {50, 20});
    EXPECT_EQ(heard, (std::vector<std::string>{"began inside", "moved outside", "moved inside"}));
}
