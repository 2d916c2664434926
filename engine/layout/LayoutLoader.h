#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/layout/LayoutParser.h"
#include "engine/layout/LoadedLayout.h"

namespace engine {

// Loads designed screens: a layout file (JSON, see docs/layout-format.md)
// found through the search paths becomes a node tree with its timeline.
// A missing or malformed file gives an error that names the file and the
// place of the fault; nothing is thrown and nothing half-built is returned.
class LayoutLoader {
public:
    struct Options {
        // Draw a picture that cannot be read as a visible placeholder (the
        // layout preview does); otherwise the node shows nothing there.
        bool placeholders = false;
    };

    // Larger files are refused before parsing.
    static constexpr size_t kMaxFileSize = 16u << 20;

    static LoadedLayout load(const std::string& fileName);
    static LoadedLayout load(const std::string& fileName, const Options& options);
    static LoadedLayout loadFromString(std::string_view json, const std::string& fileName);
    static LoadedLayout loadFromString(std::string_view json, const std::string& fileName,
                                       const Options& options);

    // load() in two steps, for a file built more than once: the checked
    // description (or the error), then nodes and a timeline of their own
    // for each build.
    static LayoutParser::Result parse(const std::string& fileName);
    static LoadedLayout build(const LayoutDescription& layout, const std::string& fileName,
                              const Options& options);

    // The root alone; null (and the error logged) on failure.
    static std::shared_ptr<Node> createNode(const std::string& fileName);

    // A magenta and black chequered picture of about `size` (64 x 64 when
    // empty; at most 1024 on a side).
    static TexturePtr placeholderTexture(Size size);
};

} // namespace engine
