#pragma once

#include "engine/core/actions/FadeTo.h"

namespace engine {

// Fades the node to transparent from its opacity when the action starts.
class FadeOut : public FadeTo {
public:
    static std::shared_ptr<FadeOut> create(float duration) { return std::make_shared<FadeOut>(duration); }
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

} // namespace engine
