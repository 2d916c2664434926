#pragma once

#include <memory>

#include "engine/core/Color.h"
#include "engine/core/TransitionScene.h"

namespace engine {

// The running scene fades into a colour during the first half, the next
// scene fades out of it during the second half.
class TransitionFade : public TransitionScene {
public:
    static std::shared_ptr<TransitionFade> create(float duration, std::shared_ptr<Scene> incoming,
                                                  Color3B color = Color3B::BLACK) {
        return std::make_shared<TransitionFade>(duration, std::move(incoming), color);
    }
    TransitionFade(float duration, std::shared_ptr<Scene> incoming, Color3B color)
        : TransitionScene(duration, std::move(incoming)), color_(color) {}

protected:
    void drawTransition(Renderer& renderer, const VisitState& state, float progress) override;

private:
    Color3B color_;
};

} // namespace engine
