#pragma once

#include <memory>
#include <optional>

#include "engine/core/Node.h"
#include "engine/render/Image.h"
#include "engine/render/SoftwareRenderer.h"
#include "engine/render/Sprite.h"

namespace engine {

// A picture drawn once from other nodes and then shown like a sprite:
//   rt->beginWithClear(0, 0, 0, 0); rt->render(*body); rt->render(*face); rt->end();
// Nodes are drawn with their own position, anchor and scale, taking the
// render texture's bottom-left corner as the origin; they need no parent.
// The pixels hold premultiplied colour, and the sprite blends accordingly
// unless given another blend function. Anchor point: the centre.
class RenderTexture : public Node {
public:
    // Whole pixels [x0, x1) x [y0, y1), from the bottom-left corner as
    // render() places nodes.
    struct PixelBox {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x0 >= x1 || y0 >= y1; }
        bool operator==(const PixelBox&) const = default;
    };

    // Size in pixels (= design units); null for an empty size or one above
    // Image::kMaxSide.
    static std::shared_ptr<RenderTexture> create(int width, int height);
    RenderTexture(int width, int height);

    void begin();
    // begin() after clearing to the colour (channels 0..1).
    void beginWithClear(float r, float g, float b, float a);
    // begin() that redraws only `region` (cut to the texture): it is cleared
    // to the colour, and what render() draws until end() stays inside it;
    // the other pixels keep what was drawn before.
    void beginWithClear(const PixelBox& region, float r, float g, float b, float a);
    // Clears now (inside or outside begin / end).
    void clear(float r, float g, float b, float a);
    // Draws `node` and its subtree; only between begin() and end().
    void render(Node& node);
    void end();
    bool isDrawing() const { return drawing_; }

    const std::shared_ptr<Sprite>& getSprite() const { return sprite_; }
    const TexturePtr& getTexture() const { return texture_; }

private:
    TexturePtr texture_;
    std::shared_ptr<Sprite> sprite_;
    std::optional<SoftwareRenderer> renderer_;
    bool drawing_ = false;
    // The texture's version while every pixel is known to be transparent (0: not known).
    uint64_t blankVersion_ = 0;
};

} // namespace engine
