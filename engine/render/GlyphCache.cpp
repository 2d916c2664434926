#include "engine/render/GlyphCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/FontResolver.h"
#include "engine/render/ImageFromSurface.h"

namespace engine {

namespace {
// Decodes UTF-8 leniently: a broken sequence yields U+FFFD and moves on.
uint32_t nextCodepoint(std::string_view text, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char c = byte(i++);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

} // namespace

GlyphCache& GlyphCache::instance() {
    static GlyphCache cache;
    return cache;
}

GlyphCache::GlyphCache() {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        logError(std::string("cannot start the font renderer: ") + TTF_GetError());
        return;
    }
    ttfReady_ = true;
}

GlyphCache::~GlyphCache() {
    runs_.clear();
    for (auto& [path, open] : fonts_)
        if (open.font) TTF_CloseFont(open.font);
    fonts_.clear();
}

void GlyphCache::clear() {
    runs_.clear();
    ages_.clear();
}

TTF_Font* GlyphCache::font(const std::string& path, int size, int outline) {
    if (!ttfReady_ || path.empty()) return nullptr;
    size = std::clamp(size, 1, 1000);
    outline = std::max(0, outline);
    auto it = fonts_.find(path);
    if (it == fonts_.end()) {
        TTF_Font* f = TTF_OpenFont(path.c_str(), size);
        if (!f) {
            logError("cannot open font " + path + ": " + TTF_GetError());
        } else {
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        }
        it = fonts_.emplace(path, OpenFont{f, size, 0, {}}).first;
    }
    OpenFont& open = it->second;
    if (!open.font) return nullptr;
    if (open.size != size) {
        if (TTF_SetFontSize(open.font, size) != 0) {
            logError("cannot set font " + path + " to size " + std::to_string(size) + ": " + TTF_GetError());
            return nullptr;
        }
        open.size = size;
    }
    if (open.outline != outline) {
        TTF_SetFontOutline(open.font, outline);
        open.outline = outline;
    }
    return open.font;
}

TTF_Font* GlyphCache::fontFor(const std::string& path, int size, int outline, std::string_view text) {
    TTF_Font* asked = font(path, size, outline);
    const std::string& fallback = FontResolver::instance().fallbackFont();
    if (asked && path != fallback) {
        for (size_t i = 0; i < text.size();) {
            uint32_t cp = nextCodepoint(text, i);
            if (cp < 0x20) continue;
            if (!TTF_GlyphIsProvided32(asked, cp)) return font(fallback, size, outline);
        }
    }
    return asked ? asked : font(fallback, size, outline);
}

int GlyphCache::measure(const std::string& fontPath, int size, std::string_view text) {
    TTF_Font* f = fontFor(fontPath, size, 0, text);
    if (!f || text.empty()) return 0;
    std::string s(text);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

std::optional<GlyphCache::Metrics> GlyphCache::metricsOf(const std::string& path, int size) {
    const int clamped = std::clamp(size, 1, 1000);
    auto it = fonts_.find(path);
    if (it != fonts_.end()) {
        for (const auto& [known, metrics] : it->second.metrics)
            if (known == clamped) return metrics;
    }
    TTF_Font* f = font(path, size, 0);
    if (!f) return std::nullopt;
    const Metrics metrics{TTF_FontLineSkip(f), TTF_FontAscent(f)};
    fonts_.find(path)->second.metrics.emplace_back(clamped, metrics);
    return metrics;
}

// A font that does not open is not remembered under its path: the metrics
// follow the fallback, whichever it is at the time.
std::optional<GlyphCache::Metrics> GlyphCache::metrics(const std::string& path, int size) {
    if (auto own = metricsOf(path, size)) return own;
    return metricsOf(FontResolver::instance().fallbackFont(), size);
}

int GlyphCache::lineHeight(const std::string& fontPath, int size) {
    const auto m = metrics(fontPath, size);
    return m ? m->lineSkip : size;
}

int GlyphCache::ascent(const std::string& fontPath, int size) {
    const auto m = metrics(fontPath, size);
    return m ? m->ascent : size;
}

// The path, then the size and outline as fixed-width fields, then the text.
void GlyphCache::makeKey(const std::string& fontPath, int size, int outline, std::string_view text) {
    const int numbers[] = {size, outline};
    key_.clear();
    key_.append(fontPath).push_back('\0');
    key_.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    key_.append(text);
}

const GlyphCache::Run& GlyphCache::run(const std::string& fontPath, int size, int outline,
                                       std::string_view text) {
    makeKey(fontPath, size, outline, text);
    if (auto it = runs_.find(key_); it != runs_.end()) {
        ages_.splice(ages_.begin(), ages_, it->second.age);
        return it->second.run;
    }
    Run run;
    std::string s(text);
    if (TTF_Font* f = fontFor(fontPath, size, 0, text)) {
        run.height = TTF_FontHeight(f);
        if (!s.empty() && s.find('\0') == std::string::npos) {
            int w = 0, h = 0;
            if (TTF_SizeUTF8(f, s.c_str(), &w, &h) == 0) run.width = w;
            Image fill =
                imageFromSurface(TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255}));
            if (!fill.empty()) {
                run.height = fill.height();
                run.fill = Texture::create(std::move(fill));
            }
            if (outline > 0) {
                if (TTF_Font* o = fontFor(fontPath, size, outline, text)) {
                    Image border =
                        imageFromSurface(TTF_RenderUTF8_Blended(o, s.c_str(), SDL_Color{255, 255, 255, 255}));
                    if (!border.empty()) run.outline = Texture::create(std::move(border));
                }
            }
        }
    }
    if (runs_.size() >= capacity_ && !ages_.empty()) {
        runs_.erase(ages_.back());
        ages_.pop_back();
    }
    ages_.push_front(key_);
    auto& entry = runs_[key_];
    entry.run = std::move(run);
    entry.age = ages_.begin();
    return entry.run;
}

} // namespace engine
