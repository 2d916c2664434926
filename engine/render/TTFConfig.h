#pragma once

#include <string>

namespace engine {

// The font of a label: a TrueType file (a name found through the search
// paths, or resolved to the CJK fallback), its size in design units and the
// width of the outline (0: none).
struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12;
    int outlineSize = 0;

    TTFConfig() = default;
    TTFConfig(std::string path, float size, int outline = 0)
        : fontFilePath(std::move(path)), fontSize(size), outlineSize(outline) {}
    bool operator==(const TTFConfig&) const = default;
};

} // namespace engine
