/*
 * Starts all children together and feeds each its own progress from the shared time, stopping each
 * as it reaches its own length.
 */
#include "engine/core/actions/Spawn.h"

#include <algorithm>

namespace engine {

namespace {
float longest(const std::vector<FiniteTimeActionPtr>& actions) {
    float d = 0;
    for (const auto& a : actions)
        if (a) d = std::max(d, a->getDuration());
    return d;
}
} // namespace

Spawn::Spawn(std::vector<FiniteTimeActionPtr> actions)
    : ActionInterval(longest(actions)), actions_(std::move(actions)) {
    std::erase(actions_, nullptr);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    finished_.assign(actions_.size(), false);
    for (auto& a : actions_)
        a->startWithTarget(target);
}

void Spawn::stop() {
    // Children that already ended are skipped, and before the first start finished_ is empty, so
    // none is stopped.
    for (size_t i = 0; i < actions_.size(); ++i)
        if (i < finished_.size() && !finished_[i]) actions_[i]->stop();
    finished_.assign(actions_.size(), true);
    ActionInterval::stop();
}

void Spawn::update(float t) {
    double now = t >= 1 ? static_cast<double>(duration_) : static_cast<double>(t) * duration_;
    for (size_t i = 0; i < actions_.size() && target_; ++i) {
        if (finished_[i]) continue;
        // This copy holds the child while its update runs, since that update may stop the whole
        // spawn.
        auto action = actions_[i];
        double length = action->getDuration();
        // With children of 1 s and 0.5 s, t 0.5 ends the shorter one and gives the longer one 0.5.
        bool last = t >= 1 || length <= 0 || now + Scheduler::kTimeEpsilon >= length;
        action->update(last ? 1.0f : static_cast<float>(now / length));
        if (last && i < finished_.size()) {
            finished_[i] = true;
            action->stop();
        }
    }
}

} // namespace engine
