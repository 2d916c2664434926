#pragma once

#include <memory>

#include "engine/core/ActionInterval.h"

namespace engine {

// Wraps an action and bends its progress with a curve; the subclasses are
// the curves.
class EaseAction : public ActionInterval {
public:
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        inner_->startWithTarget(target);
    }
    void stop() override {
        inner_->stop();
        ActionInterval::stop();
    }
    void update(float t) override { inner_->update(t >= 1 ? 1.0f : t <= 0 ? 0.0f : curve(t)); }
    virtual float curve(float t) const = 0;

protected:
    explicit EaseAction(ActionIntervalPtr inner)
        : ActionInterval(inner->getDuration()), inner_(std::move(inner)) {}

private:
    ActionIntervalPtr inner_;
};

} // namespace engine
