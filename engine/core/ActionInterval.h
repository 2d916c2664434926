#pragma once

#include "engine/core/FiniteTimeAction.h"
#include "engine/core/Scheduler.h"

namespace engine {

// An action spread over its duration: each step turns the elapsed time into
// a progress 0..1 and calls update(). The last step always passes exactly 1.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        elapsed_ = 0;
    }
    void step(float dt) override {
        elapsed_ += dt;
        update(finished() ? 1.0f : static_cast<float>(elapsed_ / duration_));
    }
    bool isDone() const override { return finished(); }
    double getElapsed() const { return elapsed_; }

protected:
    explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}
    bool finished() const { return elapsed_ + Scheduler::kTimeEpsilon >= duration_; }

private:
    double elapsed_ = 0;
};

using ActionIntervalPtr = std::shared_ptr<ActionInterval>;

} // namespace engine
