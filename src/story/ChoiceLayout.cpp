/*
 * Loads layout trees for the choice screens and reads or changes single nodes in them, keeping no
 * state.
 */
#include "src/story/ChoiceLayout.h"

#include "engine/core/Node.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/Label.h"
#include "engine/ui/Text.h"

std::shared_ptr<engine::Node> ChoiceLayout::load(const std::string& fileName) {
    if (auto root = engine::LayoutLoader::createNode(fileName)) return root;
    return engine::Node::create(); // the loader has logged why
}

void ChoiceLayout::setNodeString(engine::Node* node, const std::string& text) {
    // The cast of a null node gives null, so a name missing from the layout changes nothing.
    if (auto* widget = dynamic_cast<engine::ui::Text*>(node)) {
        widget->setString(text);
    } else if (auto* label = dynamic_cast<engine::Label*>(node)) {
        label->setString(text);
    }
}

engine::Vec2 ChoiceLayout::worldCentre(const engine::Node& node) {
    const engine::Size& size = node.getContentSize();
    return node.convertToWorldSpace({size.width / 2, size.height / 2});
}
