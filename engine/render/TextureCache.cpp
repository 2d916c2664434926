#include "engine/render/TextureCache.h"

#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
}

std::string TextureCache::keyFor(const std::string& name) const {
    std::string full = FileUtils::instance().fullPathForFilename(name);
    return full.empty() ? name : full;
}

TexturePtr TextureCache::addImage(const std::string& name) {
    if (name.empty()) return nullptr;
    std::string full = FileUtils::instance().fullPathForFilename(name);
    if (full.empty()) {
        logError("image not found: " + name);
        return nullptr;
    }
    if (auto it = textures_.find(full); it != textures_.end()) return it->second;
    std::string error;
    auto image = Image::load(full, &error);
    if (!image) {
        logError("cannot read image " + full + ": " + error);
        return nullptr;
    }
    auto texture = Texture::create(std::move(*image));
    texture->setPath(full);
    textures_[full] = texture;
    return texture;
}

void TextureCache::addTexture(const std::string& key, TexturePtr texture) {
    if (texture) textures_[key] = std::move(texture);
}

TexturePtr TextureCache::getTextureForKey(const std::string& key) const {
    auto it = textures_.find(key);
    if (it == textures_.end()) it = textures_.find(keyFor(key));
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    if (textures_.erase(key) == 0) textures_.erase(keyFor(key));
}

void TextureCache::removeAllTextures() {
    textures_.clear();
}

void TextureCache::removeUnusedTextures() {
    std::erase_if(textures_, [](const auto& entry) { return entry.second.use_count() == 1; });
}

} // namespace engine
