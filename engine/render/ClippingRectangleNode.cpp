/*
 * Wraps the drawing of a node and its children in a renderer clip, set from the node's rectangle
 * after conversion to target space.
 */
#include "engine/render/ClippingRectangleNode.h"

#include "engine/render/Renderer.h"

namespace engine {

std::shared_ptr<ClippingRectangleNode> ClippingRectangleNode::create() {
    return std::make_shared<ClippingRectangleNode>();
}

std::shared_ptr<ClippingRectangleNode> ClippingRectangleNode::create(const Rect& clippingRegion) {
    auto node = create();
    node->setClippingRegion(clippingRegion);
    return node;
}

void ClippingRectangleNode::visit(Renderer& renderer, const VisitState& parentState) {
    if (!isVisible()) return;
    VisitState own = ownState(parentState);
    // Disabled clipping still draws everything, just without the limit.
    if (!enabled_) {
        visitChildrenAndSelf(renderer, own);
        return;
    }
    renderer.pushClip(own.toTarget.apply(region_.origin),
                      own.toTarget.apply({region_.maxX(), region_.maxY()}));
    visitChildrenAndSelf(renderer, own);
    // Must match the push above, or the clip would stay on for nodes drawn later.
    renderer.popClip();
}

} // namespace engine
