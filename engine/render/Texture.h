#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/render/Image.h"
#include "engine/render/ImageSpans.h"

namespace engine {

// Pixels that sprites show. The pixels live in memory (both renderers read
// them; the window renderer uploads a copy to the GPU when the version
// changes). One texture may be shared by many sprites.
class Texture {
public:
    static std::shared_ptr<Texture> create(Image image);
    explicit Texture(Image image);
    // With the spans of exactly these pixels, computed where the picture was
    // decoded; spans that do not fit its size are computed again.
    static std::shared_ptr<Texture> create(Image image, AlphaSpans spans);
    Texture(Image image, AlphaSpans spans);

    int getPixelsWide() const { return dropped_ ? droppedWidth_ : image_.width(); }
    int getPixelsHigh() const { return dropped_ ? droppedHeight_ : image_.height(); }
    Size getContentSize() const {
        return {static_cast<float>(getPixelsWide()), static_cast<float>(getPixelsHigh())};
    }
    // No pixel at all (zero wide or high); asks nothing of pixels given up.
    bool empty() const { return getPixelsWide() <= 0 || getPixelsHigh() <= 0; }
    // Pixels given up (dropPixels) are read again from their source first.
    const Image& image() const;
    // Call markModified() after changing the pixels. The pixels have no
    // source to be read again from any more (they may differ from it).
    Image& mutableImage();
    void markModified() { ++version_; }
    uint64_t version() const { return version_; }
    // Unique for the life of the program (addresses may be reused).
    uint64_t id() const { return id_; }

    // Full path of the file it was loaded from (the texture cache key), or empty.
    const std::string& getPath() const { return path_; }
    void setPath(std::string path) { path_ = std::move(path); }

    // Linear filtering when scaled (the default); alias: nearest texel.
    void setAntiAliasTexParameters() { linear_ = true; }
    void setAliasTexParameters() { linear_ = false; }
    bool isAntiAlias() const { return linear_; }

    // True when the colour of every pixel is already multiplied by its alpha
    // (render textures).
    bool hasPremultipliedAlpha() const { return premultiplied_; }
    void setPremultipliedAlpha(bool premultiplied) { premultiplied_ = premultiplied; }

    // Per row, the columns [first, last) holding any pixel with alpha above 0
    // (drawing skips the rest), and within them the columns [opaqueFirst,
    // opaqueLast) that are all fully opaque (drawing copies them). Recomputed
    // after a change.
    using Span = AlphaSpan;
    const std::vector<Span>& rowSpans() const;
    bool isOpaque() const;
    // Every pixel has alpha 0 (an empty image counts as such).
    bool isFullyTransparent() const;
    // The spans are of the pixels as they are (the next drawing scans nothing).
    bool hasCurrentSpans() const { return analysedVersion_ == version_; }

    // A renderer may keep its own copy here (a GPU texture), with the
    // version it was made from.
    struct BackendCopy {
        const void* owner = nullptr;
        std::shared_ptr<void> handle;
        uint64_t version = 0;
    };
    BackendCopy& backendCopy() const { return backend_; }

    // Where the pixels as they are now can be read again (a file picture's
    // decode); null or nothing (the file changed) when they cannot.
    using PixelSource = std::function<std::optional<Image>()>;
    void setPixelSource(PixelSource source);
    // A renderer that keeps a copy of its own (a GPU texture) lets the
    // pixels in memory go when they have a source; the spans stay, and
    // image() reads the pixels again on the thread that draws. True when
    // given up.
    bool dropPixels() const;
    bool hasPixelsInMemory() const { return !dropped_; }

private:
    void analyse() const;
    void restorePixels() const;

    mutable Image image_;
    mutable PixelSource source_;
    uint64_t sourceVersion_ = 0;
    mutable bool dropped_ = false;
    mutable int droppedWidth_ = 0;
    mutable int droppedHeight_ = 0;
    std::string path_;
    uint64_t id_;
    uint64_t version_ = 1;
    bool linear_ = true;
    bool premultiplied_ = false;
    mutable uint64_t analysedVersion_ = 0;
    mutable AlphaSpans spans_;
    mutable BackendCopy backend_;
};

using TexturePtr = std::shared_ptr<Texture>;

} // namespace engine
