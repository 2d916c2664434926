/*
 * Puts a texture, or a rectangle of it, on the renderer as one quad. Setting a texture picks the
 * blend and resets the rectangle, and the rectangle sets the node's content size, which draw()
 * turns into target corners. A smaller rectangle therefore has to be set after the texture, as the
 * factories here do.
 */
#include "engine/render/Sprite.h"

#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"

namespace engine {

Color4B drawColor(const VisitState& state, BlendFunc blend) {
    Color4B c(state.color, state.opacity);
    if (blend.src == BlendFactor::One) {
        c.r = mul255(c.r, c.a);
        c.g = mul255(c.g, c.a);
        c.b = mul255(c.b, c.a);
    }
    return c;
}

std::shared_ptr<Sprite> Sprite::create() {
    return std::make_shared<Sprite>();
}

std::shared_ptr<Sprite> Sprite::create(const std::string& fileName) {
    auto texture = TextureCache::instance().addImage(fileName);
    if (!texture) return nullptr;
    return createWithTexture(std::move(texture));
}

std::shared_ptr<Sprite> Sprite::create(const std::string& fileName, const Rect& textureRect) {
    auto sprite = create(fileName);
    if (sprite) sprite->setTextureRect(textureRect);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createWithTexture(TexturePtr texture) {
    auto sprite = std::make_shared<Sprite>();
    sprite->setTexture(std::move(texture));
    return sprite;
}

std::shared_ptr<Sprite> Sprite::createWithTexture(TexturePtr texture, const Rect& textureRect) {
    auto sprite = createWithTexture(std::move(texture));
    sprite->setTextureRect(textureRect);
    return sprite;
}

Sprite::Sprite() {
    setAnchorPoint({0.5f, 0.5f});
}

bool Sprite::setTexture(const std::string& fileName) {
    auto texture = TextureCache::instance().addImage(fileName);
    if (!texture) return false;
    setTexture(std::move(texture));
    return true;
}

// A null texture empties the rectangle and the content size too. The blend follows the new
// texture's alpha unless setBlendFunc() was called before; that choice outlives texture changes.
void Sprite::setTexture(TexturePtr texture) {
    texture_ = std::move(texture);
    if (!customBlend_)
        blend_ = texture_ && texture_->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                               : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setTextureRect(texture_ ? Rect({0, 0}, texture_->getContentSize()) : Rect());
}

void Sprite::setTextureRect(const Rect& rect) {
    textureRect_ = rect;
    setContentSize(rect.size);
}

void Sprite::setBlendFunc(BlendFunc blend) {
    blend_ = blend;
    customBlend_ = true;
}

void Sprite::draw(Renderer& renderer, const VisitState& state) {
    if (!texture_ || state.opacity == 0) return;
    const Size& size = getContentSize();
    // Node space has y pointing up, so the picture's top edge is at size.height. A flip swaps the
    // edges and leaves the source rectangle alone: a 100 x 40 sprite flipped in x passes (100, 40)
    // as its top left and (0, 0) as its bottom right.
    float left = flippedX_ ? size.width : 0, right = flippedX_ ? 0 : size.width;
    float top = flippedY_ ? 0 : size.height, bottom = flippedY_ ? size.height : 0;
    renderer.drawTexture(*texture_, textureRect_, state.toTarget.apply({left, top}),
                         state.toTarget.apply({right, bottom}), drawColor(state, blend_), blend_,
                         texture_->isAntiAlias());
}

} // namespace engine
