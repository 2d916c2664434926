/*
 * Shows progress by widening a clipping rectangle over a full-width bar instead of scaling the
 * bar. build must run first: until then clip_ is null, setPercent does nothing and the shown width
 * is 0.
 */
#include "src/scenes/LoadingGauge.h"

#include "engine/core/Node.h"
#include "engine/render/ClippingRectangleNode.h"
#include "engine/render/ColorLayer.h"

#include <algorithm>
#include <cstdio>

void LoadingGauge::build(engine::Node& parent, std::shared_ptr<engine::Node> scale,
                         engine::Vec2 fallbackCentre) {
    engine::Node* holder = &parent;
    int z = 0;
    if (scale) {
        auto size = scale->getContentSize();
        auto position = scale->getPosition();
        // Assumes the node is anchored at its centre: a 600 x 24 picture at (320, 200) gives a
        // rectangle starting at (20, 188).
        rect_ =
            engine::Rect(position.x - size.width / 2, position.y - size.height / 2, size.width, size.height);
        z = scale->getLocalZOrder();
        if (scale->getParent()) {
            holder = scale->getParent();
            scale->removeFromParent(false);
        }
    } else {
        // No layout (or no gauge in it): a plain bar, so progress still shows.
        rect_ = engine::Rect(fallbackCentre.x - kFallbackWidth / 2, fallbackCentre.y - kFallbackHeight / 2,
                             kFallbackWidth, kFallbackHeight);
        // This dim bar stays outside the clip, so the full length is visible from the start.
        auto frame =
            engine::ColorLayer::create(engine::Color4B{255, 255, 255, 80}, kFallbackWidth, kFallbackHeight);
        frame->setPosition(rect_.origin);
        parent.addChild(frame);
        auto bar =
            engine::ColorLayer::create(engine::Color4B{120, 200, 255, 255}, kFallbackWidth, kFallbackHeight);
        bar->setPosition(rect_.origin);
        scale = bar;
    }
    clip_ = engine::ClippingRectangleNode::create(engine::Rect(rect_.origin, {0, rect_.size.height}));
    holder->addChild(clip_, z);
    clip_->addChild(scale);
}

void LoadingGauge::setPercent(float percent) {
    if (!clip_) {
        return;
    }
    // For a 600 wide gauge, 25 percent shows 150 units, and 130 percent is cut to the full 600.
    float shown = std::clamp(percent, 0.0f, 100.0f) * rect_.size.width / 100;
    clip_->setClippingRegion(engine::Rect(rect_.origin, {shown, rect_.size.height}));
}

float LoadingGauge::shownWidth() const {
    return clip_ ? clip_->getClippingRegion().size.width : 0;
}

std::string LoadingGauge::filePercentText(float percent) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(percent));
    return text;
}

std::string LoadingGauge::bytePercentText(float percent) {
    char text[32];
    std::snprintf(text, sizeof text, "(%.1f%%)", static_cast<double>(percent));
    std::string shown = text;
    // The test is on the rounded text, so 0.04 is hidden as well, while 0.06 shows as "(0.1%)".
    return shown == "(0.0%)" ? std::string() : shown;
}
