#pragma once

#include <memory>

#include "engine/core/Node.h"

namespace engine {

// A plain container the size of the design resolution, for grouping a
// screen's nodes.
class Layer : public Node {
public:
    static std::shared_ptr<Layer> create();
    Layer();
};

} // namespace engine
