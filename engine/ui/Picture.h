#pragma once

#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/render/Texture.h"

namespace engine {
class Sprite;
class NineSliceSprite;
} // namespace engine

namespace engine::ui {

// One picture of a widget (a button state, an image view, a slider part),
// drawn stretched over a box of the widget's space: plainly, or as a
// nine-slice when cap insets are set.
class Picture {
public:
    Picture();
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // False (and the picture emptied) when the file is missing; the error is
    // logged by the texture cache.
    bool load(const std::string& fileName);
    void setTexture(TexturePtr texture);
    const TexturePtr& texture() const { return texture_; }
    bool empty() const { return !texture_; }
    // The picture's own size (0 x 0 without a texture).
    Size naturalSize() const;

    // An empty rectangle: plain stretching.
    void setCapInsets(const Rect& insets);
    const Rect& capInsets() const { return capInsets_; }
    bool isNineSlice() const { return capInsets_.size.width > 0 && capInsets_.size.height > 0; }

    // Draws over (0, 0)..`size` of the space `state` describes.
    void draw(Renderer& renderer, const VisitState& state, Size size) const;

private:
    TexturePtr texture_;
    Rect capInsets_;
    std::shared_ptr<Sprite> plain_;
    std::shared_ptr<NineSliceSprite> sliced_;
};

} // namespace engine::ui
