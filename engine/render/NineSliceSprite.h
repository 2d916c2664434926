#pragma once

#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/Texture.h"

namespace engine {

// A picture cut into nine parts by cap insets so that it stretches to any
// size: corners keep their size, edges stretch along one axis, the centre
// along both. The content size is the stretched size (the picture's own
// size until changed).
class NineSliceSprite : public Node {
public:
    // Null when the file is missing. `capInsets` is the centre part in texels
    // (origin top-left); an empty rectangle takes the middle third.
    static std::shared_ptr<NineSliceSprite> create(const std::string& fileName, const Rect& capInsets = {});
    static std::shared_ptr<NineSliceSprite> createWithTexture(TexturePtr texture, const Rect& capInsets = {});

    NineSliceSprite();

    void setTexture(TexturePtr texture);
    const TexturePtr& getTexture() const { return texture_; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return capInsets_; }
    void setPreferredSize(const Size& size) { setContentSize(size); }
    void setBlendFunc(BlendFunc blend) { blend_ = blend; }
    BlendFunc getBlendFunc() const { return blend_; }

    void draw(Renderer& renderer, const VisitState& state) override;

private:
    TexturePtr texture_;
    Rect capInsets_;
    BlendFunc blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
};

} // namespace engine
