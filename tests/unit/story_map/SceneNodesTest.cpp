#include "src/scenes/SceneNodes.h"

#include "engine/core/Node.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::shared_ptr<engine::Node> named(engine::Node& parent, const std::string& name) {
    auto node = engine::Node::create();
    node->setName(name);
    parent.addChild(node);
    return node;
}

std::vector<std::pair<int, engine::Node*>> found(engine::Node* content) {
    std::vector<std::pair<int, engine::Node*>> pairs;
    for (const auto& entry : scene_nodes::eventBadgesOf(content))
        pairs.emplace_back(entry.eventId, entry.badge);
    return pairs;
}

// Parents are taken in tree order (a parent's own buttons before those of its
// groups), nested groups included; a button without a sibling badge, event 0
// and a badge under another parent are no event badges.
TEST(SceneNodes, EventBadgesAreTheButtonsWithASiblingBadgeInTreeOrder) {
    auto content = engine::Node::create();
    auto first = named(*content, "group_a");
    named(*first, "btn_event_7");
    auto seven = named(*first, "badge_event_7");
    auto inner = named(*first, "inner");
    named(*inner, "btn_event_3");
    auto three = named(*inner, "badge_event_3");
    auto second = named(*content, "group_b");
    named(*second, "btn_event_5");
    named(*second, "btn_event_0");
    named(*second, "badge_event_0");
    named(*second, "btn_event_9");
    named(*inner, "badge_event_9"); // not a sibling of its button
    named(*content, "btn_event_2");
    auto two = named(*content, "badge_event_2");

    const std::vector<std::pair<int, engine::Node*>> expected{
        {2, two.get()}, {7, seven.get()}, {3, three.get()}};
    EXPECT_EQ(found(content.get()), expected);
    EXPECT_TRUE(found(nullptr).empty());
}

TEST(SceneNodes, TheHeightIsTheDrawnHeightAndNoneForNoNode) {
    auto node = engine::Node::create();
    node->setContentSize({100, 40});
    node->setScaleY(1.5f);
    EXPECT_FLOAT_EQ(scene_nodes::heightOf(node.get()), 60);
    EXPECT_FLOAT_EQ(scene_nodes::heightOf(nullptr), 0);
}

TEST(SceneNodes, AMissingOrBrokenLayoutLoadsAsNothing) {
    EXPECT_EQ(scene_nodes::loadLooped("/nonexistent/layout.csb"), nullptr);
}

} // namespace
