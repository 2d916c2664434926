/*
 * Builds scenes whose content size is the design resolution the director reports at construction.
 */
#include "engine/core/Scene.h"

#include "engine/core/Director.h"

namespace engine {

std::shared_ptr<Scene> Scene::create() {
    return std::make_shared<Scene>();
}

Scene::Scene() {
    setContentSize(Director::instance().getDesignResolutionSize());
}

} // namespace engine
