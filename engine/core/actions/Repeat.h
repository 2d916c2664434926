#pragma once

#include <memory>

#include "engine/core/ActionInterval.h"

namespace engine {

// Runs an action a given number of times in a row.
class Repeat : public ActionInterval {
public:
    static std::shared_ptr<Repeat> create(FiniteTimeActionPtr action, unsigned times) {
        return std::make_shared<Repeat>(std::move(action), times);
    }
    Repeat(FiniteTimeActionPtr action, unsigned times);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    FiniteTimeActionPtr action_;
    unsigned times_;
    unsigned completed_ = 0;
};

} // namespace engine
