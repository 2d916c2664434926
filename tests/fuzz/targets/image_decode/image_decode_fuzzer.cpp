// Pictures come with downloaded content: any bytes either decode into an
// image of the size they claim or give an error, never a crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    engine::AlphaSpans decodedSpans;
    auto image = engine::Image::decode(bytes, &error, &decodedSpans);
    if (!image) {
        if (error.empty()) std::abort();
        return 0;
    }
    // What the renderer reads of every picture: the spans the decoder found
    // as it went are those of the whole decoded picture.
    if (!decodedSpans.fits(image->width(), image->height())) std::abort();
    engine::Texture texture(*image);
    const auto& spans = texture.rowSpans();
    if (spans.size() != static_cast<size_t>(texture.getPixelsHigh())) std::abort();
    if (spans != decodedSpans.rows || texture.isOpaque() != decodedSpans.opaque ||
        texture.isFullyTransparent() != decodedSpans.transparent)
        std::abort();
    return 0;
}
