#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Node.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/TTFConfig.h"
#include "engine/render/TextAlignment.h"

namespace engine {

// Text in a TrueType font. The content size follows the text (or is the
// given dimensions); lines break at "\n" and, with a width limit, before
// the word (or, for text without spaces, the character) that would overflow.
// Rendered lines are cached (GlyphCache), so changing a label back and forth
// between texts it showed before, or changing its colour, renders nothing.
class Label : public Node {
public:
    static std::shared_ptr<Label> create();
    static std::shared_ptr<Label> createWithTTF(const TTFConfig& config, const std::string& text,
                                                TextHAlignment alignment = TextHAlignment::Left,
                                                int maxLineWidth = 0);
    static std::shared_ptr<Label> createWithTTF(const std::string& text, const std::string& fontFile,
                                                float fontSize, const Size& dimensions = {},
                                                TextHAlignment hAlignment = TextHAlignment::Left,
                                                TextVAlignment vAlignment = TextVAlignment::Top);

    Label();

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setTTFConfig(const TTFConfig& config);
    const TTFConfig& getTTFConfig() const { return config_; }

    void setTextColor(Color4B color) { textColor_ = color; }
    Color4B getTextColor() const { return textColor_; }
    // Sets the outline width of the font too.
    void enableOutline(Color4B color, int width);
    Color4B getOutlineColor() const { return outlineColor_; }
    // Removes the outline.
    void disableEffect();

    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    void setHorizontalAlignment(TextHAlignment h) { setAlignment(h, vAlignment_); }
    void setVerticalAlignment(TextVAlignment v) { setAlignment(hAlignment_, v); }
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }
    // A width of 0 means no limit; a height of 0 follows the text.
    void setDimensions(float width, float height);
    Size getDimensions() const { return dimensions_; }
    void setMaxLineWidth(float width);
    float getMaxLineWidth() const { return maxLineWidth_; }
    // Distance between baselines; 0 uses the font's own.
    void setLineHeight(float height);
    float getLineHeight() const;
    size_t getLineCount() const { return lines_.size(); }

    void draw(Renderer& renderer, const VisitState& state) override;

private:
    struct Line {
        GlyphCache::Run run;
        float x = 0; // left edge in content space
    };
    // Most labels (a message window's cell, a button's title) have one
    // line: it is kept in place, and only further lines take a list.
    class Lines {
    public:
        void clear() {
            first_ = {};
            more_.clear();
            count_ = 0;
        }
        void push_back(Line line) {
            if (count_ == 0) {
                first_ = std::move(line);
            } else {
                more_.push_back(std::move(line));
            }
            ++count_;
        }
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        Line& operator[](size_t i) { return i == 0 ? first_ : more_[i - 1]; }
        const Line& operator[](size_t i) const { return i == 0 ? first_ : more_[i - 1]; }

    private:
        Line first_;
        std::vector<Line> more_;
        size_t count_ = 0;
    };
    void relayout();
    template <class Emit> void wrap(int font, int size, Emit&& emit) const;
    int pixelSize() const;

    std::string text_;
    TTFConfig config_;
    Color4B textColor_ = Color4B::WHITE;
    Color4B outlineColor_ = Color4B::BLACK;
    TextHAlignment hAlignment_ = TextHAlignment::Left;
    TextVAlignment vAlignment_ = TextVAlignment::Top;
    Size dimensions_;
    float maxLineWidth_ = 0;
    float lineHeight_ = 0;
    float fontLineHeight_ = 0;
    bool laidOut_ = false; // fontLineHeight_ is set
    float blockTop_ = 0;   // top of the first line in content space
    Lines lines_;
};

} // namespace engine
