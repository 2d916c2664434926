#pragma once

#include <memory>

#include "engine/core/Node.h"

namespace engine {

// Shows its children only inside a rectangle of its own space. Clip
// rectangles nest (a clip inside a clip shows the overlap).
class ClippingRectangleNode : public Node {
public:
    static std::shared_ptr<ClippingRectangleNode> create();
    static std::shared_ptr<ClippingRectangleNode> create(const Rect& clippingRegion);

    void setClippingRegion(const Rect& region) { region_ = region; }
    const Rect& getClippingRegion() const { return region_; }
    void setClippingEnabled(bool enabled) { enabled_ = enabled; }
    bool isClippingEnabled() const { return enabled_; }

    void visit(Renderer& renderer, const VisitState& parentState) override;

private:
    Rect region_;
    bool enabled_ = true;
};

} // namespace engine
