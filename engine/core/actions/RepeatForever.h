#pragma once

#include <memory>

#include "engine/core/ActionInterval.h"

namespace engine {

// Runs an action again and again until stopped; time left over at the end of
// one round goes to the next.
class RepeatForever : public Action {
public:
    static std::shared_ptr<RepeatForever> create(ActionIntervalPtr action) {
        return std::make_shared<RepeatForever>(std::move(action));
    }
    explicit RepeatForever(ActionIntervalPtr action) : action_(std::move(action)) {}

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override { return !action_; }

private:
    ActionIntervalPtr action_;
};

} // namespace engine
