#pragma once

#include <memory>
#include <span>

struct SDL_Window;

namespace engine {

struct PixelBox;

// Shows parts of a GL window's back buffer without a buffer swap
// (GLX_MESA_copy_sub_buffer). A swap sends the whole window to the display
// (with Mesa's software driver, a copy of every pixel through the X server);
// this copies only the boxes and leaves both buffers as they are.
class SdlPartialPresent {
public:
    // Null where the window has no X11 GL driver that offers the extension
    // (Wayland, other drivers); the caller then swaps.
    static std::unique_ptr<SdlPartialPresent> create(SDL_Window* window);

    // The back buffer's content in `boxes` (window pixels, top-left origin)
    // goes to the window. Draws queued in SDL's renderer must be flushed first.
    void show(std::span<const PixelBox> boxes, int windowHeight) const;

    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width,
                                   int height);

private:
    SdlPartialPresent(void* display, unsigned long drawable, CopySubBuffer copy)
        : display_(display), drawable_(drawable), copy_(copy) {}

    void* display_;
    unsigned long drawable_;
    CopySubBuffer copy_;
};

} // namespace engine
