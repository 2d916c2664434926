#pragma once

#include <memory>

#include "engine/core/TransitionScene.h"

namespace engine {

// The next scene slides in over the running one, from the left or from the
// right edge, slowing down as it arrives.
class TransitionSlideIn : public TransitionScene {
public:
    enum class From { Left, Right };

    static std::shared_ptr<TransitionSlideIn> create(float duration, std::shared_ptr<Scene> incoming,
                                                     From from) {
        return std::make_shared<TransitionSlideIn>(duration, std::move(incoming), from);
    }
    TransitionSlideIn(float duration, std::shared_ptr<Scene> incoming, From from)
        : TransitionScene(duration, std::move(incoming)), from_(from) {}

protected:
    void drawTransition(Renderer& renderer, const VisitState& state, float progress) override;

private:
    From from_;
};

} // namespace engine
