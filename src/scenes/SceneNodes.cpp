/*
 * Helpers that load layouts and read or search their node trees. The string pointers from nodeText
 * and the badge pointers from eventBadgesOf are borrowed from the nodes, so they must not be used
 * after those nodes are gone.
 */
#include "src/scenes/SceneNodes.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/Label.h"
#include "engine/ui/Text.h"
#include "src/scenes/StoryMapRules.h"

namespace scene_nodes {

float heightOf(const engine::Node* node) {
    return node ? node->getContentSize().height * node->getScaleY() : 0;
}

std::shared_ptr<engine::Node> loadLooped(const std::string& file) {
    auto layout = engine::LayoutLoader::load(file);
    if (!layout) {
        engine::logError(layout.error.toString());
        return nullptr;
    }
    layout.timeline->play(0, true);
    return layout.root;
}

// dynamic_cast of a null pointer gives null, so a null node falls through both tests.
const std::string* nodeText(engine::Node* node) {
    if (auto* text = dynamic_cast<engine::ui::Text*>(node)) return &text->getString();
    if (auto* label = dynamic_cast<engine::Label*>(node)) return &label->getString();
    return nullptr;
}

void setNodeText(engine::Node* node, const std::string& value) {
    if (auto* text = dynamic_cast<engine::ui::Text*>(node)) {
        text->setString(value);
    } else if (auto* label = dynamic_cast<engine::Label*>(node)) {
        label->setString(value);
    }
}

std::vector<EventBadge> eventBadgesOf(engine::Node* content) {
    std::vector<EventBadge> found;
    if (!content) {
        return found;
    }
    std::vector<engine::Node*> stack{content};
    while (!stack.empty()) {
        engine::Node* node = stack.back();
        stack.pop_back();
        const auto& children = node->getChildren();
        // Pushed in reverse so that the first child is popped first: for children A and B, A and
        // its whole subtree are visited before B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            stack.push_back(it->get());
        }
        for (const auto& child : children) {
            // 0 stands for no event. For 12, "badge_event_12" is looked up under the same parent,
            // and a button without such a badge is left out.
            const int event = story_map::parseNumberAfter(child->getName(), "btn_event_");
            if (event == 0) {
                continue;
            }
            if (auto badge = node->getChildByName("badge_event_" + std::to_string(event))) {
                found.push_back({event, badge.get()});
            }
        }
    }
    return found;
}

} // namespace scene_nodes
