#pragma once

#include <memory>

#include "engine/core/ActionInstant.h"
#include "engine/core/Node.h"

namespace engine {

// Makes the node visible (in a sequence: when the sequence reaches it).
class Show : public ActionInstant {
public:
    static std::shared_ptr<Show> create() { return std::make_shared<Show>(); }
    void update(float) override {
        if (target_) target_->setVisible(true);
    }
};

} // namespace engine
