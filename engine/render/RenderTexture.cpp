#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {
uint8_t channel(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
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

void RenderTexture::clear(float r, float g, float b, float a) {
    // Premultiplied, like everything drawn into it.
    uint8_t alpha = channel(a);
    Color4B c(mul255(channel(r), alpha), mul255(channel(g), alpha), mul255(channel(b), alpha), alpha);
    const bool transparent = c == Color4B::TRANSPARENT;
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
