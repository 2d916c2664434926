/*
 * Shares one texture per image file and decides how long unused ones stay in memory. A request is
 * resolved to a full path, checked against the file's size and modification time, then served from
 * the cache, from a background decode, or by decoding on the spot. Background workers only return
 * a decoded picture; the maps and the use clock change in the calls that start or collect the
 * work. Each picture inserted from a file triggers a trim that drops the least recently used
 * unused ones.
 */
#include "engine/render/TextureCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {
std::atomic<uint64_t> rereads{0};

// Size and modification time (ns) of a file; false when it cannot be read.
bool fileStamp(const std::string& path, int64_t& size, int64_t& modified) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    size = static_cast<int64_t>(st.st_size);
    modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// A count of 1 means that the cache holds the last reference, so erasing the entry frees the
// texture.
bool unused(const TexturePtr& texture) {
    return texture.use_count() == 1;
}
} // namespace

// Four bytes per pixel, so 512 x 256 counts as 524288. Pixels given up by dropPixels() still
// count, since the texture goes on reporting its size.
size_t TextureCache::bytesOf(const Texture& texture) {
    return static_cast<size_t>(texture.getPixelsWide()) * static_cast<size_t>(texture.getPixelsHigh()) * 4;
}

uint64_t TextureCache::rereadCount() {
    return rereads.load();
}

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

// A name that resolves to no file is its own key, which lets pictures added from memory be found
// by plain name.
std::string TextureCache::keyFor(const std::string& name) const {
    std::string full = FileUtils::instance().fullPathForFilename(name);
    return full.empty() ? name : full;
}

TexturePtr TextureCache::addImage(const std::string& name) {
    if (name.empty()) return nullptr;
    std::string full = FileUtils::instance().fullPathForFilename(name);
    if (full.empty()) {
        logErrorOnce("image not found: " + name);
        return nullptr;
    }
    // The stamp is taken before decoding: if the file is rewritten meanwhile, the stored stamp is
    // the older one and the next request sees a mismatch and decodes again.
    int64_t size = 0, modified = 0;
    const bool stamped = fileStamp(full, size, modified);
    if (auto it = textures_.find(full); it != textures_.end()) {
        Entry& entry = it->second;
        // A picture made in memory under this key, or the file as decoded.
        if (!entry.fromFile || !stamped || (entry.fileSize == size && entry.modified == modified)) {
            entry.lastUse = ++clock_;
            return entry.texture;
        }
        // The file changed: nodes showing the old picture keep it.
    }
    if (auto texture = takeDecoded(full, size, modified)) return texture;
    std::string error;
    AlphaSpans spans;
    auto image = Image::load(full, &error, &spans);
    ++decodes_;
    if (!image) {
        logError("cannot read image " + full + ": " + error);
        return nullptr;
    }
    return insertDecoded(full, {std::move(*image), std::move(spans)}, size, modified);
}

TexturePtr TextureCache::insertDecoded(const std::string& full, Decoded decoded, int64_t size,
                                       int64_t modified) {
    auto texture = Texture::create(std::move(decoded.image), std::move(decoded.spans));
    texture->setPath(full);
    // Only the file as it was decoded gives these pixels again.
    texture->setPixelSource([full, size, modified]() -> std::optional<Image> {
        int64_t sizeNow = 0, modifiedNow = 0;
        if (!fileStamp(full, sizeNow, modifiedNow) || sizeNow != size || modifiedNow != modified)
            return std::nullopt;
        ++rereads;
        return Image::load(full);
    });
    Entry& entry = textures_[full];
    entry.texture = texture;
    entry.fileSize = size;
    entry.modified = modified;
    entry.fromFile = true;
    entry.lastUse = ++clock_;
    // The caller may let it go at once: it counts, but stays.
    trim(&entry);
    return texture;
}

TexturePtr TextureCache::takeDecoded(const std::string& full, int64_t size, int64_t modified) {
    auto it = decoding_.find(full);
    if (it == decoding_.end()) return nullptr;
    // Moved out before the erase, so the map entry goes without blocking. The get() below then
    // waits for a decode still running instead of starting a second one. A null result sends
    // addImage() on to decode the file itself, which also logs the error.
    Decoding decoding = std::move(it->second);
    decoding_.erase(it);
    std::optional<Decoded> decoded = decoding.image.get();
    if (!decoded || decoding.fileSize != size || decoding.modified != modified) return nullptr;
    return insertDecoded(full, std::move(*decoded), size, modified);
}

// True means the picture is cached or a decode is under way, not that it will succeed; false means
// that the file was not found or could not be examined.
bool TextureCache::preloadInBackground(const std::string& name) {
    if (name.empty()) return false;
    const std::string full = FileUtils::instance().fullPathForFilename(name);
    int64_t size = 0, modified = 0;
    if (full.empty() || !fileStamp(full, size, modified)) return false;
    if (auto it = textures_.find(full); it != textures_.end()) {
        const Entry& entry = it->second;
        if (!entry.fromFile || (entry.fileSize == size && entry.modified == modified)) return true;
    }
    if (auto it = decoding_.find(full); it != decoding_.end()) {
        if (it->second.fileSize == size && it->second.modified == modified) return true;
        // Decoded from an older file: the result goes unused.
        it->second.image.wait();
        decoding_.erase(it);
    }
    Image::readyDecoders();
    ++decodes_;
    Decoding& decoding = decoding_[full];
    decoding.fileSize = size;
    decoding.modified = modified;
    // The async policy matters: a deferred task would never report ready to the zero wait in
    // adoptDecoded().
    decoding.image = std::async(std::launch::async, [full]() -> std::optional<Decoded> {
        // Declared first, so it is destroyed last, on each way out of the worker.
        struct Release {
            ~Release() { Image::releaseThreadState(); }
        } release;
        // The bytes are read here too: a full path reads no search path.
        std::optional<std::vector<uint8_t>> bytes = FileUtils::instance().readBytes(full);
        if (!bytes) return std::nullopt;
        // The spans too, so that the main thread does not scan the picture
        // at its first drawing.
        Decoded decoded;
        std::optional<Image> image = Image::decode(*bytes, nullptr, &decoded.spans);
        if (!image) return std::nullopt;
        decoded.image = std::move(*image);
        return decoded;
    });
    return true;
}

