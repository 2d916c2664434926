/*
 * Keeps a list of discs and rectangles and issues them to the renderer in the order they were
 * added, converting to target space on each draw.
 */
#include "engine/render/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine {

std::shared_ptr<DrawNode> DrawNode::create() {
    return std::make_shared<DrawNode>();
}

void DrawNode::drawDot(Vec2 center, float radius, const Color4F& color) {
    shapes_.push_back({Shape::Kind::Disc, center, {radius, 0}, color.toColor4B()});
}

void DrawNode::drawSolidRect(Vec2 origin, Vec2 destination, const Color4F& color) {
    shapes_.push_back({Shape::Kind::Rect, origin, destination, color.toColor4B()});
}

void DrawNode::draw(Renderer& renderer, const VisitState& state) {
    for (const auto& s : shapes_) {
        Color4B c(mul255(s.color.r, state.color.r), mul255(s.color.g, state.color.g),
                  mul255(s.color.b, state.color.b), mul255(s.color.a, state.opacity));
        // A source factor of One does not weigh the colour by alpha, so that is done here: red 200
        // at alpha 128 becomes about 100.
        if (blend_.src == BlendFactor::One) {
            c.r = mul255(c.r, c.a);
            c.g = mul255(c.g, c.a);
            c.b = mul255(c.b, c.a);
        }
        if (s.kind == Shape::Kind::Disc) {
            Vec2 center = state.toTarget.apply(s.a);
            // Mirroring makes a scale negative, hence abs. Radius 10 under scales 2 and -1 becomes
            // an ellipse of radii 20 and 10.
            renderer.fillEllipse(center, std::abs(s.b.x * state.toTarget.sx),
                                 std::abs(s.b.x * state.toTarget.sy), c, blend_);
        } else {
            renderer.fillRect(state.toTarget.apply(s.a), state.toTarget.apply(s.b), c, blend_);
        }
    }
}

} // namespace engine
