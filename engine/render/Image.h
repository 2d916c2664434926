#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Color.h"
#include "engine/render/ImageSpans.h"

namespace engine {

namespace detail {
// Pixel buffers of pictures. A large one gets mapped pages of its own, so
// that freeing a picture gives its memory back to the system (on a thread
// of its own, within moments); on the heap it would stay with the process,
// held by the arena of whichever thread decoded it and fragmented by what was
// allocated after it.
void* allocatePixels(size_t bytes);
void freePixels(void* pixels, size_t bytes) noexcept;
// A buffer of this size comes from allocatePixels() all zero.
bool zeroedOnAllocation(size_t bytes);
// Returns once every buffer freed so far is given back (tests).
void waitForFreedPixels();

template <class T> struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U> PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(allocatePixels(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { freePixels(p, n * sizeof(T)); }
    // Pixels made without a value are left as allocated: the picture fills
    // them (or finds them zero) itself.
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const PixelAllocator&, const PixelAllocator&) { return true; }
};
} // namespace detail

// A picture in memory: rows from the top, pixels as R, G, B, A bytes
// (a uint32_t holds R in its lowest byte), straight alpha unless the owner
// says otherwise.
class Image {
public:
    // Pictures wider or taller than this are refused.
    static constexpr uint32_t kMaxSide = 8192;
    // Pixel buffers of at least this many bytes are mapped pages of their own.
    static constexpr size_t kMappedPixelBytes = 256u << 10;

    Image() = default;
    Image(int width, int height, Color4B fill = Color4B::TRANSPARENT);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    uint32_t* data() { return pixels_.data(); }
    const uint32_t* data() const { return pixels_.data(); }
    uint32_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_); }
    const uint32_t* row(int y) const {
        return pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
    }
    // Out-of-range reads give transparent black; writes are ignored.
    Color4B pixel(int x, int y) const;
    void setPixel(int x, int y, Color4B color);
    void fill(Color4B color);
    // A new picture's pages are mapped at their first write, one fault each
    // (3 MB: 2-3 ms on a loaded machine); asked for in one call they cost a
    // third of that. For a picture about to be written whole; pixels on the
    // heap (small pictures, sanitizer builds) are left as they are.
    void mapPagesNow();

    // PNG or JPEG (other formats are refused). On failure `error` (when
    // given) says why. `spans` (when given) get the alpha spans of the rows,
    // computed as the decoder writes them.
    static std::optional<Image> decode(const std::vector<uint8_t>& bytes, std::string* error = nullptr,
                                       AlphaSpans* spans = nullptr);
    // Sets the decoders up; called once on the main thread before decode()
    // runs on other threads (their set-up is not safe to race).
    static void readyDecoders();
    // A thread of our own that decoded pictures frees the decoders'
    // per-thread state (their error message) before it ends.
    static void releaseThreadState();
    // Reads through the file search paths.
    static std::optional<Image> load(const std::string& name, std::string* error = nullptr,
                                     AlphaSpans* spans = nullptr);
    std::vector<uint8_t> encodePng() const;
    // Written atomically; false (and an error logged) when it fails.
    bool writePng(const std::string& path) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint32_t, detail::PixelAllocator<uint32_t>> pixels_;
};

constexpr uint32_t packColor(Color4B c) {
    return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 |
           static_cast<uint32_t>(c.a) << 24;
}
constexpr Color4B unpackColor(uint32_t p) {
    return {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
            static_cast<uint8_t>(p >> 24)};
}

} // namespace engine
