#pragma once

#include <memory>

#include "engine/core/Node.h"
#include "engine/render/BlendFunc.h"

namespace engine {

// A rectangle of one colour; its colour and opacity are the fill. It does
// not pass its opacity to its children (a dim layer does not dim what it
// holds); enable cascading when that is wanted.
class ColorLayer : public Node {
public:
    // Sized to the design resolution.
    static std::shared_ptr<ColorLayer> create(Color4B color);
    static std::shared_ptr<ColorLayer> create(Color4B color, float width, float height);

    ColorLayer(Color4B color, Size size);

    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc getBlendFunc() const { return blend_; }

    void draw(Renderer& renderer, const VisitState& state) override;

private:
    BlendFunc blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

} // namespace engine