void TextureCache::adoptDecoded() {
    for (auto it = decoding_.begin(); it != decoding_.end();) {
        // A zero wait only polls, so decodes still running are left for a later call.
        if (it->second.image.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        // The key is copied because erasing the entry destroys it.
        const std::string full = it->first;
        Decoding decoding = std::move(it->second);
        it = decoding_.erase(it);
        std::optional<Decoded> decoded = decoding.image.get();
        // A picture that does not decode is reported when it is shown.
        if (!decoded) continue;
        // The same file was already loaded another way; keeping that entry avoids a second texture
        // for it.
        if (auto cached = textures_.find(full); cached != textures_.end() && cached->second.fromFile &&
                                                cached->second.fileSize == decoding.fileSize &&
                                                cached->second.modified == decoding.modified)
            continue;
        insertDecoded(full, std::move(*decoded), decoding.fileSize, decoding.modified);
    }
}

// Replaces the whole entry, so no stamp of an earlier file picture remains under the key. Entries
// not marked as from a file are left out of the byte counts and of trim().
void TextureCache::addTexture(const std::string& key, TexturePtr texture) {
    if (!texture) return;
    Entry& entry = textures_[key];
    entry = Entry{};
    entry.texture = std::move(texture);
    entry.lastUse = ++clock_;
}

TexturePtr TextureCache::getTextureForKey(const std::string& key) const {
    auto it = textures_.find(key);
    if (it == textures_.end()) it = textures_.find(keyFor(key));
    return it == textures_.end() ? nullptr : it->second.texture;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (textures_.erase(key) == 0) textures_.erase(keyFor(key));
}

// Let go of the texture before calling this: while the caller holds a reference, trim() counts it
// as shown and cannot drop it.
void TextureCache::releaseTexture(const std::string& key) {
    auto it = textures_.find(key);
    if (it == textures_.end()) it = textures_.find(keyFor(key));
    // It was on screen until now: the last to go among the unused.
    if (it != textures_.end()) it->second.lastUse = ++clock_;
    trim();
}

void TextureCache::removeAllTextures() {
    textures_.clear();
    decoding_.clear(); // waits for the decodes still running
}

// Unlike trim(), this also drops unused pictures that were added from memory, whatever the limits.
void TextureCache::removeUnusedTextures() {
    std::erase_if(textures_, [](const auto& entry) { return unused(entry.second.texture); });
}

void TextureCache::setByteLimit(size_t bytes) {
    byteLimit_ = bytes;
    trim();
}

void TextureCache::setBudget(size_t bytes) {
    budget_ = bytes;
    trim();
}

size_t TextureCache::unusedBytes() const {
    size_t total = 0;
    for (const auto& [key, entry] : textures_)
        if (entry.fromFile && unused(entry.texture)) total += bytesOf(*entry.texture);
    return total;
}

size_t TextureCache::shownBytes() const {
    size_t total = 0;
    for (const auto& [key, entry] : textures_)
        if (entry.fromFile && !unused(entry.texture)) total += bytesOf(*entry.texture);
    return total;
}

// The byte limit caps unused pictures alone, the budget caps shown and unused together. With a
// limit of 64 and a budget of 100, 70 shown leave room for 30 and 120 shown leave 0; the
// comparison keeps the unsigned subtraction from wrapping.
size_t TextureCache::unusedRoom(size_t shown) const {
    return std::min(byteLimit_, budget_ > shown ? budget_ - shown : 0);
}

void TextureCache::trim(const Entry* added) {
    size_t total = unusedBytes();
    size_t shown = shownBytes();
    // Two references are the entry and the local in insertDecoded(), so nobody else uses the
    // picture yet. The sums above took it for shown; it is moved to the unused side.
    if (added && added->texture.use_count() == 2) {
        total += bytesOf(*added->texture);
        shown -= bytesOf(*added->texture);
    }
    const size_t limit = unusedRoom(shown);
    // Drops one picture per round, the one with the smallest lastUse. With a limit of 30 and two
    // unused pictures of 20, the total of 40 falls to 20 after the older one goes. The added
    // picture counts but is passed over, so the total may stay above the limit when nothing else
    // can go.
    while (total > limit) {
        auto oldest = textures_.end();
        for (auto it = textures_.begin(); it != textures_.end(); ++it) {
            const Entry& e = it->second;
            if (!e.fromFile || !unused(e.texture) || &e == added) continue;
            if (oldest == textures_.end() || e.lastUse < oldest->second.lastUse) oldest = it;
        }
        if (oldest == textures_.end()) return;
        total -= bytesOf(*oldest->second.texture);
        textures_.erase(oldest);
    }
}

} // namespace engine
