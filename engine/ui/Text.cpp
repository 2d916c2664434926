/*
 * Draws a string through a Label that the widget owns and calls itself from draw(). Each setter
 * here changes the label first and then copies its size into the widget, so layout and hit tests
 * use the box of the text as it now stands. Text, font and alignment live in the label alone; the
 * widget keeps no second copy.
 */
#include "engine/ui/Text.h"

namespace engine::ui {

std::shared_ptr<Text> Text::create() {
    return std::make_shared<Text>();
}

std::shared_ptr<Text> Text::create(const std::string& text, const std::string& fontFile, float fontSize) {
    auto widget = create();
    // The font goes in before the string, so the one size copy in setString covers both changes.
    widget->label_->setTTFConfig(TTFConfig(fontFile, fontSize));
    widget->setString(text);
    return widget;
}

Text::Text() : label_(Label::create()) {
    label_->setAnchorPoint({0, 0});
    followLabel();
}

void Text::followLabel() {
    Widget::setContentSize(label_->getContentSize());
}

void Text::setString(const std::string& text) {
    label_->setString(text);
    followLabel();
}

void Text::setFontName(const std::string& fontFile) {
    TTFConfig config = label_->getTTFConfig();
    config.fontFilePath = fontFile;
    label_->setTTFConfig(config);
    followLabel();
}

void Text::setFontSize(float size) {
    TTFConfig config = label_->getTTFConfig();
    config.fontSize = size;
    label_->setTTFConfig(config);
    followLabel();
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    label_->setHorizontalAlignment(alignment);
    followLabel();
}

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    label_->setVerticalAlignment(alignment);
    followLabel();
}

void Text::setTextAreaSize(const Size& size) {
    label_->setDimensions(size.width, size.height);
    followLabel();
}

void Text::enableOutline(Color4B color, int width) {
    label_->enableOutline(color, width);
    followLabel();
}

void Text::disableEffect() {
    label_->disableEffect();
    followLabel();
}

// Makes one pass and never scans the inserted value, so a "%s" inside it stays as text. With value
// "5", "%%s %s %s" gives "%s 5 %s": the first pair becomes "%", and only the first real "%s" is
// filled. A lone "%" at the end is copied.
std::string Text::applyFormat(const std::string& format, const std::string& value) {
    std::string out;
    bool filled = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            char next = format[i + 1];
            if (next == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (next == 's' && !filled) {
                out += value;
                filled = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

void Text::draw(Renderer& renderer, const VisitState& state) {
    label_->draw(renderer, state);
}

} // namespace engine::ui
