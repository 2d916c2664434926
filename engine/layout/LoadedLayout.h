#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Node.h"
#include "engine/layout/LayoutError.h"
#include "engine/layout/Timeline.h"

namespace engine {

// What loading a layout file gives: the root of its node tree and its
// timeline (empty, but never null, for a file without one), or the error.
struct LoadedLayout {
    std::shared_ptr<Node> root;
    std::shared_ptr<Timeline> timeline;
    LayoutError error;
    // Pictures the file names that could not be read, as
    // "<JSON pointer>: <file name>"; the nodes are built without them (or
    // with placeholders when asked).
    std::vector<std::string> missingTextures;

    explicit operator bool() const { return root != nullptr; }
};

} // namespace engine
