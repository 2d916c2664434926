/*
 * Drives one interval action through step() and restarts it on the same target whenever it reports
 * done.
 */
#include "engine/core/actions/RepeatForever.h"

namespace engine {

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (action_) action_->startWithTarget(target);
}

void RepeatForever::stop() {
    if (action_) action_->stop();
    Action::stop();
}

void RepeatForever::step(float dt) {
    if (!action_ || !target_) return;
    action_->step(dt);
    // A zero-length action would spin: it runs once per frame.
    if (action_->isDone() && target_) {
        // Read before the restart: a 1 s action at elapsed 1.02 leaves 0.02 s, which is stepped
        // into the new round at once.
        double left = action_->getElapsed() - action_->getDuration();
        action_->stop();
        action_->startWithTarget(target_);
        if (left > Scheduler::kTimeEpsilon && action_->getDuration() > 0)
            action_->step(static_cast<float>(left));
    }
}

} // namespace engine
