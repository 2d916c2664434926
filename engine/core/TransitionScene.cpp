/*
 * Runs a timed change between two scenes. Entering turns event dispatch off and schedules
 * update(), which adds up time until it asks the director to replace this scene with the incoming
 * one. Leaving turns dispatch on again and shuts down the outgoing scene.
 */
#include "engine/core/TransitionScene.h"

#include <algorithm>

#include "engine/core/Director.h"

namespace engine {

// A null incoming scene is replaced by a newly created one, so incoming_ can be used unchecked; a
// negative duration becomes 0.
TransitionScene::TransitionScene(float duration, std::shared_ptr<Scene> incoming)
    : incoming_(incoming ? std::move(incoming) : Scene::create()),
      outgoing_(Director::instance().getRunningSceneShared()), duration_(std::max(0.0f, duration)) {
    // A transition started from inside another one continues from the
    // scene that one was heading for.
    if (auto* previous = dynamic_cast<TransitionScene*>(outgoing_.get())) outgoing_ = previous->incoming_;
}

float TransitionScene::progress() const {
    if (duration_ <= 0) return 1;
    return static_cast<float>(std::clamp(elapsed_ / duration_, 0.0, 1.0));
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    Director::instance().getEventDispatcher().setEnabled(false);
    if (outgoing_) outgoing_->onExitTransitionDidStart();
    if (!incoming_->isRunning()) incoming_->onEnter();
    scheduleUpdate();
}

void TransitionScene::onExit() {
    Scene::onExit();
    Director::instance().getEventDispatcher().setEnabled(true);
    // If both are the same scene, it is the one being handed over to and must not be exited.
    if (outgoing_ && outgoing_ != incoming_) {
        outgoing_->onExit();
        outgoing_->cleanup();
    }
    outgoing_.reset();
}

void TransitionScene::update(float dt) {
    if (finished_) return;
    elapsed_ += dt;
    // Thirty float steps of 1/60 may sum to just under 0.5; the slack still ends the transition on
    // that frame.
    if (elapsed_ + Scheduler::kTimeEpsilon >= duration_) {
        elapsed_ = duration_;
        finished_ = true;
        Director::instance().replaceScene(incoming_);
    }
}

void TransitionScene::visit(Renderer& renderer, const VisitState& parentState) {
    if (!isVisible()) return;
    drawTransition(renderer, parentState, progress());
}

} // namespace engine
