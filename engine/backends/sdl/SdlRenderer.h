#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/render/Renderer.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

// Draws with an SDL renderer (hardware accelerated where the driver allows).
// Textures are uploaded on first use and again when their pixels change.
// Blend functions map to SDL custom blend modes; supportsCustomBlending()
// tells whether the driver accepts them (the window host falls back to the
// software renderer when it does not, so every blend looks the same).
class SdlRenderer final : public Renderer {
public:
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    bool supportsCustomBlending();
    // File pictures give up their pixels in memory once uploaded (the
    // default); they are read again from the file when something else needs
    // them.
    void setDropsUploadedPixels(bool drops) { dropsUploadedPixels_ = drops; }

    int targetWidth() const override;
    int targetHeight() const override;
    void clear(Color4B color) override;
    void drawTexture(const Texture& texture, const Rect& source, Vec2 topLeft, Vec2 bottomRight,
                     Color4B modulate, BlendFunc blend, bool linearFilter) override;
    void fillRect(Vec2 cornerA, Vec2 cornerB, Color4B color, BlendFunc blend) override;
    void fillEllipse(Vec2 center, float radiusX, float radiusY, Color4B color, BlendFunc blend) override;
    void pushClip(Vec2 cornerA, Vec2 cornerB) override;
    void popClip() override;

private:
    struct Box {
        int x0, y0, x1, y1;
    };
    SDL_Texture* upload(const Texture& texture);
    int blendMode(BlendFunc blend);
    void applyClip();

    struct TextureHandle;
    SDL_Renderer* renderer_;
    std::vector<std::weak_ptr<TextureHandle>> uploaded_;
    std::map<std::pair<int, int>, int> blendModes_;
    std::vector<Box> clips_;
    bool dropsUploadedPixels_ = true;
};

} // namespace engine
