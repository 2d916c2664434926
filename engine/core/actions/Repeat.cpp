/*
 * Maps the repeat's own progress onto rounds of one child action, closing each round that is due
 * before updating the one under way.
 */
#include "engine/core/actions/Repeat.h"

#include <cmath>

namespace engine {

Repeat::Repeat(FiniteTimeActionPtr action, unsigned times)
    : ActionInterval(action ? action->getDuration() * static_cast<float>(times) : 0),
      action_(std::move(action)), times_(action_ ? times : 0) {}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    completed_ = 0;
    if (times_ > 0) action_->startWithTarget(target);
}

void Repeat::stop() {
    // A child still in a round is stopped here; marking all rounds complete keeps a second stop()
    // from reaching it again.
    if (completed_ < times_) action_->stop();
    completed_ = times_;
    ActionInterval::stop();
}

void Repeat::update(float t) {
    if (times_ == 0) return;
    double length = action_->getDuration();
    double now = t >= 1 ? static_cast<double>(duration_) : static_cast<double>(t) * duration_;
    unsigned due = t >= 1 || length <= 0
                       ? times_
                       : static_cast<unsigned>(std::floor((now + Scheduler::kTimeEpsilon) / length));
    // One large step can close several rounds: with length 0.5, three times and t 0.8, now is 1.2
    // and due is 2, so two rounds end and the third gets 0.4.
    while (completed_ < times_ && completed_ < due && target_) {
        action_->update(1);
        action_->stop();
        ++completed_;
        if (completed_ < times_ && target_) action_->startWithTarget(target_);
    }
    if (completed_ < times_ && target_)
        action_->update(static_cast<float>((now - completed_ * length) / length));
}

} // namespace engine
