/*
 * Edits text kept as UTF-8 and draws it through a label that is not a child node but is drawn by
 * visit(). A press calls beginEditing(), which registers the key and outside-touch listeners and
 * starts the host's text input; endEditing() undoes all three. Typed text goes through filtered(),
 * then changeText(), which cuts it, refreshes the label and tells the delegate. A delegate call
 * may release the box, so sharedFromThis() holds it meanwhile, and the box must be owned by a
 * shared_ptr.
 */
#include "engine/ui/EditBox.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/HostServices.h"
#include "engine/render/Renderer.h"

namespace engine::ui {

namespace {

// Bytes of the UTF-8 character starting with `lead`.
size_t charLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Steps from lead byte to lead byte, so the 3 bytes of "aé" count as 2.
size_t charCount(const std::string& text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += charLength(static_cast<unsigned char>(text[i])))
        ++n;
    return n;
}

// Before every edit box and dialog listener, so a touch anywhere is seen.
constexpr int kOutsideTouchPriority = -100000;

} // namespace

std::shared_ptr<EditBox> EditBox::create(Size size, const std::string& backgroundFile,
                                         const Rect& capInsets) {
    auto box = std::make_shared<EditBox>();
    box->setContentSize(size);
    if (!backgroundFile.empty()) box->setBackground(backgroundFile, capInsets);
    return box;
}

EditBox::EditBox()
    : label_(Label::create()), keyListener_(EventListenerKeyboard::create()),
      outsideListener_(EventListenerTouchOneByOne::create()) {
    setTouchEnabled(true);
    label_->setAnchorPoint({0, 0.5f});
    addTouchEventListener([this](Widget* w, TouchEventType type) { onPress(w, type); });
    keyListener_->onTextInput = [this](const std::string& text, Event*) {
        if (editing_) insertText(text);
    };
    keyListener_->onKeyPressed = [this](KeyCode key, Event*) {
        if (!editing_) return;
        if (key == KeyCode::Backspace) deleteBackward();
        if (key == KeyCode::Enter) {
            // endEditing() reports to the delegate, which may drop the last reference to the box;
            // `keep` holds it so that delegate_ can still be read. The delegate hears that editing
            // ended before it hears the return.
            auto keep = sharedFromThis();
            endEditing();
            if (delegate_) delegate_->editBoxReturn(this);
        }
    };
    outsideListener_->onTouchBegan = [this](Touch* touch, Event*) {
        if (editing_ && !hitTest(touch->getLocation())) {
            auto keep = sharedFromThis();
            endEditing();
        }
        // Not claiming the touch lets whatever lies under it still react to the tap that ended
        // editing.
        return false;
    };
    refreshLabel();
}

EditBox::~EditBox() {
    // Without a live Director there is no dispatcher to take the listeners from. This does not go
    // through endEditing(), so the delegate hears nothing.
    if (!Director::isAlive()) return;
    auto& dispatcher = Director::instance().getEventDispatcher();
    dispatcher.removeEventListener(keyListener_);
    dispatcher.removeEventListener(outsideListener_);
    if (editing_) HostServices::current().stopTextInput();
}

void EditBox::setBackground(const std::string& fileName, const Rect& capInsets) {
    background_.setCapInsets(capInsets);
    background_.load(fileName);
    // A nine-slice without insets keeps the middle third stretchable.
    if (!background_.isNineSlice() && !background_.empty()) {
        // The thirds can only be worked out once the picture is loaded: 90 by 60 gives a middle of
        // 30 by 20 starting at (30, 20).
        Size s = background_.naturalSize();
        background_.setCapInsets(Rect(s.width / 3, s.height / 3, s.width / 3, s.height / 3));
    }
}

void EditBox::setBackgroundTexture(TexturePtr texture, const Rect& capInsets) {
    background_.setCapInsets(capInsets);
    background_.setTexture(std::move(texture));
    if (!background_.isNineSlice() && !background_.empty()) {
        Size s = background_.naturalSize();
        background_.setCapInsets(Rect(s.width / 3, s.height / 3, s.width / 3, s.height / 3));
    }
}

std::string EditBox::limited(const std::string& text) const {
    if (maxLength_ <= 0) return text;
    size_t i = 0, n = 0;
    while (i < text.size() && n < static_cast<size_t>(maxLength_)) {
        i += charLength(static_cast<unsigned char>(text[i]));
        ++n;
    }
    // With a maximum of 2, "aéb" (4 bytes) stops at i = 3 and gives "aé". A last character with
    // bytes missing can push i past the end, hence the min.
    return text.substr(0, std::min(i, text.size()));
}

std::string EditBox::filtered(const std::string& typed) const {
    std::string out;
    for (char c : typed) {
        bool digit = c >= '0' && c <= '9';
        // `continue` goes on to the next byte and drops this one, while `break` only leaves the
        // switch and keeps it. Bytes are judged one by one, not the entry as a whole: Numeric
        // turns "1a2" into "12", and Decimal lets "1-2" through.
        switch (inputMode_) {
        case InputMode::Numeric:
            if (!digit) continue;
            break;
        case InputMode::Decimal:
            if (!digit && c != '.' && c != '-') continue;
            break;
        case InputMode::PhoneNumber:
            if (!digit && c != '+' && c != '-' && c != ' ' && c != '(' && c != ')') continue;
            break;
        case InputMode::Any: break;
        default:
            if (c == '\n' || c == '\r') continue;
            break;
        }
        out += c;
    }
    return out;
}

