#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Widget.h"

namespace engine {
class Node;
}

// Small pieces the front scenes share when they work on a loaded layout.
namespace scene_nodes {

// A button's touch has ended on it: the moment a press counts.
inline bool isEnded(engine::ui::Widget::TouchEventType type) {
    return type == engine::ui::Widget::TouchEventType::Ended;
}

// The node's height as drawn (content height times vertical scale); 0 for none.
float heightOf(const engine::Node* node);

// Loads a layout and loops its timeline; null (logged) when it cannot be used.
std::shared_ptr<engine::Node> loadLooped(const std::string& file);

// The text of a label or text node; null for other nodes and for none.
const std::string* nodeText(engine::Node* node);
// Sets the text of a label or text node; other nodes and none are left alone.
void setNodeText(engine::Node* node, const std::string& value);

// A "btn_event_E" button (E != 0) with a sibling "badge_event_E": the event
// and its badge.
struct EventBadge {
    int eventId = 0;
    engine::Node* badge = nullptr;
};
// The event badges below `content`: parents taken in tree order, each one's
// buttons in child order; none for no content.
std::vector<EventBadge> eventBadgesOf(engine::Node* content);

} // namespace scene_nodes
