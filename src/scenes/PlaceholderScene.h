#pragma once

#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Scene.h"
#include "src/scenes/SceneLife.h"

#include <memory>
#include <string>

// Stands in for a front scene whose class is not written yet: named like
// that scene (so the trace and `--until` see the phase's scene), it shows
// the phase and the class name and answers the back key. On the title's
// placeholder the back key asks whether to end the app, as the title does;
// on every other one it goes back to the title.
class PlaceholderScene : public engine::Scene {
public:
    enum class State { Idle, Asking, Leaving };

    static std::shared_ptr<PlaceholderScene> create(int phase, const std::string& sceneClassName);
    PlaceholderScene(int phase, std::string sceneClassName);

    int phase() const { return phase_; }
    State state() const { return state_; }

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

private:
    void build();
    void onKeyReleased(engine::KeyCode key);
    void onExitBoxClosed(int result);

    int phase_;
    std::string sceneClassName_;
    State state_ = State::Idle;
    SceneLife life_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
};
