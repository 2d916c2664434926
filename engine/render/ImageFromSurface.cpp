#include "engine/render/ImageFromSurface.h"

#include <SDL.h>

#include <cstddef>
#include <cstring>

namespace engine {

Image imageFromSurface(SDL_Surface* surface) {
    if (!surface) return {};
    // Converted straight into the picture's buffer, without a converted
    // surface in between. Palette and colour-key surfaces take SDL's own
    // conversion, which turns the key into transparency.
    if (!SDL_ISPIXELFORMAT_INDEXED(surface->format->format) && !SDL_HasColorKey(surface) && surface->w > 0 &&
        surface->h > 0) {
        Image image(surface->w, surface->h);
        SDL_LockSurface(surface);
        const int converted =
            SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                              surface->pitch, SDL_PIXELFORMAT_RGBA32, image.data(), surface->w * 4);
        SDL_UnlockSurface(surface);
        SDL_FreeSurface(surface);
        if (converted != 0) return {};
        return image;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!rgba) return {};
    Image image(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(image.row(y),
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

} // namespace engine
