/*
 * Lays a text out in lines and draws them as textures from the glyph cache. Changes of text, font,
 * outline width, alignment or size end in relayout(), which wraps the text, fetches one run per
 * line, places the lines and sets the content size; draw() then works from that stored result.
 * Colours are applied only while drawing, so they need no new layout. The y axis points up:
 * blockTop_ is the upper edge of the text block, and the lines step down from it.
 */
#include "engine/render/Label.h"

#include <algorithm>
#include <cmath>

#include "engine/render/FontResolver.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
// Steps over one UTF-8 character and returns the index after it: continuation bytes have 10 as
// their top bits, so for the bytes C3 A9 at 0 the result is 2. `i` must lie inside `s`, as it is
// advanced before the first bounds check.
size_t nextCharEnd(std::string_view s, size_t i) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        ++i;
    return i;
}
} // namespace

std::shared_ptr<Label> Label::create() {
    return std::make_shared<Label>();
}

std::shared_ptr<Label> Label::createWithTTF(const TTFConfig& config, const std::string& text,
                                            TextHAlignment alignment, int maxLineWidth) {
    auto label = std::make_shared<Label>();
    label->config_ = config;
    label->hAlignment_ = alignment;
    label->maxLineWidth_ = static_cast<float>(std::max(0, maxLineWidth));
    label->text_ = text;
    label->relayout();
    return label;
}

std::shared_ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile,
                                            float fontSize, const Size& dimensions, TextHAlignment hAlignment,
                                            TextVAlignment vAlignment) {
    auto label = std::make_shared<Label>();
    label->config_ = TTFConfig(fontFile, fontSize);
    label->dimensions_ = dimensions;
    label->hAlignment_ = hAlignment;
    label->vAlignment_ = vAlignment;
    label->text_ = text;
    label->relayout();
    return label;
}

// Laid out when first given text or a style: a label made by createWithTTF
// is laid out once, and an empty one shows nothing until then.
Label::Label() {
    setAnchorPoint({0.5f, 0.5f});
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    relayout();
}

void Label::setTTFConfig(const TTFConfig& config) {
    if (config == config_) return;
    config_ = config;
    relayout();
}

void Label::enableOutline(Color4B color, int width) {
    // Stored ahead of the early return, because draw() reads the colour directly and a change of
    // colour alone must not be lost.
    outlineColor_ = color;
    if (config_.outlineSize == width) return;
    config_.outlineSize = std::max(0, width);
    relayout();
}

void Label::disableEffect() {
    if (config_.outlineSize == 0) return;
    config_.outlineSize = 0;
    relayout();
}

void Label::setAlignment(TextHAlignment h) {
    setAlignment(h, vAlignment_);
}

void Label::setAlignment(TextHAlignment h, TextVAlignment v) {
    if (h == hAlignment_ && v == vAlignment_) return;
    hAlignment_ = h;
    vAlignment_ = v;
    relayout();
}

void Label::setDimensions(float width, float height) {
    Size d(std::max(0.0f, width), std::max(0.0f, height));
    if (d == dimensions_) return;
    dimensions_ = d;
    relayout();
}

void Label::setMaxLineWidth(float width) {
    width = std::max(0.0f, width);
    if (width == maxLineWidth_) return;
    maxLineWidth_ = width;
    relayout();
}

void Label::setLineHeight(float height) {
    // Zero or less goes back to the font's own line height, see getLineHeight().
    lineHeight_ = std::max(0.0f, height);
    relayout();
}

float Label::getLineHeight() const {
    if (lineHeight_ > 0) return lineHeight_;
    // fontLineHeight_ is filled by relayout(); until the first one the cache is asked instead.
    if (laidOut_) return fontLineHeight_;
    return static_cast<float>(GlyphCache::instance().lineHeight(
        FontResolver::instance().resolve(config_.fontFilePath), pixelSize()));
}

int Label::pixelSize() const {
    // Rounded to whole pixels and at least 1: 12.5 gives 13, 0 gives 1.
    return std::max(1, static_cast<int>(std::lround(config_.fontSize)));
}

