#pragma once

#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/Texture.h"

namespace engine {

// Shows a texture, or a rectangle of it. Its content size is the size of
// that rectangle; its anchor point is the centre.
class Sprite : public Node {
public:
    // An empty sprite (draws nothing until it gets a texture).
    static std::shared_ptr<Sprite> create();
    // Null (and an error logged) when the file is missing or unreadable.
    static std::shared_ptr<Sprite> create(const std::string& fileName);
    static std::shared_ptr<Sprite> create(const std::string& fileName, const Rect& textureRect);
    static std::shared_ptr<Sprite> createWithTexture(TexturePtr texture);
    static std::shared_ptr<Sprite> createWithTexture(TexturePtr texture, const Rect& textureRect);

    Sprite();

    // Replaces the texture and shows all of it; false for a missing file.
    bool setTexture(const std::string& fileName);
    void setTexture(TexturePtr texture);
    const TexturePtr& getTexture() const { return texture_; }
    // Texels, origin at the top-left of the texture; sets the content size.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return textureRect_; }

    // Defaults to straight alpha, or premultiplied for a texture that has it.
    void setBlendFunc(BlendFunc blend);
    BlendFunc getBlendFunc() const { return blend_; }

    void setFlippedX(bool flipped) { flippedX_ = flipped; }
    void setFlippedY(bool flipped) { flippedY_ = flipped; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }

    void draw(Renderer& renderer, const VisitState& state) override;

private:
    TexturePtr texture_;
    Rect textureRect_;
    BlendFunc blend_ = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool customBlend_ = false;
    bool flippedX_ = false;
    bool flippedY_ = false;
};

// The colour a node with `blend` passes to the renderer for its displayed
// colour and opacity (colour scaled by opacity too when the blend expects
// premultiplied pixels).
Color4B drawColor(const VisitState& state, BlendFunc blend);

} // namespace engine
