/*
 * Renders text into white textures through SDL_ttf and keeps them for reuse. run() looks its key
 * up in runs_; on a miss it picks a font with fontFor(), renders the fill and the border, and
 * drops the least recently used run when full. Below that, font() keeps a few open styles per
 * file, while line metrics are stored apart and outlast a closed style. Files are known by their
 * index in files_, and text falls back to another font when the asked one does not open or lacks a
 * character.
 */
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
    // The lead byte tells how many bytes follow, and the mask below keeps its payload bits. E3 81
    // 82 gives extra = 2 and mask 0x0F, so cp goes 3, then 3 * 64 + 1 = 193, then 193 * 64 + 2 =
    // 0x3042.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed: it is read again as the start of the
        // next character.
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
    for (FontFile& file : files_)
        for (Style& style : file.styles)
            if (style.font) TTF_CloseFont(style.font);
    files_.clear();
}

// Both go together, since each entry holds an iterator into ages_. Open fonts and metrics stay;
// references returned by run() end here.
void GlyphCache::clear() {
    runs_.clear();
    ages_.clear();
}

size_t GlyphCache::openFonts() const {
    size_t open = 0;
    for (const FontFile& file : files_)
        for (const Style& style : file.styles)
            open += style.font ? 1 : 0;
    return open;
}

int GlyphCache::fontId(const std::string& path) {
    if (auto it = fileIds_.find(path); it != fileIds_.end()) return it->second;
    const int id = static_cast<int>(files_.size());
    // An empty path gets a number too, but is marked as not opening, as is every path when the
    // font library did not start.
    files_.push_back({path, ttfReady_ && !path.empty(), {}, {}});
    fileIds_.emplace(path, id);
    return id;
}

int GlyphCache::fallbackId() {
    const std::string& path = FontResolver::instance().fallbackFont();
    // The resolver's fallback may change with its pattern, so the path is compared at each call
    // and not just the number.
    if (fallbackId_ < 0 || files_[static_cast<size_t>(fallbackId_)].path != path) fallbackId_ = fontId(path);
    return fallbackId_;
}

TTF_Font* GlyphCache::font(int file, int size, int outline) {
    if (file < 0 || static_cast<size_t>(file) >= files_.size()) return nullptr;
    FontFile& entry = files_[static_cast<size_t>(file)];
    if (!entry.opens) return nullptr;
    size = std::clamp(size, 1, 1000);
    outline = std::max(0, outline);
    // A counter serves as the clock for finding the least recently used style.
    ++uses_;
    for (Style& style : entry.styles) {
        if (style.size == size && style.outline == outline) {
            style.lastUse = uses_;
            // May be null: a style remembered as failed.
            return style.font;
        }
    }
    TTF_Font* f = TTF_OpenFont(entry.path.c_str(), size);
    if (!f) {
        logError("cannot open font " + entry.path + " at size " + std::to_string(size) + ": " +
                 TTF_GetError());
        // A file that never opened is not tried again; one that did keeps
        // this style as failed, so that it is not tried at every run.
        if (entry.styles.empty()) {
            entry.opens = false;
            return nullptr;
        }
    } else {
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        if (outline > 0) TTF_SetFontOutline(f, outline);
    }
    // Room is made before the new style is added, so that it cannot be the one closed. A pointer
    // returned earlier for this file may die here, so callers finish with one style before asking
    // for another.
    if (entry.styles.size() >= kMaxOpenStylesPerFile) {
        auto oldest = std::min_element(entry.styles.begin(), entry.styles.end(),
                                       [](const Style& a, const Style& b) { return a.lastUse < b.lastUse; });
        if (oldest->font) TTF_CloseFont(oldest->font);
        entry.styles.erase(oldest);
    }
    entry.styles.push_back({size, outline, f, uses_});
    return f;
}

TTF_Font* GlyphCache::fontFor(int file, int size, int outline, std::string_view text) {
    TTF_Font* asked = font(file, size, outline);
    const int fallback = fallbackId();
    if (asked && file != fallback) {
        for (size_t i = 0; i < text.size();) {
            uint32_t cp = nextCodepoint(text, i);
            // Control characters such as a line feed have no glyph and must not force the
            // fallback.
            if (cp < 0x20) continue;
            // One missing character moves the whole text to the fallback, so a run never mixes
            // fonts.
            if (!TTF_GlyphIsProvided32(asked, cp)) return font(fallback, size, outline);
        }
    }
    return asked ? asked : font(fallback, size, outline);
}

