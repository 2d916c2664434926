#include "engine/render/ImageFromSurface.h"

#include <SDL.h>

#include <cstddef>
#include <cstring>

namespace engine {

Image imageFromSurface(SDL_Surface* surface) {
    if (!surface) return {};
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
