#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/Texture.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

// Rendered runs of text, kept so that a label whose text was seen before
// costs a lookup. Runs are rendered in white and tinted when drawn, so a
// colour change renders nothing. With an outline, the outline is a second
// picture drawn under the fill.
class GlyphCache {
public:
    struct Run {
        TexturePtr fill;    // null for an empty run
        TexturePtr outline; // null without outline
        int width = 0;      // advance of the text, without outline
        int height = 0;     // height of the fill picture
    };

    static GlyphCache& instance();
    ~GlyphCache();

    // A font file's number in this cache, for the calls below: a label
    // looks its file up once per layout instead of once per call. Numbers
    // stay valid for the cache's life.
    int fontId(const std::string& fontPath);

    // `fontPath` is a resolved file (FontResolver). `size` in pixels.
    const Run& run(const std::string& fontPath, int size, int outline, std::string_view text) {
        return run(fontId(fontPath), size, outline, text);
    }
    const Run& run(int font, int size, int outline, std::string_view text);
    int measure(const std::string& fontPath, int size, std::string_view text) {
        return measure(fontId(fontPath), size, text);
    }
    int measure(int font, int size, std::string_view text);
    int lineHeight(const std::string& fontPath, int size) { return lineHeight(fontId(fontPath), size); }
    int lineHeight(int font, int size);
    // Pixels above the baseline.
    int ascent(const std::string& fontPath, int size) { return ascent(fontId(fontPath), size); }
    int ascent(int font, int size);

    // Runs kept before the least recently used ones are dropped.
    void setCapacity(size_t runs) { capacity_ = runs; }
    size_t size() const { return runs_.size(); }
    void clear();

    // Fonts open at one time for one file (each size and outline in use
    // has its own); past it the least recently used is closed.
    static constexpr size_t kMaxOpenStylesPerFile = 8;
    // Glyph runs rendered so far, and fonts open now (benchmarks, tests).
    size_t renderedRuns() const { return renderedRuns_; }
    size_t openFonts() const;

private:
    GlyphCache();
    TTF_Font* font(int file, int size, int outline);
    // The font that can draw every character of `text`: the asked one, else
    // the CJK fallback.
    TTF_Font* fontFor(int file, int size, int outline, std::string_view text);

    struct Entry {
        Run run;
        std::list<std::string>::iterator age;
    };
    struct Metrics {
        int lineSkip = 0;
        int ascent = 0;
    };
    // A file opened at one size and outline. The font library drops every
    // glyph it rendered whenever a font's size or outline is changed, and
    // an outlined run is drawn twice (fill, then border): one font set to
    // each style in turn rendered every glyph anew.
    struct Style {
        int size = 0;
        int outline = 0;
        TTF_Font* font = nullptr; // null: did not open at this style
        uint64_t lastUse = 0;
    };
    struct FontFile {
        std::string path;
        bool opens = true; // false once its first opening failed
        std::vector<Style> styles;
        // Read once per size: every new label asks for its line height.
        std::vector<std::pair<int, Metrics>> metrics;
    };
    // Of `file`, else of the fallback; none when neither opens.
    std::optional<Metrics> metrics(int file, int size);
    std::optional<Metrics> metricsOf(int file, int size);
    int fallbackId();
    void makeKey(int font, int size, int outline, std::string_view text);
    std::unordered_map<std::string, int> fileIds_;
    std::vector<FontFile> files_;
    std::unordered_map<std::string, Entry> runs_;
    std::list<std::string> ages_; // most recent first
    std::string key_;             // reused, so that a run found allocates nothing
    size_t capacity_ = 4096;
    uint64_t uses_ = 0;
    int fallbackId_ = -1;
    size_t renderedRuns_ = 0;
    bool ttfReady_ = false;
};

} // namespace engine
