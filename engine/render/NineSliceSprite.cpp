/*
 * Draws a picture as up to nine rectangles whose cuts come from a centre rectangle in texels. The
 * factories set the texture first and the insets second, since the insets are checked against the
 * picture's size. Drawing then turns the stored insets into four cut positions per axis, once in
 * texels and once in node space, and sends each non-empty cell to the renderer.
 */
#include "engine/render/NineSliceSprite.h"

#include <algorithm>

#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"

namespace engine {

std::shared_ptr<NineSliceSprite> NineSliceSprite::create(const std::string& fileName, const Rect& capInsets) {
    auto texture = TextureCache::instance().addImage(fileName);
    if (!texture) return nullptr;
    return createWithTexture(std::move(texture), capInsets);
}

std::shared_ptr<NineSliceSprite> NineSliceSprite::createWithTexture(TexturePtr texture,
                                                                    const Rect& capInsets) {
    auto sprite = std::make_shared<NineSliceSprite>();
    sprite->setTexture(std::move(texture));
    sprite->setCapInsets(capInsets);
    return sprite;
}

NineSliceSprite::NineSliceSprite() {
    setAnchorPoint({0.5f, 0.5f});
}

// Replaces any content size set before, so a stretched size has to be set after the texture. The
// insets go through setCapInsets again to be fitted to the new picture.
void NineSliceSprite::setTexture(TexturePtr texture) {
    texture_ = std::move(texture);
    if (texture_) setContentSize(texture_->getContentSize());
    setCapInsets(capInsets_);
}

void NineSliceSprite::setCapInsets(const Rect& capInsets) {
    capInsets_ = capInsets;
    if (!texture_) return;
    Size t = texture_->getContentSize();
    // Reached only with a texture: without one the raw rectangle is kept until setTexture calls
    // back here.
    if (capInsets_.size.width <= 0 || capInsets_.size.height <= 0)
        capInsets_ = Rect(t.width / 3, t.height / 3, t.width / 3, t.height / 3);
    // Keep the centre inside the picture.
    float x0 = std::clamp(capInsets_.minX(), 0.0f, t.width), x1 = std::clamp(capInsets_.maxX(), x0, t.width);
    // The far edge is clamped from the near one up, so no strip gets a negative size: minY 20 and
    // height 30 in a picture 40 high give 20 to 40, and a bottom row of 0 texels.
    float y0 = std::clamp(capInsets_.minY(), 0.0f, t.height),
          y1 = std::clamp(capInsets_.maxY(), y0, t.height);
    capInsets_ = Rect(x0, y0, x1 - x0, y1 - y0);
}

void NineSliceSprite::draw(Renderer& renderer, const VisitState& state) {
    if (!texture_ || state.opacity == 0) return;
    Size t = texture_->getContentSize();
    Size size = getContentSize();
    // Texel columns and rows of the cuts (y from the top of the picture).
    float tx[4] = {0, capInsets_.minX(), capInsets_.maxX(), t.width};
    float ty[4] = {0, capInsets_.minY(), capInsets_.maxY(), t.height};
    float left = tx[1], right = t.width - tx[2], top = ty[1], bottom = t.height - ty[2];
    // Corners shrink together when the node is smaller than they are.
    float kx = left + right > size.width && left + right > 0 ? size.width / (left + right) : 1;
    // With top 10, bottom 30 and a height of 20, ky is 0.5: the rows become 5 and 15 high and the
    // middle one vanishes.
    float ky = top + bottom > size.height && top + bottom > 0 ? size.height / (top + bottom) : 1;
    float dx[4] = {0, left * kx, size.width - right * kx, size.width};
    // Node space has y upward: the top row of texels is at the content's top.
    float dy[4] = {size.height, size.height - top * ky, bottom * ky, 0};
    Color4B color = drawColor(state, blend_);
    bool linear = texture_->isAntiAlias();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect source(tx[col], ty[row], tx[col + 1] - tx[col], ty[row + 1] - ty[row]);
            if (source.size.width <= 0 || source.size.height <= 0) continue;
            // dx grows and dy falls along the cuts, so each axis has its own direction of test for
            // a collapsed cell.
            if (dx[col + 1] <= dx[col] || dy[row] <= dy[row + 1]) continue;
            renderer.drawTexture(*texture_, source, state.toTarget.apply({dx[col], dy[row]}),
                                 state.toTarget.apply({dx[col + 1], dy[row + 1]}), color, blend_, linear);
        }
    }
}

} // namespace engine
