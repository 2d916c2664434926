#pragma once

#include "engine/core/Geometry.h"

#include <memory>
#include <string>

namespace engine {
class Node;
class ClippingRectangleNode;
} // namespace engine

// The progress gauge of the loading scenes: a picture node of a layout (its
// box is the gauge rectangle) moved into a clipping node that shows as much
// of it as the progress says.
class LoadingGauge {
public:
    // Takes `scale` out of `parent` (without clean-up) into a clipping node
    // added to `parent` at the scale node's z-order; the gauge starts empty.
    // With no scale node, a plain bar is drawn at `fallbackCentre` instead.
    void build(engine::Node& parent, std::shared_ptr<engine::Node> scale, engine::Vec2 fallbackCentre);

    // 0..100; values outside are clamped.
    void setPercent(float percent);
    void setFull() { setPercent(100); }

    const engine::Rect& rect() const { return rect_; }
    // The width shown now, in design units.
    float shownWidth() const;
    engine::ClippingRectangleNode* clip() const { return clip_.get(); }

    // "%.1f%%" of the progress by file count ("12.5%").
    static std::string filePercentText(float percent);
    // "(%.1f%%)" of the progress by bytes, or "" when that reads "(0.0%)".
    static std::string bytePercentText(float percent);

    static constexpr float kFallbackWidth = 600;
    static constexpr float kFallbackHeight = 24;

private:
    engine::Rect rect_;
    std::shared_ptr<engine::ClippingRectangleNode> clip_;
};
