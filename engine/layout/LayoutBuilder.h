#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Node.h"
#include "engine/layout/LayoutDescription.h"
#include "engine/layout/LoadedLayout.h"

namespace engine {

// Turns a checked layout description into nodes and a timeline bound to
// them. Missing pictures are reported, not fatal.
class LayoutBuilder {
public:
    // Makes the stand-in for a picture that cannot be read (null: none).
    using PlaceholderMaker = std::function<TexturePtr(Size hint)>;

    LayoutBuilder(std::string fileName, PlaceholderMaker placeholder);

    LoadedLayout build(const LayoutDescription& layout);

private:
    std::shared_ptr<Node> node(const LayoutDescription::NodeDesc& desc);
    std::shared_ptr<Node> create(const LayoutDescription::NodeDesc& desc);
    TexturePtr texture(const std::string& file, const std::string& pointer, Size hint);
    std::shared_ptr<Timeline> timeline(const LayoutDescription::TimelineDesc& desc,
                                       const std::shared_ptr<Node>& root);

    std::string fileName_;
    PlaceholderMaker placeholder_;
    std::unordered_map<std::string, std::shared_ptr<Node>> byName_;
    std::vector<std::string> missing_;
};

} // namespace engine
