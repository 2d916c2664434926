#pragma once

#include "engine/core/Layer.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Label;
namespace ui {
class Text;
class Widget;
} // namespace ui
} // namespace engine

// The modal "are you sure" dialog of the choice controllers: a caption, a
// question, the picked item and up to three buttons (close, OK, cancel). It
// grows in from the screen centre, swallows every touch while it is open,
// and after shrinking away reports the bit of the button that closed it.
class SelectConfirmDialogLayer : public engine::Layer {
public:
    // Button bits: the flags of disp and the result reported.
    static constexpr int kClose = 1;
    static constexpr int kOk = 2;
    static constexpr int kCancel = 4;
    // What both choice controllers ask for.
    static constexpr int kOkCancel = kOk | kCancel;
    static constexpr const char* kLayoutFile = "images/adv/SelectConfirmDialog.csb";
    static constexpr const char* kCaption = "選択肢確認";
    static constexpr const char* kQuestion = "以下の選択肢でよいですか？";

    enum State { STATE_IDLE = 0, STATE_OPENING = 1, STATE_CLOSING = 2 };

    static std::shared_ptr<SelectConfirmDialogLayer> create();
    ~SelectConfirmDialogLayer() override;

    // Shows the dialog (add it to its parent first, so that it is running).
    void disp(std::function<void(int)> callback, const std::string& caption, const std::string& text,
              const std::string& item, int flags);
    // Starts closing with `result` (a button bit); ignored while opening or
    // closing and for 0.
    void close(int result);

    void update(float dt) override;
    void onExit() override;

    // The layout's buttons (null when the layout lacks them), for tools that
    // press them as a reader would.
    engine::ui::Widget* okButton() const { return okButton_.get(); }
    engine::ui::Widget* cancelButton() const { return cancelButton_.get(); }
    engine::ui::Widget* closeButton() const { return closeButton_.get(); }

    std::shared_ptr<engine::EventListenerTouchOneByOne> touchListener;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener;
    std::shared_ptr<engine::Node> root;
    std::shared_ptr<engine::Label> textLabel; // made when the layout has no "text"
    std::shared_ptr<engine::Label> itemLabel; // made when the layout has no "item"
    int flags = 0;
    std::function<void(int)> callback;
    int state = STATE_IDLE;
    int result = 0;
    float progress = 0;
    float step = 0;

private:
    void buildLayout();
    void placeButtons();
    void setTexts(const std::string& caption, const std::string& text, const std::string& item);
    void wireButton(const std::shared_ptr<engine::ui::Widget>& button, int bit);
    void installListeners();
    void removeListeners();
    void runScale(bool opening);
    bool advance();
    void finishClosing();

    std::shared_ptr<engine::ui::Widget> closeButton_;
    std::shared_ptr<engine::ui::Widget> okButton_;
    std::shared_ptr<engine::ui::Widget> cancelButton_;
    std::shared_ptr<engine::Node> window_;
};
