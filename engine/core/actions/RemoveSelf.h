#pragma once

#include <memory>

#include "engine/core/ActionInstant.h"
#include "engine/core/Node.h"

namespace engine {

// Removes the node from its parent, with clean-up.
class RemoveSelf : public ActionInstant {
public:
    static std::shared_ptr<RemoveSelf> create() { return std::make_shared<RemoveSelf>(); }
    void update(float) override {
        if (target_) target_->removeFromParent(true);
    }
};

} // namespace engine
