#pragma once

#include <memory>

#include "engine/core/Scene.h"

namespace engine {

// A scene that shows the change from the running scene to the next one over
// a duration and then hands over to the next scene. Touches and keys are not
// delivered meanwhile. A transition of 0.5 s hands over on the 30th frame.
class TransitionScene : public Scene {
public:
    TransitionScene(float duration, std::shared_ptr<Scene> incoming);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void visit(Renderer& renderer, const VisitState& parentState) override;

    Scene* getIncomingScene() const { return incoming_.get(); }
    Scene* getOutgoingScene() const { return outgoing_.get(); }
    float getDuration() const { return duration_; }
    // 0 at the start, 1 at the end.
    float progress() const;

protected:
    // Draws both scenes at `progress`.
    virtual void drawTransition(Renderer& renderer, const VisitState& state, float progress) = 0;

    std::shared_ptr<Scene> incoming_;
    std::shared_ptr<Scene> outgoing_;

private:
    float duration_;
    double elapsed_ = 0;
    bool finished_ = false;
};

} // namespace engine
