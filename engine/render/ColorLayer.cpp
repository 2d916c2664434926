/*
 * Draws a node's content rectangle as one filled colour. The fill lives in the node's ordinary
 * colour, opacity and content size, so changing those changes what draw paints.
 */
#include "engine/render/ColorLayer.h"

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

std::shared_ptr<ColorLayer> ColorLayer::create(Color4B color) {
    return std::make_shared<ColorLayer>(color, Director::instance().getDesignResolutionSize());
}

std::shared_ptr<ColorLayer> ColorLayer::create(Color4B color, float width, float height) {
    return std::make_shared<ColorLayer>(color, Size(width, height));
}

ColorLayer::ColorLayer(Color4B color, Size size) {
    setColor(color.rgb());
    setOpacity(color.a);
    setContentSize(size);
    setCascadeOpacityEnabled(false);
}

void ColorLayer::draw(Renderer& renderer, const VisitState& state) {
    // Only straight-alpha blending is skipped at zero opacity; another blend, such as DISABLE, can
    // still alter the target.
    if (state.opacity == 0 && blend_ == BlendFunc::ALPHA_NON_PREMULTIPLIED) return;
    const Size& size = getContentSize();
    renderer.fillRect(state.toTarget.apply({0, 0}), state.toTarget.apply({size.width, size.height}),
                      drawColor(state, blend_), blend_);
}

} // namespace engine