int GlyphCache::measure(int file, int size, std::string_view text) {
    TTF_Font* f = fontFor(file, size, 0, text);
    if (!f || text.empty()) return 0;
    std::string s(text);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

std::optional<GlyphCache::Metrics> GlyphCache::metricsOf(int file, int size) {
    if (file < 0 || static_cast<size_t>(file) >= files_.size()) return std::nullopt;
    // The same range as in font(), so that sizes 0 and 1 share one entry.
    const int clamped = std::clamp(size, 1, 1000);
    for (const auto& [known, metrics] : files_[static_cast<size_t>(file)].metrics)
        if (known == clamped) return metrics;
    TTF_Font* f = font(file, size, 0);
    if (!f) return std::nullopt;
    const Metrics metrics{TTF_FontLineSkip(f), TTF_FontAscent(f)};
    files_[static_cast<size_t>(file)].metrics.emplace_back(clamped, metrics);
    return metrics;
}

// A font that does not open is not remembered with metrics: they follow
// the fallback, whichever it is at the time.
std::optional<GlyphCache::Metrics> GlyphCache::metrics(int file, int size) {
    if (auto own = metricsOf(file, size)) return own;
    return metricsOf(fallbackId(), size);
}

int GlyphCache::lineHeight(int file, int size) {
    const auto m = metrics(file, size);
    // With no font at all the size itself stands in, which keeps the layout from collapsing to
    // zero height.
    return m ? m->lineSkip : size;
}

int GlyphCache::ascent(int file, int size) {
    const auto m = metrics(file, size);
    return m ? m->ascent : size;
}

// The font's number, the size and the outline as fixed-width fields, then
// the text: a short key, hashed and compared at every label's layout.
void GlyphCache::makeKey(int file, int size, int outline, std::string_view text) {
    // Fixed widths keep keys apart: written as digits, file 1 at size 24 and file 12 at size 4
    // would both begin with 124. The text comes last and needs no length.
    const int numbers[] = {file, size, outline};
    key_.clear();
    key_.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    key_.append(text);
}

const GlyphCache::Run& GlyphCache::run(int file, int size, int outline, std::string_view text) {
    makeKey(file, size, outline, text);
    if (auto it = runs_.find(key_); it != runs_.end()) {
        // Splicing moves the list node itself, so the iterator kept in the entry stays valid.
        ages_.splice(ages_.begin(), ages_, it->second.age);
        return it->second.run;
    }
    Run run;
    std::string s(text);
    if (TTF_Font* f = fontFor(file, size, 0, text)) {
        // An empty text still gets the font's height; a rendered picture replaces it below.
        run.height = TTF_FontHeight(f);
        // The library reads C strings and would stop at an embedded null, so such a text gets no
        // picture and width 0.
        if (!s.empty() && s.find('\0') == std::string::npos) {
            ++renderedRuns_;
            int w = 0, h = 0;
            if (TTF_SizeUTF8(f, s.c_str(), &w, &h) == 0) run.width = w;
            Image fill =
                imageFromSurface(TTF_RenderUTF8_Blended(f, s.c_str(), SDL_Color{255, 255, 255, 255}));
            if (!fill.empty()) {
                run.height = fill.height();
                run.fill = Texture::create(std::move(fill));
            }
            if (outline > 0) {
                // Opening the outlined style may close the plain one, so f is not used from here
                // on.
                if (TTF_Font* o = fontFor(file, size, outline, text)) {
                    Image border =
                        imageFromSurface(TTF_RenderUTF8_Blended(o, s.c_str(), SDL_Color{255, 255, 255, 255}));
                    if (!border.empty()) run.outline = Texture::create(std::move(border));
                }
            }
        }
    }
    // The oldest run leaves before the new one enters. With a capacity of 0 the latest run is
    // still kept, since its reference is returned.
    if (runs_.size() >= capacity_ && !ages_.empty()) {
        // The key lives in the list node, so the map entry goes first.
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
