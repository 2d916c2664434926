#pragma once

#include "engine/core/Geometry.h"

#include <memory>
#include <string>

namespace engine {
class Node;
} // namespace engine

// What the choice controllers need of their layout files: the node tree of
// a file (an empty node, and an error in the log, when the file cannot be
// loaded, so that a broken content install shows no buttons instead of
// crashing) and the text of a label or text node.
class ChoiceLayout {
public:
    static std::shared_ptr<engine::Node> load(const std::string& fileName);
    // Sets the string of a label or text node; other nodes are left alone.
    static void setNodeString(engine::Node* node, const std::string& text);
    // The centre of the node's content box in world space.
    static engine::Vec2 worldCentre(const engine::Node& node);
};
