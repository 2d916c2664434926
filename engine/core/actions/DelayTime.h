#pragma once

#include "engine/core/ActionInterval.h"

namespace engine {

// Does nothing for its duration; used inside sequences.
class DelayTime : public ActionInterval {
public:
    static std::shared_ptr<DelayTime> create(float duration) { return std::make_shared<DelayTime>(duration); }
    explicit DelayTime(float duration) : ActionInterval(duration) {}
};

} // namespace engine
