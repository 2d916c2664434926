/*
 * Sizes each new layer from the design resolution the director holds at construction.
 */
#include "engine/core/Layer.h"

#include "engine/core/Director.h"

namespace engine {

std::shared_ptr<Layer> Layer::create() {
    return std::make_shared<Layer>();
}

Layer::Layer() {
    setContentSize(Director::instance().getDesignResolutionSize());
}

} // namespace engine
