#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/render/Texture.h"

namespace engine {

// Pictures decoded from files, keyed by full path, so a picture is decoded
// once however many sprites show it and however often a script shows it
// again. Pictures nobody else holds stay cached up to a byte limit, and
// while they and the pictures shown fit a budget, least recently used
// dropped first; a picture a node shows is never dropped from
// under it (the node holds it). A file that changed on disk (another size or
// modification time: a content update) is decoded again on its next use.
class TextureCache {
public:
    static TextureCache& instance();

    // Resolves `name` through the search paths; null (and an error logged)
    // when it is missing or cannot be decoded.
    TexturePtr addImage(const std::string& name);
    // Decodes the picture now if it is not cached (a script about to show
    // it); false when it is missing or cannot be decoded.
    bool preload(const std::string& name) { return addImage(name) != nullptr; }
    // The same on a worker thread, so the frame loop does not wait for the
    // decoder: the picture joins the cache at adoptDecoded() or when it is
    // asked for (which then waits for that decode rather than starting
    // another). False when the file is missing; true when it is cached.
    bool preloadInBackground(const std::string& name);
    // Pictures decoded in the background so far join the cache.
    void adoptDecoded();
    // Background decodes not adopted yet.
    size_t decodingCount() const { return decoding_.size(); }
    // Registers a texture made in memory under a key of the caller's choice
    // (never dropped by the byte limit).
    void addTexture(const std::string& key, TexturePtr texture);
    TexturePtr getTextureForKey(const std::string& key) const;
    // The key is a full path (as given to addImage, or resolved from it).
    // Sprites that still show the texture keep it.
    void removeTextureForKey(const std::string& key);
    // The caller no longer shows the picture: it stays cached for a later
    // showing while the byte limit allows.
    void releaseTexture(const std::string& key);
    void removeAllTextures();
    // Drops textures that no sprite uses any more.
    void removeUnusedTextures();
    size_t size() const { return textures_.size(); }

    // Bytes of decoded pictures kept although nobody else holds them.
    static constexpr size_t kDefaultByteLimit = 12u << 20;
    void setByteLimit(size_t bytes);
    size_t byteLimit() const { return byteLimit_; }
    // Bytes of the cached pictures that nobody else holds now.
    size_t unusedBytes() const;
    // Pictures nobody shows are also kept only while they and the pictures
    // shown stay within this many bytes: when many are on screen at once (a
    // change of background over two characters), the cached ones go first.
    // A smaller budget or limit lowers the window's peak further but makes
    // pictures wanted again decode in the frame that shows them
    // (docs/performance.md).
    static constexpr size_t kDefaultBudget = 16u << 20;
    void setBudget(size_t bytes);
    size_t budget() const { return budget_; }
    // Bytes of the file pictures that nodes hold now.
    size_t shownBytes() const;
    // What the pictures nobody shows may take while the shown ones take
    // `shown` bytes: the byte limit or what they leave of the budget.
    size_t unusedRoom(size_t shown) const;
    size_t unusedRoom() const { return unusedRoom(shownBytes()); }
    // Bytes of a picture's pixels, wherever they are kept (in memory or by
    // the renderer alone).
    static size_t bytesOf(const Texture& texture);
    // Decodes of files started so far, here or in the background (for tests
    // and benchmarks).
    uint64_t decodeCount() const { return decodes_; }
    // File pictures read again after a renderer let their pixels go and
    // something else asked for them (for tests and benchmarks).
    static uint64_t rereadCount();

private:
    struct Entry {
        TexturePtr texture;
        // What the file was when it was decoded (0, 0 for textures made in memory).
        int64_t fileSize = 0;
        int64_t modified = 0;
        bool fromFile = false;
        uint64_t lastUse = 0;
    };
    // A picture and its alpha spans, both made on the decoding thread.
    struct Decoded {
        Image image;
        AlphaSpans spans;
    };
    struct Decoding {
        std::future<std::optional<Decoded>> image;
        int64_t fileSize = 0;
        int64_t modified = 0;
    };
    std::string keyFor(const std::string& name) const;
    // Caches a picture decoded from the file `full` as it was then.
    TexturePtr insertDecoded(const std::string& full, Decoded decoded, int64_t size, int64_t modified);
    // The background decode of `full`, if it is of the file as it is now.
    TexturePtr takeDecoded(const std::string& full, int64_t size, int64_t modified);
    // Drops unused file pictures, least recently used first, down to the
    // limit or what the shown ones leave of the budget; `added` (just
    // decoded, held by the caller alone) counts as unused but is kept.
    void trim(const Entry* added = nullptr);

    std::unordered_map<std::string, Entry> textures_;
    std::unordered_map<std::string, Decoding> decoding_;
    size_t byteLimit_ = kDefaultByteLimit;
    size_t budget_ = kDefaultBudget;
    uint64_t clock_ = 0;
    uint64_t decodes_ = 0;
};

} // namespace engine
