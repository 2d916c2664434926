/*
 * Plays child actions in turn on one timeline: the constructor records when each child begins, and
 * update() turns progress into seconds and walks forward from the current child.
 */
#include "engine/core/actions/Sequence.h"

#include <algorithm>

namespace engine {

namespace {
float totalDuration(const std::vector<FiniteTimeActionPtr>& actions) {
    double sum = 0;
    for (const auto& a : actions)
        if (a) sum += a->getDuration();
    return static_cast<float>(sum);
}
} // namespace

Sequence::Sequence(std::vector<FiniteTimeActionPtr> actions)
    : ActionInterval(totalDuration(actions)), actions_(std::move(actions)) {
    // Nulls go before starts_ is filled, because update() indexes both lists with current_.
    std::erase(actions_, nullptr);
    double start = 0;
    for (const auto& a : actions_) {
        starts_.push_back(start);
        start += a->getDuration();
    }
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

void Sequence::stop() {
    if (current_ < actions_.size() && currentStarted_) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

void Sequence::update(float t) {
    double now = t >= 1 ? static_cast<double>(duration_) : static_cast<double>(t) * duration_;
    while (current_ < actions_.size()) {
        Node* target = target_;
        if (!target) return; // a step of ours removed the node
        auto& action = actions_[current_];
        if (!currentStarted_) {
            action->startWithTarget(target);
            currentStarted_ = true;
        }
        double start = starts_[current_];
        double length = action->getDuration();
        // With children of 1 s and 0.25 s, now 1.1 ends the first and gives the second 0.1 / 0.25
        // = 0.4 in the same update. At t 1 all remaining children finish, whatever the rounding.
        if (length <= 0 || now + Scheduler::kTimeEpsilon >= start + length || t >= 1) {
            auto keep = action; // its own update may stop the whole sequence
            keep->update(1);
            keep->stop();
            if (!target_) return;
            ++current_;
            currentStarted_ = false;
            continue;
        }
        // The tolerance can end the previous child a little early, so now may still lie before
        // start.
        action->update(static_cast<float>(std::max(0.0, now - start) / length));
        break;
    }
}

} // namespace engine
