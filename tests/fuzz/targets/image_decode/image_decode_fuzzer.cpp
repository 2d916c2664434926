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
    auto image = engine::Image::decode(bytes, &error);
    if (!image) {
        if (error.empty()) std::abort();
        return 0;
    }
    // What the renderer reads of every picture.
    engine::Texture texture(std::move(*image));
    const auto& spans = texture.rowSpans();
    if (spans.size() != static_cast<size_t>(texture.getPixelsHigh())) std::abort();
    return 0;
}
