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

Texture::Texture(Image image, AlphaSpans spans) : Texture(std::move(image)) {
    if (!spans.fits(image_.width(), image_.height())) return;
    spans_ = std::move(spans);
    analysedVersion_ = version_;
}

std::shared_ptr<Texture> Texture::create(Image image, AlphaSpans spans) {
    return std::make_shared<Texture>(std::move(image), std::move(spans));
}

void Texture::analyse() const {
    if (analysedVersion_ == version_) return;
    spans_.analyse(image_);
    analysedVersion_ = version_;
}

const std::vector<Texture::Span>& Texture::rowSpans() const {
    analyse();
    return spans_.rows;
}

bool Texture::isOpaque() const {
    analyse();
    return spans_.opaque;
}

bool Texture::isFullyTransparent() const {
    analyse();
    return spans_.transparent;
}

} // namespace engine
