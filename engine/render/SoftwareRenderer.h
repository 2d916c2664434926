#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/Renderer.h"

namespace engine {

// Draws into an Image in memory: the headless host's frame and the content
// of render textures. Pixel centres decide coverage (a pixel is drawn when
// its centre lies inside the shape); pictures drawn at their own size on
// whole pixels are copied texel for texel.
class SoftwareRenderer final : public Renderer {
public:
    // `target` must outlive the renderer.
    explicit SoftwareRenderer(Image& target);

    int targetWidth() const override { return target_->width(); }
    int targetHeight() const override { return target_->height(); }
    void clear(Color4B color) override;
    void drawTexture(const Texture& texture, const Rect& source, Vec2 topLeft, Vec2 bottomRight,
                     Color4B modulate, BlendFunc blend, bool linearFilter) override;
    void fillRect(Vec2 cornerA, Vec2 cornerB, Color4B color, BlendFunc blend) override;
    void fillEllipse(Vec2 center, float radiusX, float radiusY, Color4B color, BlendFunc blend) override;
    void pushClip(Vec2 cornerA, Vec2 cornerB) override;
    void popClip() override;
    void finish() override { flushClear(); }
    // Opaque fills wait like the clear, to be dropped under what covers them
    // or drawn with what is drawn over them: the pixels are final only after
    // finish() (as a replayed frame ends). Off: a fill is drawn at once
    // unless it covers a waiting clear.
    void deferOpaqueFills(bool on) { deferFills_ = on; }

    Image& target() { return *target_; }

private:
    struct Box {
        int x0, y0, x1, y1; // [x0, x1) x [y0, y1)
        bool empty() const { return x0 >= x1 || y0 >= y1; }
        bool contains(const Box& o) const { return x0 <= o.x0 && y0 <= o.y0 && x1 >= o.x1 && y1 >= o.y1; }
    };
    Box clipBox() const { return clips_.empty() ? Box{0, 0, targetWidth(), targetHeight()} : clips_.back(); }
    // Pixels whose centres the rectangle covers, within the clip (or only
    // within the target).
    Box coveredPixels(Vec2 a, Vec2 b, bool clipped = true) const;
    // Where the texels of one draw come from: the usable texel box and the
    // texel coordinate of each pixel centre (u0 + x * du, v0 + y * dv).
    struct Sampling {
        int sL, sR, sT, sB;
        float u0, du, v0, dv;
        bool linear;
    };
    void resampleRows(const Image& image, const Sampling& sampling, Box box,
                      const std::function<void(int y, const uint32_t* row)>& sink);
    struct ResampleKey {
        uint64_t texture;
        uint64_t version;
        Rect source;
        Vec2 topLeft;
        Vec2 bottomRight;
        bool linear;
        int targetWidth;
        int targetHeight;
        bool operator==(const ResampleKey&) const = default;
    };
    const Texture* resampled(const Texture& texture, const Rect& source, Vec2 topLeft, Vec2 bottomRight,
                             const Sampling& sampling, Box whole);
    void blendRow(uint32_t* dst, const uint32_t* src, int count, BlendFunc blend);
    void fillRow(uint32_t* dst, int count, uint32_t color, BlendFunc blend, uint32_t coverage);

    // The clear (and an opaque fill) waits for the next drawing: a picture
    // that covers it opaquely makes it unnecessary.
    void flushClear();
    // Drops the waiting fill when `box` covers it (what is drawn there
    // replaces every pixel), else draws it.
    void replacePixels(Box box);
    // Before a drawing that blends in `box`: a waiting fill around the box
    // is drawn, and its colour returned when it covers the box, for each of
    // the box's rows to be filled just before it is drawn over (one pass
    // over those pixels instead of two); else the fill is drawn whole.
    std::optional<uint32_t> fillAround(Box box);

    Image* target_;
    struct PendingFill {
        Box box;
        uint32_t color;
    };
    std::optional<PendingFill> pending_;
    bool deferFills_ = false;
    std::vector<Box> clips_;
    std::vector<uint32_t> line_;
    std::vector<uint32_t> modulated_;

    // Pictures drawn scaled that are kept resampled: from a button's size
    // up (the message window, panels, labels stay where they are while
    // something else changes the frame around them).
    static constexpr int kMinHalvingRun = 8;
    static constexpr int64_t kResampleCacheMinPixels = 32 * 32;
    static constexpr size_t kResampleCacheEntries = 32;
    static constexpr int64_t kResampleCacheFrames = 4;
    struct Resampled {
        ResampleKey key;
        std::shared_ptr<Texture> pixels;
        uint64_t lastUse;
        int64_t size; // pixels
    };
    std::vector<Resampled> resampleCache_;
    int64_t resampledPixels_ = 0;
    std::vector<ResampleKey> recentMisses_;
    uint64_t useClock_ = 0;
};

} // namespace engine
