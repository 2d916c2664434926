#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/PixelOps.h"

namespace engine {

namespace {
uint8_t channel(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// Premultiplied, like everything drawn into a render texture.
Color4B premultiplied(float r, float g, float b, float a) {
    const uint8_t alpha = channel(a);
    return {mul255(channel(r), alpha), mul255(channel(g), alpha), mul255(channel(b), alpha), alpha};
}
} // namespace

std::shared_ptr<RenderTexture> RenderTexture::create(int width, int height) {
    if (width <= 0 || height <= 0 || width > static_cast<int>(Image::kMaxSide) ||
        height > static_cast<int>(Image::kMaxSide)) {
        logError("render texture size out of range: " + std::to_string(width) + "x" + std::to_string(height));
        return nullptr;
    }
    return std::make_shared<RenderTexture>(width, height);
}

RenderTexture::RenderTexture(int width, int height)
    : texture_(Texture::create(Image(std::max(1, width), std::max(1, height)))) {
    texture_->setPremultipliedAlpha(true);
    texture_->mutableImage().mapPagesNow();
    blankVersion_ = texture_->version(); // a new image is transparent
    sprite_ = Sprite::createWithTexture(texture_);
    Size size = texture_->getContentSize();
    setContentSize(size);
    setAnchorPoint({0.5f, 0.5f});
    sprite_->setPosition(size.width / 2, size.height / 2);
    addChild(sprite_);
}

void RenderTexture::begin() {
    if (drawing_) return;
    drawing_ = true;
    blankVersion_ = 0; // what is drawn changes the pixels before end() counts a change
    renderer_.emplace(texture_->mutableImage());
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    clear(r, g, b, a);
    begin();
}

void RenderTexture::beginWithClear(const PixelBox& region, float r, float g, float b, float a) {
    const int width = texture_->getPixelsWide();
    const int height = texture_->getPixelsHigh();
    const PixelBox box{std::clamp(region.x0, 0, width), std::clamp(region.y0, 0, height),
                       std::clamp(region.x1, 0, width), std::clamp(region.y1, 0, height)};
    // As in clear(): what the renderer holds back lands before, not over it.
    if (drawing_) renderer_->finish();
    if (!box.empty()) {
        const uint32_t color = packColor(premultiplied(r, g, b, a));
        Image& image = texture_->mutableImage();
        // Rows from the top in the image, from the bottom in the box.
        for (int y = height - box.y1; y < height - box.y0; ++y)
            pixel::setRow(image.row(y) + box.x0, box.x1 - box.x0, color);
        texture_->markModified();
    }
    begin();
    // An empty box clips everything away.
    renderer_->pushClip({static_cast<float>(box.x0), static_cast<float>(height - box.y1)},
                        {static_cast<float>(box.x1), static_cast<float>(height - box.y0)});
}

void RenderTexture::clear(float r, float g, float b, float a) {
    const Color4B c = premultiplied(r, g, b, a);
    const bool transparent = c == Color4B::TRANSPARENT;
    // What the renderer holds back (a fill waiting for what covers it) lands
    // before the clear, not over it.
    if (drawing_) renderer_->finish();
    // A picture cleared again before anything was drawn into it (a new
    // character slot's) is not filled twice.
    if (!transparent || texture_->version() != blankVersion_) texture_->mutableImage().fill(c);
    texture_->markModified();
    blankVersion_ = transparent && !drawing_ ? texture_->version() : 0;
}

void RenderTexture::render(Node& node) {
    if (!drawing_) {
        logWarning("RenderTexture::render outside begin / end; ignored");
        return;
    }
    VisitState root;
    root.toTarget = {1, -1, 0, static_cast<float>(texture_->getPixelsHigh())};
    node.visit(*renderer_, root);
}

void RenderTexture::end() {
    if (!drawing_) return;
    drawing_ = false;
    renderer_->finish();
    renderer_.reset();
    texture_->markModified();
}

} // namespace engine
