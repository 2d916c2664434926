#pragma once

#include <memory>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/BlendFunc.h"

namespace engine {

// Shapes kept in a list and drawn every frame with one blend function:
// filled discs and filled rectangles, in the node's own space.
class DrawNode : public Node {
public:
    static std::shared_ptr<DrawNode> create();

    // A filled disc (the anti-aliased edge is half a pixel wide each way).
    void drawDot(Vec2 center, float radius, const Color4F& color);
    void drawSolidCircle(Vec2 center, float radius, const Color4F& color) { drawDot(center, radius, color); }
    void drawSolidRect(Vec2 origin, Vec2 destination, const Color4F& color);
    // Forgets every shape.
    void clear() { shapes_.clear(); }
    size_t shapeCount() const { return shapes_.size(); }

    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc getBlendFunc() const { return blend_; }

    void draw(Renderer& renderer, const VisitState& state) override;

private:
    struct Shape {
        enum class Kind { Disc, Rect } kind;
        Vec2 a;
        Vec2 b; // rect corner; disc: (radius, 0)
        Color4B color;
    };
    std::vector<Shape> shapes_;
    BlendFunc blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

} // namespace engine
