/*
 * Draws textures, rectangles, ellipses and nested clips through an SDL_Renderer it borrows and
 * never destroys. A texture is uploaded the first time it is drawn; the GPU copy hangs on the
 * texture itself with its owner and version, and later draws reuse it until the version changes.
 * The renderer keeps weak references to these copies, so either side may go first, but it must be
 * destroyed while the SDL_Renderer is still alive. Blend modes and colours are SDL state that
 * persists between calls, so each draw sets what it needs beforehand.
 */
#include "engine/backends/sdl/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {
SDL_BlendFactor toSdl(BlendFactor f) {
    switch (f) {
    case BlendFactor::Zero: return SDL_BLENDFACTOR_ZERO;
    case BlendFactor::One: return SDL_BLENDFACTOR_ONE;
    case BlendFactor::SrcColor: return SDL_BLENDFACTOR_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor: return SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return SDL_BLENDFACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstColor: return SDL_BLENDFACTOR_DST_COLOR;
    case BlendFactor::OneMinusDstColor: return SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return SDL_BLENDFACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
    }
    return SDL_BLENDFACTOR_ONE;
}

int edge(float v) {
    float e = std::ceil(v - 0.5f);
    if (!(e == e)) return 0; // NaN
    return static_cast<int>(std::clamp(e, -1e8f, 1e8f));
}

} // namespace

// Owned through a shared_ptr; the last owner to let go destroys the SDL texture. A null texture
// means the renderer has already destroyed it.
struct SdlRenderer::TextureHandle {
    SDL_Texture* texture = nullptr;
    ~TextureHandle() {
        if (texture) SDL_DestroyTexture(texture);
    }
};

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}

SdlRenderer::~SdlRenderer() {
    // GPU copies die with their renderer; the textures may live on.
    for (auto& weak : uploaded_)
        if (auto handle = weak.lock()) {
            if (handle->texture) SDL_DestroyTexture(handle->texture);
            // Keeps the handle's own destructor from destroying the texture a second time.
            handle->texture = nullptr;
        }
}

int SdlRenderer::targetWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlRenderer::targetHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

// Composes each source and destination pair once and caches it. With the alpha rule used here,
// half-transparent paint on an opaque target gives 0.5 + 1 * 0.5 = 1, so the target stays opaque.
int SdlRenderer::blendMode(BlendFunc blend) {
    auto key = std::make_pair(static_cast<int>(blend.src), static_cast<int>(blend.dst));
    if (auto it = blendModes_.find(key); it != blendModes_.end()) return it->second;
    // Colour as asked; alpha always composes as "over", like the software renderer.
    SDL_BlendMode mode = SDL_ComposeCustomBlendMode(
        toSdl(blend.src), toSdl(blend.dst), SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    blendModes_[key] = static_cast<int>(mode);
    return static_cast<int>(mode);
}

// Tries one composed mode on a texture and another for plain drawing, since SDL reports an
// unsupported mode only when it is set. The draw blend mode is left changed, which is harmless to
// fillRect and fillEllipse because they set their own.
bool SdlRenderer::supportsCustomBlending() {
    SDL_Texture* probe = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (!probe) return false;
    bool ok =
        SDL_SetTextureBlendMode(
            probe, static_cast<SDL_BlendMode>(blendMode({BlendFactor::DstColor, BlendFactor::One}))) == 0 &&
        SDL_SetRenderDrawBlendMode(
            renderer_, static_cast<SDL_BlendMode>(blendMode(BlendFunc::ALPHA_NON_PREMULTIPLIED))) == 0;
    SDL_DestroyTexture(probe);
    return ok;
}

SDL_Texture* SdlRenderer::upload(const Texture& texture) {
    auto& copy = texture.backendCopy();
    // The owner is compared before the cast, as a handle left by another backend may be of a
    // different type.
    auto* held = copy.owner == this ? static_cast<TextureHandle*>(copy.handle.get()) : nullptr;
    // The null test matters even when the owner matches: a new renderer can get the address of a
    // destroyed one, whose handles were emptied.
    if (held && held->texture && copy.version == texture.version()) return held->texture;
    const Image& image = texture.image();
    SDL_Texture* sdl = nullptr;
    if (held && held->texture) {
        sdl = held->texture;
        int w = 0, h = 0;
        SDL_QueryTexture(sdl, nullptr, nullptr, &w, &h);
        // An SDL texture cannot be resized, so a new size needs a new texture; the old one stays
        // in place until its handle is replaced below.
        if (w != image.width() || h != image.height()) sdl = nullptr;
    }
    if (!sdl) {
        sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width(),
                                image.height());
        // The old copy and version are left untouched, so the next draw tries again.
        if (!sdl) {
            logError(std::string("cannot create a GPU texture: ") + SDL_GetError());
            return nullptr;
        }
        auto handle = std::make_shared<TextureHandle>();
        handle->texture = sdl;
        // Dropping dead references here keeps the list from growing as textures come and go.
        std::erase_if(uploaded_, [](const auto& w) { return w.expired(); });
        uploaded_.push_back(handle);
        copy.handle = handle;
        copy.owner = this;
    }
    // Rows are tightly packed at four bytes a pixel. This has to come before the pixels may be
    // dropped.
    SDL_UpdateTexture(sdl, nullptr, image.data(), image.width() * 4);
    copy.version = texture.version();
    // The GPU copy is all that draws it from now on: a file picture's pixels
    // in memory are read again only if something else needs them.
    if (dropsUploadedPixels_) texture.dropPixels();
    return sdl;
}

