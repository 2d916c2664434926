#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/layout/LayoutDescription.h"
#include "engine/layout/LayoutError.h"

namespace engine {

// Reads the JSON text of a layout file and checks everything the builder
// relies on: kinds, property names and types, ranges, keyframe order,
// names the timeline refers to. Bad input gives an error naming the file
// and the place (line and column, or JSON pointer); never an exception.
class LayoutParser {
public:
    struct Result {
        std::optional<LayoutDescription> layout;
        LayoutError error;
    };

    // Limits that keep a hostile file from exhausting the stack or memory.
    static constexpr int kMaxDepth = 64;
    static constexpr int kMaxNodes = 20000;
    static constexpr int kMaxFrame = 1000000;
    static constexpr int kMaxKeyframes = 200000;

    static Result parse(std::string_view json, const std::string& fileName);
};

} // namespace engine
