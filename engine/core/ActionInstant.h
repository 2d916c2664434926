#pragma once

#include "engine/core/FiniteTimeAction.h"

namespace engine {

// An action that does its work in one step (the first frame after it starts).
class ActionInstant : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override {
        FiniteTimeAction::startWithTarget(target);
        done_ = false;
    }
    void step(float) override {
        done_ = true;
        update(1);
    }
    bool isDone() const override { return done_; }

protected:
    ActionInstant() : FiniteTimeAction(0) {}

private:
    bool done_ = false;
};

} // namespace engine
