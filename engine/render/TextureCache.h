#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/render/Texture.h"

namespace engine {

// Textures loaded from files, keyed by full path, so a picture is read once
// however many sprites show it.
class TextureCache {
public:
    static TextureCache& instance();

    // Resolves `name` through the search paths; null (and an error logged)
    // when it is missing or cannot be decoded.
    TexturePtr addImage(const std::string& name);
    // Registers a texture made in memory under a key of the caller's choice.
    void addTexture(const std::string& key, TexturePtr texture);
    TexturePtr getTextureForKey(const std::string& key) const;
    // The key is a full path (as given to addImage, or resolved from it).
    // Sprites that still show the texture keep it.
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    // Drops textures that no sprite uses any more.
    void removeUnusedTextures();
    size_t size() const { return textures_.size(); }

private:
    std::string keyFor(const std::string& name) const;
    std::unordered_map<std::string, TexturePtr> textures_;
};

} // namespace engine
