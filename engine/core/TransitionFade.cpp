/*
 * Draws one scene per frame under a target-sized colour rectangle, which is opaque at the
 * midpoint, where the drawn scene changes.
 */
#include "engine/core/TransitionFade.h"

#include <cmath>

#include "engine/render/Renderer.h"

namespace engine {

void TransitionFade::drawTransition(Renderer& renderer, const VisitState& state, float progress) {
    float cover = 0;
    if (progress < 0.5f) {
        if (outgoing_) outgoing_->visit(renderer, state);
        cover = progress * 2;
    } else {
        incoming_->visit(renderer, state);
        cover = (1 - progress) * 2;
    }
    // At progress 0.25 cover is 0.5, and 127.5 rounds to alpha 128.
    auto alpha = static_cast<uint8_t>(std::lround(std::clamp(cover, 0.0f, 1.0f) * 255));
    if (alpha == 0) return;
    renderer.fillRect(
        {0, 0}, {static_cast<float>(renderer.targetWidth()), static_cast<float>(renderer.targetHeight())},
        Color4B(color_, alpha), BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

} // namespace engine
