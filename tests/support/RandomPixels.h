// Pseudo-random pixels, the same for the same seed, for tests that draw one
// way against another.
#pragma once

#include <cstdint>

#include "engine/render/Image.h"

namespace testsupport {

inline uint32_t nextRandom(uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed;
}

// Any value in any channel, transparent and opaque pixels among them.
inline engine::Image randomPicture(int width, int height, uint32_t seed) {
    engine::Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.row(y)[x] = nextRandom(seed);
    return image;
}

} // namespace testsupport
