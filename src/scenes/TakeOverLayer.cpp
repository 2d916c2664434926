/*
 * Runs a modal dialog as a small state machine. disp() builds the content and installs the input,
 * update() takes the dialog from opening to idle and from closing to closed, and the stored result
 * then goes to the callback. Buttons and the back key count only while idle, so a press during
 * either animation is dropped and the result cannot change once closing has begun. The end of each
 * animation is judged by progress_, which update() advances by step_ per frame whatever the frame
 * time.
 */
#include "src/scenes/TakeOverLayer.h"

#include "engine/core/Director.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"
#include "engine/ui/Widget.h"
#include "src/story/AudioHelper.h"
#include "src/story/StageProgress.h"

namespace {

constexpr engine::Color4B kDimColor{0, 0, 0, 192};
constexpr engine::Color4B kCodeColor{255, 85, 116, 255};
constexpr int kButtonSound = 1;

std::string layoutFile(const std::string& kind) {
    std::string file = TakeOverLayer::kLayoutFormat;
    // "TakeOverFin" gives "images/menu/TakeOverFin.csb". The format must keep its "%s": without it
    // find() returns npos and replace() throws.
    return file.replace(file.find("%s"), 2, kind);
}

bool isConfirm(const std::string& kind) {
    return kind == TakeOverLayer::kKindConfirm;
}

} // namespace

std::shared_ptr<TakeOverLayer> TakeOverLayer::create() {
    return std::make_shared<TakeOverLayer>();
}

void TakeOverLayer::disp(std::function<void(int)> callback, const std::string& kind,
                         const std::string& text) {
    callback_ = std::move(callback);
    // Only the content is built in change(); the listeners and the update schedule are set up once
    // here and serve later contents too, as does callback_.
    change(kind, text);
    installListeners();
    scheduleUpdate();
}

void TakeOverLayer::change(const std::string& kind, const std::string& text) {
    kind_ = kind;
    // wireButton() adds bits to the mask, so those of the previous content have to be cleared
    // first.
    mask_ = 0;
    if (root_) root_->removeFromParent();
    if (dim_) dim_->removeFromParent();
    codeLabel_.reset();
    buildContent(text);
    state_ = STATE_OPENING;
    progress_ = 0;
    step_ = kOpenStep;
    growIn(*root_);
}

void TakeOverLayer::buildContent(const std::string& text) {
    root_ = engine::LayoutLoader::createNode(layoutFile(kind_));
    if (!root_) {
        // The loader logged why. An empty dialog must still let the user on:
        // the back key closes it as its OK would.
        root_ = engine::Node::create();
    }
    root_->setPosition(engine::Vec2());
    addChild(root_, 0);
    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    // The dimming is a child of the dialog, not of root_, so it keeps covering the screen while
    // root_ grows and shrinks. Depth -1 puts it behind the layout.
    dim_ = engine::ColorLayer::create(kDimColor, visible.width, visible.height);
    dim_->setPosition(director.getVisibleOrigin());
    addChild(dim_, -1);

    wireButton("bt_ok", kOk);
    if (isConfirm(kind_)) {
        wireButton("bt_cancel", kCancel);
        // The label goes into the placeholder's own parent, where the copied position means the
        // same spot. Without the placeholder codeLabel_ stays null.
        if (auto place = root_->findChildByNameRecursive(kCodeNode)) {
            codeLabel_ =
                engine::Label::createWithTTF(text, kFont, kCodeFontSize, {}, engine::TextHAlignment::Center);
            codeLabel_->setTextColor(kCodeColor);
            codeLabel_->setPosition(place->getPosition());
            place->getParent()->addChild(codeLabel_, place->getLocalZOrder() + 1);
        }
    }
}

void TakeOverLayer::wireButton(const char* name, int bit) {
    auto button = root_->findChildByNameRecursive<engine::ui::Widget>(name);
    if (!button) return;
    // Only a button that was found sets its bit, so mask_ tells onBackKey() what the user can
    // really press.
    mask_ |= bit;
    button->setTouchEnabled(true);
    button->addTouchEventListener([this, bit](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
        if (type != engine::ui::Widget::TouchEventType::Ended || state_ != STATE_IDLE) return;
        AudioHelper::getInstance()->playSE(kButtonSound, 0);
        close(bit);
    });
}

// The back key is the confirmation's cancel. A layout that came without
// any button would hold the screen for good, so there it closes as OK.
void TakeOverLayer::onBackKey() {
    if (state_ != STATE_IDLE) return;
    // The confirmation with both buttons has mask 2 + 4 = 6, so back cancels. A message with only
    // "bt_ok" has 2: neither branch applies and the button must be pressed.
    if (mask_ & kCancel) {
        close(kCancel);
    } else if (mask_ == 0) {
        close(isConfirm(kind_) ? kCancel : kOk);
    }
}

void TakeOverLayer::close(int result) {
    if (state_ != STATE_IDLE || !root_) return;
    state_ = STATE_CLOSING;
    result_ = result;
    progress_ = 0;
    step_ = kCloseStep;
    shrinkOut(*root_);
}

void TakeOverLayer::update(float) {
    switch (state_) {
    case STATE_OPENING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) state_ = STATE_IDLE;
        break;
    case STATE_CLOSING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) {
            // Set before the callback runs, so a further update() cannot deliver the result twice.
            // The callback may drop the opener's pointer to this dialog, so no member is touched
            // after it.
            state_ = STATE_CLOSED;
            finish(callback_, result_);
        }
        break;
    default: break;
    }
}
