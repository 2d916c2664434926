#pragma once

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/render/BlendFunc.h"

namespace engine {

class Texture;

// What nodes draw with. Coordinates are pixels of the current target, x to
// the right and y downward from its top-left corner; the node tree maps
// design units to them before calling. Implementations: the software
// rasterizer (headless host, render textures) and the SDL renderer (window).
class Renderer {
public:
    virtual ~Renderer() = default;

    virtual int targetWidth() const = 0;
    virtual int targetHeight() const = 0;

    // Fills the whole target (ignores the clip).
    virtual void clear(Color4B color) = 0;

    // Draws the texel rectangle `source` of `texture` so that its top-left
    // corner lands on `topLeft` and its bottom-right corner on `bottomRight`
    // (a mirrored pair flips the picture). `modulate` multiplies every texel.
    virtual void drawTexture(const Texture& texture, const Rect& source, Vec2 topLeft, Vec2 bottomRight,
                             Color4B modulate, BlendFunc blend, bool linearFilter) = 0;

    // Corners in any order.
    virtual void fillRect(Vec2 cornerA, Vec2 cornerB, Color4B color, BlendFunc blend) = 0;

    // An ellipse (a disc when both radii are equal) with an anti-aliased edge.
    virtual void fillEllipse(Vec2 center, float radiusX, float radiusY, Color4B color, BlendFunc blend) = 0;

    // Called when a frame (or a render-texture pass) is complete.
    virtual void finish() {}

    // Clip rectangles nest: each one is intersected with the current one.
    virtual void pushClip(Vec2 cornerA, Vec2 cornerB) = 0;
    virtual void popClip() = 0;
};

} // namespace engine
