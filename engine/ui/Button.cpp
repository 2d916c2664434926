/*
 * Draws one of three pictures over the widget's content size, chosen afresh in each draw() from
 * the bright and highlighted state. Loading or setting the normal picture goes through
 * followNormalSize(), so the button takes that picture's size until a caller's setContentSize()
 * fixes it. The pressed and disabled pictures have no say in the size.
 */
#include "engine/ui/Button.h"

namespace engine::ui {

std::shared_ptr<Button> Button::create() {
    return std::make_shared<Button>();
}

std::shared_ptr<Button> Button::create(const std::string& normal, const std::string& pressed,
                                       const std::string& disabled) {
    auto button = create();
    button->loadTextures(normal, pressed, disabled);
    return button;
}

Button::Button() {
    setTouchEnabled(true);
}

bool Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled) {
    // Each load runs into its own variable: chaining the calls with && would skip the later
    // pictures once one failed.
    bool a = loadTextureNormal(normal);
    bool b = loadTexturePressed(pressed);
    bool c = loadTextureDisabled(disabled);
    return a && b && c;
}

bool Button::loadTextureNormal(const std::string& fileName) {
    // load() runs before the empty test, so an empty name still reaches the picture and then
    // counts as success.
    bool ok = normal_.load(fileName) || fileName.empty();
    followNormalSize();
    return ok;
}

bool Button::loadTexturePressed(const std::string& fileName) {
    return pressed_.load(fileName) || fileName.empty();
}

bool Button::loadTextureDisabled(const std::string& fileName) {
    return disabled_.load(fileName) || fileName.empty();
}

void Button::setTextureNormal(TexturePtr texture) {
    normal_.setTexture(std::move(texture));
    followNormalSize();
}

void Button::setTexturePressed(TexturePtr texture) {
    pressed_.setTexture(std::move(texture));
}

void Button::setTextureDisabled(TexturePtr texture) {
    disabled_.setTexture(std::move(texture));
}

void Button::setCapInsets(const Rect& insets) {
    normal_.setCapInsets(insets);
    pressed_.setCapInsets(insets);
    disabled_.setCapInsets(insets);
}

void Button::setContentSize(const Size& size) {
    fixedSize_ = true;
    Widget::setContentSize(size);
}

// Calls the Widget version, as the button's own setContentSize() would set fixedSize_ and stop
// later pictures from being followed.
void Button::followNormalSize() {
    if (!fixedSize_ && !normal_.empty()) Widget::setContentSize(normal_.naturalSize());
}

Button::Look Button::currentLook() const {
    // Not bright wins over highlighted, so a disabled button held down still draws as disabled.
    if (!isBright()) return Look::Disabled;
    if (isHighlighted()) return Look::Pressed;
    return Look::Normal;
}

void Button::draw(Renderer& renderer, const VisitState& state) {
    const Size& size = getContentSize();
    switch (currentLook()) {
    case Look::Normal: normal_.draw(renderer, state, size); break;
    case Look::Pressed: (pressed_.empty() ? normal_ : pressed_).draw(renderer, state, size); break;
    case Look::Disabled:
        if (!disabled_.empty()) {
            disabled_.draw(renderer, state, size);
        } else {
            // The tint is halved on a copy, as `state` is const; alpha stays. White 255 becomes
            // 127 in each channel.
            VisitState grey = state;
            grey.color = {static_cast<uint8_t>(state.color.r / 2), static_cast<uint8_t>(state.color.g / 2),
                          static_cast<uint8_t>(state.color.b / 2)};
            normal_.draw(renderer, grey, size);
        }
        break;
    }
}

} // namespace engine::ui
