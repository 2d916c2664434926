#include "WindowPixels.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

engine::Image windowPixels(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return {};
    Display* display = info.info.x11.display;
    XSync(display, False); // what the GL driver sent has arrived
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return {};
    XImage* shot = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!shot) return {};
    engine::Image image(attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            const auto channel = [&](unsigned long mask) {
                unsigned long v = pixel & mask;
                while (mask && !(mask & 1)) {
                    mask >>= 1;
                    v >>= 1;
                }
                return static_cast<uint32_t>(v & 0xff);
            };
            image.row(y)[x] = channel(shot->red_mask) | channel(shot->green_mask) << 8 |
                              channel(shot->blue_mask) << 16 | 0xffu << 24;
        }
    XDestroyImage(shot);
    return image;
}
