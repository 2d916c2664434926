/*
 * Holds a picture together with two things derived from it: its alpha spans, computed on demand
 * for the current version, and a source that can read the pixels again after they were dropped.
 * Version numbers tie them together, so a change of version makes the spans stale and stops
 * further drops.
 */
#include "engine/render/Texture.h"

#include <atomic>

#include "engine/core/Log.h"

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
    // Marks the spans as current so that the first drawing scans nothing. Without this,
    // analysedVersion_ stays 0, which differs from the initial version 1, and analyse() runs.
    analysedVersion_ = version_;
}

std::shared_ptr<Texture> Texture::create(Image image, AlphaSpans spans) {
    return std::make_shared<Texture>(std::move(image), std::move(spans));
}

const Image& Texture::image() const {
    if (dropped_) restorePixels();
    return image_;
}

Image& Texture::mutableImage() {
    // Restoring needs source_, so it comes before the source is cleared.
    if (dropped_) restorePixels();
    source_ = nullptr;
    return image_;
}

void Texture::setPixelSource(PixelSource source) {
    source_ = std::move(source);
    sourceVersion_ = version_;
}

bool Texture::dropPixels() const {
    // A source recorded for an older version would bring back other pixels, so such a picture
    // stays in memory.
    if (dropped_ || !source_ || sourceVersion_ != version_ || image_.empty()) return false;
    // Drawing asks for the spans without the pixels.
    analyse();
    droppedWidth_ = image_.width();
    droppedHeight_ = image_.height();
    image_ = Image();
    dropped_ = true;
    return true;
}

void Texture::restorePixels() const {
    dropped_ = false;
    std::optional<Image> again = source_ ? source_() : std::nullopt;
    if (again && again->width() == droppedWidth_ && again->height() == droppedHeight_) {
        image_ = std::move(*again);
        return;
    }
    // The source changed under a picture still shown: it keeps its size, and
    // the renderer's copy, where there is one, still has its pixels.
    logError("cannot read the pixels of " + (path_.empty() ? std::string("a picture") : path_) +
             " again; drawn see-through in memory");
    image_ = Image(droppedWidth_, droppedHeight_);
    // Forces a new scan, as the old spans describe the lost pixels. With the source gone too,
    // dropPixels() refuses from here on.
    analysedVersion_ = 0;
    source_ = nullptr;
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
