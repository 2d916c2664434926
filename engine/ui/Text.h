#pragma once

#include <memory>
#include <string>

#include "engine/render/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A TrueType text as a widget. Its content size follows the text, or is the
// fixed text area when one is set (lines then wrap at its width and align
// inside it).
class Text : public Widget {
public:
    static std::shared_ptr<Text> create();
    static std::shared_ptr<Text> create(const std::string& text, const std::string& fontFile, float fontSize);

    Text();

    void setString(const std::string& text);
    const std::string& getString() const { return label_->getString(); }
    void setFontName(const std::string& fontFile);
    const std::string& getFontName() const { return label_->getTTFConfig().fontFilePath; }
    void setFontSize(float size);
    float getFontSize() const { return label_->getTTFConfig().fontSize; }
    void setTextColor(Color4B color) { label_->setTextColor(color); }
    Color4B getTextColor() const { return label_->getTextColor(); }
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const { return label_->getHorizontalAlignment(); }
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const { return label_->getVerticalAlignment(); }
    // A zero size lets the content size follow the text again.
    void setTextAreaSize(const Size& size);
    Size getTextAreaSize() const { return label_->getDimensions(); }
    void enableOutline(Color4B color, int width);
    void disableEffect();

    // `format` with its first "%s" replaced by `value` and "%%" shown as
    // "%"; nothing else is interpreted, so a format that comes with content
    // is safe to apply. A format without "%s" comes back unchanged.
    static std::string applyFormat(const std::string& format, const std::string& value);

    // The label that draws the text, for what the widget does not forward.
    Label& label() { return *label_; }
    const Label& label() const { return *label_; }

    void draw(Renderer& renderer, const VisitState& state) override;

private:
    void followLabel();

    std::shared_ptr<Label> label_;
};

} // namespace engine::ui
