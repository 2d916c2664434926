#pragma once

#include "engine/core/actions/FadeTo.h"

namespace engine {

// Fades the node to full opacity from its opacity when the action starts.
class FadeIn : public FadeTo {
public:
    static std::shared_ptr<FadeIn> create(float duration) { return std::make_shared<FadeIn>(duration); }
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

} // namespace engine
