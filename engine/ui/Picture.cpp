/*
 * Holds one texture in two sprites at once, a plain one and a nine-slice one, and picks between
 * them on each draw by the cap insets. Texture and insets may be set in either order, because both
 * setters pass the insets on to the nine-slice sprite. Without a texture, or over a box with no
 * area, nothing is drawn.
 */
#include "engine/ui/Picture.h"

#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"

namespace engine::ui {

Picture::Picture() : plain_(Sprite::create()), sliced_(std::make_shared<NineSliceSprite>()) {}

Picture::~Picture() = default;

bool Picture::load(const std::string& fileName) {
    auto texture = fileName.empty() ? nullptr : TextureCache::instance().addImage(fileName);
    setTexture(texture);
    return texture != nullptr;
}

void Picture::setTexture(TexturePtr texture) {
    texture_ = std::move(texture);
    plain_->setTexture(texture_);
    sliced_->setTexture(texture_);
    sliced_->setCapInsets(capInsets_);
}

Size Picture::naturalSize() const {
    return texture_ ? texture_->getContentSize() : Size();
}

void Picture::setCapInsets(const Rect& insets) {
    capInsets_ = insets;
    sliced_->setCapInsets(insets);
}

void Picture::draw(Renderer& renderer, const VisitState& state, Size size) const {
    if (!texture_ || size.width <= 0 || size.height <= 0) return;
    if (isNineSlice()) {
        sliced_->setContentSize(size);
        sliced_->draw(renderer, state);
        return;
    }
    Size own = naturalSize();
    if (own.width <= 0 || own.height <= 0) return;
    // Works on a copy of the state: a 50 x 20 picture over a 100 x 20 box is scaled by 2 and 1.
    VisitState stretched = state;
    stretched.toTarget =
        state.toTarget.then(Transform{size.width / own.width, size.height / own.height, 0, 0});
    plain_->draw(renderer, stretched);
}

} // namespace engine::ui
