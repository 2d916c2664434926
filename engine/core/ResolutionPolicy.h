#pragma once

namespace engine {

// How the design resolution maps onto a frame of another shape.
enum class ResolutionPolicy {
    // Fill and crop: the design area covers the whole frame, what overflows
    // is cut off; the visible size is smaller than the design size on one axis.
    NoBorder,
    // Show all: the whole design area is visible, with borders on one axis.
    ShowAll,
};

} // namespace engine
