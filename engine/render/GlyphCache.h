#pragma once

#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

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
    // One font per file, set to the size and outline asked for before each
    // use: the font library loads a file's tables once per opened font, so a
    // font per size and outline held the same tables several times.
    struct OpenFont {
        TTF_Font* font = nullptr;
        int size = 0;
        int outline = 0;
    };
    std::map<std::string, OpenFont, std::less<>> fonts_;
    std::unordered_map<std::string, Entry> runs_;
    std::list<std::string> ages_; // most recent first
    size_t capacity_ = 4096;
    bool ttfReady_ = false;
};

} // namespace engine
