#include "engine/render/Texture.h"

#include <atomic>

namespace engine {

std::shared_ptr<Texture> Texture::create(Image image) {
    return std::make_shared<Texture>(std::move(image));
}

namespace {
std::atomic<uint64_t> nextId{1};
} // namespace

Texture::Texture(Image image) : image_(std::move(image)), id_(nextId++) {}

void Texture::analyse() const {
    if (analysedVersion_ == version_) return;
    int w = image_.width(), h = image_.height();
    spans_.assign(static_cast<size_t>(std::max(0, h)), Span{0, 0, 0, 0});
    bool opaque = w > 0 && h > 0;
    bool transparent = true;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = image_.row(y);
        int first = 0;
        while (first < w && (row[first] >> 24) == 0)
            ++first;
        int last = w;
        while (last > first && (row[last - 1] >> 24) == 0)
            --last;
        // The longest run of opaque pixels.
        int bestFirst = first, bestLast = first;
        for (int x = first; x < last;) {
            if ((row[x] >> 24) != 255) {
                ++x;
                continue;
            }
            int runStart = x;
            while (x < last && (row[x] >> 24) == 255)
                ++x;
            if (x - runStart > bestLast - bestFirst) {
                bestFirst = runStart;
                bestLast = x;
            }
        }
        spans_[static_cast<size_t>(y)] = {first, last, bestFirst, bestLast};
        if (opaque && (first != 0 || bestFirst != 0 || bestLast != w)) opaque = false;
        if (first != last) transparent = false;
    }
    opaque_ = opaque;
    transparent_ = transparent;
    analysedVersion_ = version_;
}

const std::vector<Texture::Span>& Texture::rowSpans() const {
    analyse();
    return spans_;
}

bool Texture::isOpaque() const {
    analyse();
    return opaque_;
}

bool Texture::isFullyTransparent() const {
    analyse();
    return transparent_;
}

} // namespace engine
