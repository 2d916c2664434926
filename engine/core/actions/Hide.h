#pragma once

#include <memory>

#include "engine/core/ActionInstant.h"
#include "engine/core/Node.h"

namespace engine {

// Makes the node invisible (in a sequence: when the sequence reaches it).
class Hide : public ActionInstant {
public:
    static std::shared_ptr<Hide> create() { return std::make_shared<Hide>(); }
    void update(float) override {
        if (target_) target_->setVisible(false);
    }
};

} // namespace engine
