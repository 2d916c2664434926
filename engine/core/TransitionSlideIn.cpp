/*
 * Draws the outgoing scene in place, then the incoming one over it, shifted sideways by what
 * remains of the eased distance.
 */
#include "engine/core/TransitionSlideIn.h"

#include "engine/core/Director.h"

namespace engine {

void TransitionSlideIn::drawTransition(Renderer& renderer, const VisitState& state, float progress) {
    if (outgoing_) outgoing_->visit(renderer, state);
    // Quadratic ease-out: fast at first, gentle at the end.
    float eased = 1 - (1 - progress) * (1 - progress);
    float width = Director::instance().getDesignResolutionSize().width;
    // At progress 0.5 eased is 0.75, so from the left with width 800 the offset is -200.
    float offset = (from_ == From::Left ? -width : width) * (1 - eased);
    VisitState shifted = state;
    shifted.toTarget = state.toTarget.then(Transform{1, 1, offset, 0});
    incoming_->visit(renderer, shifted);
}

} // namespace engine
