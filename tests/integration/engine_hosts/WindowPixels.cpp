/*
 * Reads a window's pixels back from the X server and sends a window a close request through it, so
 * that tests deal with the display itself and not with the host's own record. Both functions get
 * the X display and window from SDL, and return an empty image or false when SDL reports no X11
 * window.
 */
#include "WindowPixels.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>

engine::Image windowPixels(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL compares this version with its own, so it has to be set before the call.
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
            // Shifts a colour down by the position of its mask's lowest bit: with mask 0xff0000
            // the loop runs 16 times and leaves a value from 0 to 255.
            const auto channel = [&](unsigned long mask) {
                unsigned long v = pixel & mask;
                while (mask && !(mask & 1)) {
                    mask >>= 1;
                    v >>= 1;
                }
                return static_cast<uint32_t>(v & 0xff);
            };
            // Red goes into the lowest byte and alpha is set to opaque.
            image.row(y)[x] = channel(shot->red_mask) | channel(shot->green_mask) << 8 |
                              channel(shot->blue_mask) << 16 | 0xffu << 24;
        }
    XDestroyImage(shot);
    return image;
}

bool sendCloseRequest(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // A second connection makes the request arrive as it would from another program.
    Display* other = XOpenDisplay(XDisplayString(info.info.x11.display));
    if (!other) return false;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = info.info.x11.window;
    message.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(other, info.info.x11.window, False, NoEventMask, &message) != 0;
    // Waits until the server has handled the request before the connection closes.
    XSync(other, False);
    XCloseDisplay(other);
    return sent;
}
