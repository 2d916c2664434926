#pragma once

#include <functional>
#include <memory>

#include "engine/core/ActionInstant.h"

namespace engine {

// Calls a function once (in a sequence: when the sequence reaches it).
class CallFunc : public ActionInstant {
public:
    static std::shared_ptr<CallFunc> create(std::function<void()> function) {
        return std::make_shared<CallFunc>(std::move(function));
    }
    explicit CallFunc(std::function<void()> function) : function_(std::move(function)) {}
    void update(float) override {
        if (function_) function_();
    }

private:
    std::function<void()> function_;
};

} // namespace engine
