#pragma once

#include "engine/render/Image.h"

struct SDL_Surface;

namespace engine {

// Copies an SDL surface of any pixel format into an RGBA image and frees the
// surface. A null surface, or one that cannot be converted, gives an empty
// image.
Image imageFromSurface(SDL_Surface* surface);

} // namespace engine