// Text set by the program is cut but not filtered by the input mode.
void EditBox::setText(const std::string& text) {
    text_ = limited(text);
    refreshLabel();
}

void EditBox::changeText(std::string text) {
    text = limited(text);
    // Typing at the end of a full box is cut back to the same text and stops here, with no report.
    if (text == text_) return;
    text_ = std::move(text);
    refreshLabel();
    auto keep = sharedFromThis();
    if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

void EditBox::insertText(const std::string& typed) {
    std::string add = filtered(typed);
    if (add.empty()) return;
    changeText(text_ + add);
}

void EditBox::deleteBackward() {
    if (text_.empty()) return;
    size_t end = text_.size() - 1;
    // Continuation bytes have the form 10xxxxxx; stepping back over them finds the lead byte. In
    // "aé" `end` goes from 2 to 1, leaving "a".
    while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80)
        --end;
    changeText(text_.substr(0, end));
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refreshLabel();
}

void EditBox::setFont(const std::string& fontFile, float size) {
    // The label's font setup is replaced as a whole, so the outline size is carried over.
    label_->setTTFConfig(TTFConfig(fontFile, size, label_->getTTFConfig().outlineSize));
    refreshLabel();
}

void EditBox::setFontName(const std::string& fontFile) {
    setFont(fontFile, label_->getTTFConfig().fontSize);
}

void EditBox::setFontSize(float size) {
    setFont(label_->getTTFConfig().fontFilePath, size);
}

void EditBox::setFontColor(Color4B color) {
    fontColor_ = color;
    refreshLabel();
}

void EditBox::setPlaceholderFontColor(Color4B color) {
    placeholderColor_ = color;
    refreshLabel();
}

void EditBox::setMaxLength(int characters) {
    maxLength_ = characters;
    text_ = limited(text_);
    refreshLabel();
}

void EditBox::setInputFlag(InputFlag flag) {
    password_ = flag == InputFlag::Password;
    refreshLabel();
}

std::string EditBox::getDisplayedText() const {
    if (text_.empty()) return placeholder_;
    if (!password_) return text_;
    std::string dots;
    // Counts characters, not bytes, so "é1" shows two dots.
    for (size_t i = charCount(text_); i > 0; --i)
        dots += "\u25CF";
    return dots;
}

void EditBox::refreshLabel() {
    label_->setString(getDisplayedText());
    label_->setTextColor(text_.empty() ? placeholderColor_ : fontColor_);
    // The label is anchored at its left middle, so in a box 40 high it goes to (8, 20).
    label_->setPosition(kPadding, getContentSize().height / 2);
}

void EditBox::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    if (label_) refreshLabel();
}

void EditBox::onPress(Widget*, TouchEventType type) {
    if (type == TouchEventType::Ended && !editing_) beginEditing();
}

void EditBox::beginEditing() {
    if (editing_) return;
    editing_ = true;
    auto& dispatcher = Director::instance().getEventDispatcher();
    if (!keyListener_->isRegistered()) dispatcher.addEventListenerWithSceneGraphPriority(keyListener_, this);
    if (!outsideListener_->isRegistered())
        dispatcher.addEventListenerWithFixedPriority(outsideListener_, kOutsideTouchPriority);
    HostServices::current().startTextInput();
    auto keep = sharedFromThis();
    if (delegate_) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::endEditing() {
    if (!editing_) return;
    // Cleared first, so an endEditing() from the delegate does nothing, and a beginEditing() from
    // there can start afresh.
    editing_ = false;
    auto& dispatcher = Director::instance().getEventDispatcher();
    dispatcher.removeEventListener(keyListener_);
    dispatcher.removeEventListener(outsideListener_);
    HostServices::current().stopTextInput();
    auto keep = sharedFromThis();
    if (delegate_) delegate_->editBoxEditingDidEnd(this);
}

void EditBox::onExit() {
    // A box that leaves the scene must not keep the host's text input on.
    endEditing();
    Widget::onExit();
}

void EditBox::draw(Renderer& renderer, const VisitState& state) {
    background_.draw(renderer, state, getContentSize());
}

void EditBox::visit(Renderer& renderer, const VisitState& parentState) {
    if (!isVisible()) return;
    Widget::visit(renderer, parentState);
    // The text goes over the background and any children, inside the box.
    VisitState own = ownState(parentState);
    const Size& size = getContentSize();
    renderer.pushClip(own.toTarget.apply({0, 0}), own.toTarget.apply({size.width, size.height}));
    VisitState labelState = own;
    // As the label is not a child, its own transform has to be joined to the box's here.
    labelState.toTarget = own.toTarget.then(label_->nodeToParentTransform());
    label_->draw(renderer, labelState);
    renderer.popClip();
}

} // namespace engine::ui
