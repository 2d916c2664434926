#pragma once

#include <memory>

#include "engine/core/Node.h"

namespace engine {

// The root of what is on screen; the director runs one at a time. Its
// content size is the design resolution.
class Scene : public Node {
public:
    static std::shared_ptr<Scene> create();
    Scene();
    std::shared_ptr<Scene> sharedScene() { return std::static_pointer_cast<Scene>(shared_from_this()); }
};

} // namespace engine