// Calls emit with each line of the text as drawn, views into text_.
template <class Emit> void Label::wrap(int font, int size, Emit&& emit) const {
    // A fixed width takes precedence over the maximum line width. The outline takes its size on
    // both sides, so a width of 100 with an outline of 2 leaves 96 for the glyphs. A limit of zero
    // or less means no wrapping, only the line breaks in the text count.
    float limit = dimensions_.width > 0 ? dimensions_.width : maxLineWidth_;
    limit -= 2.0f * static_cast<float>(config_.outlineSize);
    auto& cache = GlyphCache::instance();
    const std::string_view text(text_);
    size_t start = 0;
    // Runs for start == size too, so that a text ending in a line break yields a last empty line:
    // "a\n" gives "a" and "".
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        if (limit <= 0 || static_cast<float>(cache.measure(font, size, paragraph)) <= limit) {
            emit(paragraph);
        } else {
            size_t lineStart = 0;
            while (lineStart < paragraph.size()) {
                size_t fit = nextCharEnd(paragraph, lineStart); // at least one character per line
                size_t lastSpace = std::string_view::npos;
                // Takes in characters while the piece from lineStart still fits, remembering the
                // last space passed. `fit` stays on a character boundary, so no UTF-8 sequence is
                // cut in two.
                for (size_t i = fit; i < paragraph.size();) {
                    size_t next = nextCharEnd(paragraph, i);
                    if (static_cast<float>(
                            cache.measure(font, size, paragraph.substr(lineStart, next - lineStart))) > limit)
                        break;
                    if (paragraph[i] == ' ') lastSpace = i;
                    fit = next;
                    i = next;
                }
                // The limit fell inside a word, so the line goes back to the last space, which is
                // dropped. With room for four equally wide characters, "aa bb cc" stops after "aa
                // b", emits "aa" and goes on at "bb".
                if (fit < paragraph.size() && lastSpace != std::string_view::npos && lastSpace > lineStart &&
                    paragraph[fit] != ' ') {
                    emit(paragraph.substr(lineStart, lastSpace - lineStart));
                    lineStart = lastSpace + 1;
                } else {
                    // Here the rest fits, the cut falls just before a space, or a word is longer
                    // than the line and is split where it stops fitting. Spaces at the cut are
                    // skipped so that they don't indent the next line.
                    emit(paragraph.substr(lineStart, fit - lineStart));
                    lineStart = fit;
                    while (lineStart < paragraph.size() && paragraph[lineStart] == ' ')
                        ++lineStart;
                }
            }
        }
        if (end == text.size()) break;
        start = end + 1;
    }
}

void Label::relayout() {
    auto& cache = GlyphCache::instance();
    const int font = cache.fontId(FontResolver::instance().resolve(config_.fontFilePath));
    int size = pixelSize();
    int outline = std::max(0, config_.outlineSize);
    fontLineHeight_ = static_cast<float>(cache.lineHeight(font, size));
    // Set after fontLineHeight_ and before getLineHeight(), which reads both.
    laidOut_ = true;
    float lh = getLineHeight();
    lines_.clear();
    if (!text_.empty()) {
        wrap(font, size, [&](std::string_view text) {
            lines_.push_back({cache.run(font, size, outline, text), 0});
        });
    }
    float ow = 2.0f * static_cast<float>(outline);
    float widest = 0;
    for (size_t i = 0; i < lines_.size(); ++i)
        widest = std::max(widest, static_cast<float>(lines_[i].run.width) + ow);
    float blockHeight = lines_.empty() ? 0 : static_cast<float>(lines_.size()) * lh + ow;
    // Each axis is decided on its own: a given dimension is kept even if the text is larger,
    // otherwise the text's extent is used.
    Size size2(dimensions_.width > 0 ? dimensions_.width : widest,
               dimensions_.height > 0 ? dimensions_.height : blockHeight);
    // With a height of 100 and a block of 40, the block's top is at 100, 70 or 40 for Top, Center
    // and Bottom.
    switch (vAlignment_) {
    case TextVAlignment::Top: blockTop_ = size2.height; break;
    case TextVAlignment::Center: blockTop_ = (size2.height + blockHeight) / 2; break;
    case TextVAlignment::Bottom: blockTop_ = blockHeight; break;
    }
    for (size_t i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        float w = static_cast<float>(line.run.width) + ow;
        // Centred lines are floored to a whole unit: a line of 41 in a width of 100 starts at 29,
        // not 29.5.
        line.x = hAlignment_ == TextHAlignment::Left     ? 0
                 : hAlignment_ == TextHAlignment::Center ? std::floor((size2.width - w) / 2)
                                                         : size2.width - w;
    }
    setContentSize(size2);
}

void Label::draw(Renderer& renderer, const VisitState& state) {
    if (lines_.empty() || state.opacity == 0) return;
    auto outline = static_cast<float>(std::max(0, config_.outlineSize));
    float lh = getLineHeight();
    // The node's colour and opacity from the visit are multiplied into the label's own colours,
    // for the text and the outline alike.
    Color4B fill(mul255(textColor_.r, state.color.r), mul255(textColor_.g, state.color.g),
                 mul255(textColor_.b, state.color.b), mul255(textColor_.a, state.opacity));
    Color4B border(mul255(outlineColor_.r, state.color.r), mul255(outlineColor_.g, state.color.g),
                   mul255(outlineColor_.b, state.color.b), mul255(outlineColor_.a, state.opacity));
    float top = blockTop_;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        // Drawn before the fill, which then covers the inner part of the outline.
        if (line.run.outline && outline > 0) {
            const Texture& t = *line.run.outline;
            Size s = t.getContentSize();
            renderer.drawTexture(t, Rect({0, 0}, s), state.toTarget.apply({line.x, top}),
                                 state.toTarget.apply({line.x + s.width, top - s.height}), border,
                                 BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
        }
        if (line.run.fill) {
            const Texture& t = *line.run.fill;
            Size s = t.getContentSize();
            // The outline texture starts at the line's corner, the fill lies inside it by the
            // outline's size, to the right and down.
            float x = line.x + outline, y = top - outline;
            renderer.drawTexture(t, Rect({0, 0}, s), state.toTarget.apply({x, y}),
                                 state.toTarget.apply({x + s.width, y - s.height}), fill,
                                 BlendFunc::ALPHA_NON_PREMULTIPLIED, true);
        }
        top -= lh;
    }
}

} // namespace engine
