/*
 * Takes a layout file, or JSON text handed over directly, through two stages: LayoutParser checks
 * the text into a description, then a fresh LayoutBuilder makes nodes from it. Failures to find,
 * read or parse come back in the error of the result, and building starts only once a description
 * exists. The functions hold no state of their own between calls, so one parsed description can be
 * built again and again.
 */
#include "engine/layout/LayoutLoader.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/layout/LayoutBuilder.h"
#include "engine/layout/LayoutParser.h"

namespace engine {

LoadedLayout LayoutLoader::load(const std::string& fileName) {
    return load(fileName, Options{});
}

LoadedLayout LayoutLoader::load(const std::string& fileName, const Options& options) {
    auto parsed = parse(fileName);
    if (!parsed.layout) {
        LoadedLayout out;
        out.error = parsed.error;
        return out;
    }
    return build(*parsed.layout, fileName, options);
}

LayoutParser::Result LayoutLoader::parse(const std::string& fileName) {
    LayoutParser::Result out;
    out.error.file = fileName;
    auto& files = FileUtils::instance();
    std::string path = files.fullPathForFilename(fileName);
    if (path.empty()) {
        out.error.message = "layout file not found (looked in every search path)";
        return out;
    }
    auto text = files.readString(path);
    if (!text) {
        out.error.message = "layout file cannot be read";
        return out;
    }
    // kMaxFileSize is 16 << 20 = 16777216 bytes, and a file of exactly that size still passes.
    if (text->size() > kMaxFileSize) {
        out.error.message = "layout file too large (" + std::to_string(text->size()) + " bytes)";
        return out;
    }
    return LayoutParser::parse(*text, fileName);
}

LoadedLayout LayoutLoader::build(const LayoutDescription& layout, const std::string& fileName,
                                 const Options& options) {
    // An empty maker stands for no placeholders. The builder is local, so its name table and list
    // of missing pictures start empty for each build.
    LayoutBuilder builder(fileName, options.placeholders ? LayoutBuilder::PlaceholderMaker(placeholderTexture)
                                                         : LayoutBuilder::PlaceholderMaker());
    return builder.build(layout);
}

LoadedLayout LayoutLoader::loadFromString(std::string_view json, const std::string& fileName) {
    return loadFromString(json, fileName, Options{});
}

LoadedLayout LayoutLoader::loadFromString(std::string_view json, const std::string& fileName,
                                          const Options& options) {
    auto parsed = LayoutParser::parse(json, fileName);
    if (!parsed.layout) {
        LoadedLayout out;
        out.error = parsed.error;
        return out;
    }
    return build(*parsed.layout, fileName, options);
}

std::shared_ptr<Node> LayoutLoader::createNode(const std::string& fileName) {
    auto layout = load(fileName);
    if (!layout) logError(layout.error.toString());
    return layout.root;
}

TexturePtr LayoutLoader::placeholderTexture(Size size) {
    // Rounds to whole pixels. Zero, negative and NaN sizes fail v > 0 and become 64; 0.3 rounds to
    // 0 and is lifted to 1.
    auto side = [](float v) { return std::clamp(v > 0 ? static_cast<int>(std::lround(v)) : 64, 1, 1024); };
    int w = side(size.width), h = side(size.height);
    Image image(w, h, Color4B{255, 0, 255, 255});
    constexpr int kCell = 16;
    // Cells alternate by the parity of column plus row: pixel (20, 5) lies in cell (1, 0), sum 1,
    // so it is dark. A dark edge two pixels wide frames the picture.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (((x / kCell) + (y / kCell)) % 2 == 1 || x < 2 || y < 2 || x >= w - 2 || y >= h - 2)
                image.setPixel(x, y, Color4B{40, 0, 40, 255});
    return Texture::create(std::move(image));
}

} // namespace engine