void SdlRenderer::clear(Color4B color) {
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_RenderClear(renderer_);
}

// The corners may come in either order; a swapped pair mirrors the picture. With topLeft.x = 100
// and bottomRight.x = 60 the target starts at 60, is 40 wide and is flipped horizontally.
void SdlRenderer::drawTexture(const Texture& texture, const Rect& source, Vec2 topLeft, Vec2 bottomRight,
                              Color4B modulate, BlendFunc blend, bool linearFilter) {
    if (texture.empty() || modulate.a == 0) return;
    SDL_Texture* sdl = upload(texture);
    if (!sdl) return;
    // SDL stores tint, alpha, blend and scale modes in the texture, so values from the previous
    // draw would otherwise carry over.
    SDL_SetTextureColorMod(sdl, modulate.r, modulate.g, modulate.b);
    SDL_SetTextureAlphaMod(sdl, modulate.a);
    SDL_SetTextureBlendMode(sdl, static_cast<SDL_BlendMode>(blendMode(blend)));
    SDL_SetTextureScaleMode(sdl, linearFilter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    SDL_Rect src{static_cast<int>(std::floor(source.minX())), static_cast<int>(std::floor(source.minY())),
                 static_cast<int>(std::lround(source.size.width)),
                 static_cast<int>(std::lround(source.size.height))};
    float x0 = std::min(topLeft.x, bottomRight.x), x1 = std::max(topLeft.x, bottomRight.x);
    float y0 = std::min(topLeft.y, bottomRight.y), y1 = std::max(topLeft.y, bottomRight.y);
    SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
    // Like the software renderer: a picture at its own size sits on whole pixels.
    if (std::abs(dst.w - source.size.width) < 1e-3f && std::abs(dst.h - source.size.height) < 1e-3f) {
        dst.x = std::round(dst.x);
        dst.y = std::round(dst.y);
    }
    int flip = SDL_FLIP_NONE;
    if (bottomRight.x < topLeft.x) flip |= SDL_FLIP_HORIZONTAL;
    if (bottomRight.y < topLeft.y) flip |= SDL_FLIP_VERTICAL;
    SDL_RenderCopyExF(renderer_, sdl, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void SdlRenderer::fillRect(Vec2 cornerA, Vec2 cornerB, Color4B color, BlendFunc blend) {
    SDL_SetRenderDrawBlendMode(renderer_, static_cast<SDL_BlendMode>(blendMode(blend)));
    SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
    SDL_FRect r{std::min(cornerA.x, cornerB.x), std::min(cornerA.y, cornerB.y),
                std::abs(cornerB.x - cornerA.x), std::abs(cornerB.y - cornerA.y)};
    SDL_RenderFillRectF(renderer_, &r);
}

void SdlRenderer::fillEllipse(Vec2 center, float radiusX, float radiusY, Color4B color, BlendFunc blend) {
    // Written as negated comparisons so that NaN radii are rejected too.
    if (!(radiusX > 0) || !(radiusY > 0)) return;
    // A radius of 100 gives 80 segments; small ellipses keep at least 16 and large ones stop at
    // 256.
    int segments = std::clamp(static_cast<int>(std::max(radiusX, radiusY) * 0.8f), 16, 256);
    // A fan for the inside and a one-pixel ring that fades out for the edge.
    bool fadeAlpha = blend.src == BlendFactor::SrcAlpha;
    SDL_Color solid{color.r, color.g, color.b, color.a};
    // With SrcAlpha the colour stays and alpha falls to 0, so the rim does not darken. Other
    // source factors may ignore alpha, so the colour goes to black instead, which adds nothing
    // when both factors are One.
    SDL_Color faded = fadeAlpha ? SDL_Color{color.r, color.g, color.b, 0} : SDL_Color{0, 0, 0, color.a};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    vertices.push_back({{center.x, center.y}, solid, {0, 0}});
    for (int i = 0; i < segments; ++i) {
        float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(segments);
        float c = std::cos(a), s = std::sin(a);
        vertices.push_back(
            {{center.x + c * (radiusX - 0.5f), center.y + s * (radiusY - 0.5f)}, solid, {0, 0}});
        vertices.push_back(
            {{center.x + c * (radiusX + 0.5f), center.y + s * (radiusY + 0.5f)}, faded, {0, 0}});
    }
    for (int i = 0; i < segments; ++i) {
        // Vertex 0 is the centre, then inner and outer points alternate. The modulo closes the
        // ring: with 16 segments the last one joins 31 and 32 to 1 and 2. Each segment makes one
        // fan triangle and two for the ring.
        int inner = 1 + 2 * i, outer = inner + 1;
        int nextInner = 1 + 2 * ((i + 1) % segments), nextOuter = nextInner + 1;
        indices.insert(indices.end(),
                       {0, inner, nextInner, inner, outer, nextOuter, inner, nextOuter, nextInner});
    }
    SDL_SetRenderDrawBlendMode(renderer_, static_cast<SDL_BlendMode>(blendMode(blend)));
    // Geometry uses the blend mode of its texture; without one, the draw blend mode.
    SDL_RenderGeometry(renderer_, nullptr, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()));
}

void SdlRenderer::applyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Box& b = clips_.back();
    SDL_Rect r{b.x0, b.y0, std::max(0, b.x1 - b.x0), std::max(0, b.y1 - b.y0)};
    if (r.w == 0 || r.h == 0) r = {-10, -10, 1, 1}; // nothing visible
    SDL_RenderSetClipRect(renderer_, &r);
}

// Stores the box already cut to the one below it, so the top entry alone is the effective clip: 80
// to 150 inside 0 to 100 becomes 80 to 100. Boxes that do not meet come out inverted, stay so
// under further pushes, and are treated as empty by applyClip.
void SdlRenderer::pushClip(Vec2 cornerA, Vec2 cornerB) {
    Box box{edge(std::min(cornerA.x, cornerB.x)), edge(std::min(cornerA.y, cornerB.y)),
            edge(std::max(cornerA.x, cornerB.x)), edge(std::max(cornerA.y, cornerB.y))};
    if (!clips_.empty()) {
        const Box& c = clips_.back();
        box = {std::max(box.x0, c.x0), std::max(box.y0, c.y0), std::min(box.x1, c.x1),
               std::min(box.y1, c.y1)};
    }
    clips_.push_back(box);
    applyClip();
}

// Restores the enclosing clip, or turns clipping off once the stack is empty; an extra pop does no
// harm.
void SdlRenderer::popClip() {
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

} // namespace engine
