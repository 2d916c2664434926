#pragma once

#include "engine/core/Action.h"

namespace engine {

// An action with a known duration in seconds (0 for instant ones).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }

protected:
    explicit FiniteTimeAction(float duration) : duration_(duration < 0 ? 0 : duration) {}
    float duration_;
};

using FiniteTimeActionPtr = std::shared_ptr<FiniteTimeAction>;

} // namespace engine
