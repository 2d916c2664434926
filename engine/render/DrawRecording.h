#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Geometry.h"
#include "engine/render/BlendFunc.h"
#include "engine/render/Renderer.h"

namespace engine {

class Texture;

// Whole pixels of a target, [x0, x1) x [y0, y1), y downward.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    int64_t area() const { return empty() ? 0 : static_cast<int64_t>(x1 - x0) * (y1 - y0); }
    PixelBox intersect(const PixelBox& o) const;
    // The smallest box holding both (an empty box adds nothing).
    PixelBox unite(const PixelBox& o) const;
    bool intersects(const PixelBox& o) const { return !intersect(o).empty(); }
    bool contains(const PixelBox& o) const {
        return o.empty() || (x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1);
    }
    bool operator==(const PixelBox&) const = default;
};

// One frame's drawing as a list of renderer calls. The pixels of a frame
// are a function of this list (and of the versions of the textures it
// names), so two recordings that compare equal give the same picture, and
// where they differ only the boxes of the differing calls can change. This
// is how the window host knows that a frame needs no drawing, or only a
// part of it: whatever a node changes (a move, an opacity, a text, a
// texture's pixels, a clip), the calls it makes change with it.
class DrawRecording final : public Renderer {
public:
    struct Command {
        enum class Kind : uint8_t { Clear, Texture, Rect, Ellipse, PushClip, PopClip };
        Kind kind = Kind::Clear;
        bool linear = false;
        BlendFunc blend;
        Color4B color;
        const Texture* texture = nullptr; // valid during the frame it was recorded in
        uint64_t textureId = 0;
        uint64_t textureVersion = 0;
        Rect source;
        Vec2 a, b; // texture: top-left, bottom-right; rect, clip: corners; ellipse: centre, radii
        // Pixels the call may change (within its clip); for a clip, its box.
        PixelBox bounds;
        // Pixels it surely sets whatever was below (an opaque cover), or empty.
        PixelBox covers;
        int clipDepth = 0;

        // Same call, same texture pixels, same place.
        bool sameDrawing(const Command& o) const;
    };

    // Forgets the last frame; the next calls record a frame of this size.
    void start(int width, int height);

    int targetWidth() const override { return width_; }
    int targetHeight() const override { return height_; }
    void clear(Color4B color) override;
    void drawTexture(const Texture& texture, const Rect& source, Vec2 topLeft, Vec2 bottomRight,
                     Color4B modulate, BlendFunc blend, bool linearFilter) override;
    void fillRect(Vec2 cornerA, Vec2 cornerB, Color4B color, BlendFunc blend) override;
    void fillEllipse(Vec2 center, float radiusX, float radiusY, Color4B color, BlendFunc blend) override;
    void pushClip(Vec2 cornerA, Vec2 cornerB) override;
    void popClip() override;

    const std::vector<Command>& commands() const { return commands_; }
    PixelBox whole() const { return {0, 0, width_, height_}; }

    // Draws the recorded frame into `target`. With `area`, only what falls
    // into it (the rest of the target is left as it is); calls hidden under
    // a later opaque cover are skipped either way.
    void replay(Renderer& target, const PixelBox* area = nullptr) const;

    // The boxes where this frame may differ from `previous` (empty: the
    // same picture). Both must have the same size.
    std::vector<PixelBox> damageSince(const DrawRecording& previous) const;

private:
    PixelBox clipBox() const { return clips_.empty() ? whole() : clips_.back(); }
    Command& add(Command::Kind kind, PixelBox shape);

    int width_ = 0;
    int height_ = 0;
    std::vector<Command> commands_;
    std::vector<PixelBox> clips_;
};

// Boxes merged where they overlap or lie close, at most `maxBoxes` of them
// (the rest folded into their common box).
std::vector<PixelBox> mergeBoxes(std::vector<PixelBox> boxes, size_t maxBoxes = 8);

} // namespace engine
