#pragma once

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

    // `fontPath` is a resolved file (FontResolver). `size` in pixels.
    const Run& run(const std::string& fontPath, int size, int outline, std::string_view text);
    int measure(const std::string& fontPath, int size, std::string_view text);
    int lineHeight(const std::string& fontPath, int size);
    // Pixels above the baseline.
    int ascent(const std::string& fontPath, int size);

    // Runs kept before the least recently used ones are dropped.
    void setCapacity(size_t runs) { capacity_ = runs; }
    size_t size() const { return runs_.size(); }
    void clear();

private:
    GlyphCache();
    TTF_Font* font(const std::string& path, int size, int outline);
    // The font that can draw every character of `text`: the asked one, else
    // the CJK fallback.
    TTF_Font* fontFor(const std::string& path, int size, int outline, std::string_view text);

    struct Entry {
        Run run;
        std::list<std::string>::iterator age;
    };
    struct Metrics {
        int lineSkip = 0;
        int ascent = 0;
    };
    // One font per file, set to the size and outline asked for before each
    // use: the font library loads a file's tables once per opened font, so a
    // font per size and outline held the same tables several times.
    struct OpenFont {
        TTF_Font* font = nullptr;
        int size = 0;
        int outline = 0;
        // Read once per size: every new label asks for its line height,
        // and setting the font's size drops the font library's glyphs.
        std::vector<std::pair<int, Metrics>> metrics;
    };
    // Of `path`, else of the fallback; none when neither opens.
    std::optional<Metrics> metrics(const std::string& path, int size);
    std::optional<Metrics> metricsOf(const std::string& path, int size);
    void makeKey(const std::string& fontPath, int size, int outline, std::string_view text);
    std::unordered_map<std::string, OpenFont> fonts_;
    std::unordered_map<std::string, Entry> runs_;
    std::list<std::string> ages_; // most recent first
    std::string key_;             // reused, so that a run found allocates nothing
    size_t capacity_ = 4096;
    bool ttfReady_ = false;
};

} // namespace engine
