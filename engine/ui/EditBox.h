#pragma once

#include <memory>
#include <string>

#include "engine/core/EventListenerKeyboard.h"
#include "engine/render/Label.h"
#include "engine/ui/EditBoxDelegate.h"
#include "engine/ui/Picture.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

// A one-box text field. A tap on it starts editing: the host's text input
// is switched on (SDL text input in the window, the script's "text" lines
// headless) and typed text arrives as text-input events; Backspace deletes
// the last character, Enter returns. A touch that begins elsewhere ends
// editing. The text is kept to the maximum length in UTF-8 characters.
// The background is a nine-slice picture stretched over the box; the text
// (or the placeholder while it is empty) is drawn left-aligned, centred
// vertically and clipped to the box.
class EditBox : public Widget {
public:
    enum class InputMode { Any, EmailAddress, Numeric, PhoneNumber, Url, Decimal, SingleLine };
    enum class InputFlag {
        Password,
        Sensitive,
        InitialCapsWord,
        InitialCapsSentence,
        InitialCapsAllCharacters
    };
    enum class KeyboardReturnType { Default, Done, Send, Search, Go, Next };

    // Null background name: no background.
    static std::shared_ptr<EditBox> create(Size size, const std::string& backgroundFile = "",
                                           const Rect& capInsets = {});

    EditBox();
    ~EditBox() override;

    void setBackground(const std::string& fileName, const Rect& capInsets = {});
    void setBackgroundTexture(TexturePtr texture, const Rect& capInsets = {});

    // Cut to the maximum length; does not report a change.
    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setFont(const std::string& fontFile, float size);
    void setFontName(const std::string& fontFile);
    void setFontSize(float size);
    void setFontColor(Color4B color);
    void setPlaceholderFontColor(Color4B color);
    // 0 or less: no limit.
    void setMaxLength(int characters);
    int getMaxLength() const { return maxLength_; }
    void setInputMode(InputMode mode) { inputMode_ = mode; }
    InputMode getInputMode() const { return inputMode_; }
    // Password shows every character as a dot; the other flags are for
    // on-screen keyboards and change nothing here.
    void setInputFlag(InputFlag flag);
    void setReturnType(KeyboardReturnType type) { returnType_ = type; }
    KeyboardReturnType getReturnType() const { return returnType_; }

    // Not owned; reset it before the delegate goes away.
    void setDelegate(EditBoxDelegate* delegate) { delegate_ = delegate; }
    EditBoxDelegate* getDelegate() const { return delegate_; }

    void beginEditing();
    void endEditing();
    bool isEditing() const { return editing_; }

    // What is drawn in the box now (the text, dots, or the placeholder).
    std::string getDisplayedText() const;

    void setContentSize(const Size& size) override;
    void onExit() override;
    void draw(Renderer& renderer, const VisitState& state) override;
    void visit(Renderer& renderer, const VisitState& parentState) override;

private:
    void onPress(Widget*, TouchEventType type);
    void insertText(const std::string& typed);
    void deleteBackward();
    void changeText(std::string text);
    std::string filtered(const std::string& typed) const;
    std::string limited(const std::string& text) const;
    void refreshLabel();

    Picture background_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<EventListenerKeyboard> keyListener_;
    std::shared_ptr<EventListenerTouchOneByOne> outsideListener_;
    std::string text_;
    std::string placeholder_;
    Color4B fontColor_ = Color4B::WHITE;
    Color4B placeholderColor_{128, 128, 128, 255};
    int maxLength_ = 0;
    InputMode inputMode_ = InputMode::SingleLine;
    KeyboardReturnType returnType_ = KeyboardReturnType::Default;
    bool password_ = false;
    bool editing_ = false;
    EditBoxDelegate* delegate_ = nullptr;

    static constexpr float kPadding = 8;
};

} // namespace engine::ui
