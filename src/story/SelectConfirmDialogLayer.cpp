/*
 * Shows a modal question and reports one answer through a callback. disp builds the layout, fills
 * in the texts, wires the buttons, starts the growing animation and schedules update, which counts
 * the opening down to idle. Idle is the state in which close accepts an answer from a button or
 * the back key. close stores the result and shrinks the window; when update has counted that out,
 * finishClosing calls the callback and takes the layer off its parent.
 */
#include "src/story/SelectConfirmDialogLayer.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/render/Label.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "src/platform/CommonUtil.h"
#include "src/story/AudioHelper.h"
#include "src/story/ChoiceLayout.h"
#include "src/story/StageProgress.h"

namespace {

constexpr const char* kFontFile = "FOT-SeuratProN-L.ttf";
constexpr float kTextFontSize = 32.0f;
constexpr float kTextMargin = 20.0f;
constexpr float kScaleSeconds = 0.25f;
// Sixteen updates last about 0.27 s at 60 a second, just longer than the 0.25 s scaling, so
// answers are accepted once the window stands still. Closing takes 17 for the same reason.
constexpr float kOpenStep = 1.0f / 16;
constexpr float kCloseStep = 1.0f / 17;
constexpr engine::Color4B kItemColor{255, 255, 0, 255};

// Keeps the left edge of a centre-anchored text or label where it was.
void setStringAlignLeft(engine::Node* node, const std::string& text) {
    // A layout may supply the text node as either type; a node of neither type keeps its string.
    if (auto* widget = dynamic_cast<engine::ui::Text*>(node)) {
        CommonUtil::setStringAlignLeft(widget, text);
    } else if (auto* label = dynamic_cast<engine::Label*>(node)) {
        CommonUtil::setStringAlignLeft(label, text);
    }
}

} // namespace

std::shared_ptr<SelectConfirmDialogLayer> SelectConfirmDialogLayer::create() {
    return std::make_shared<SelectConfirmDialogLayer>();
}

SelectConfirmDialogLayer::~SelectConfirmDialogLayer() {
    removeListeners();
}

void SelectConfirmDialogLayer::disp(std::function<void(int)> onResult, const std::string& caption,
                                    const std::string& text, const std::string& item, int buttonFlags) {
    flags = buttonFlags;
    callback = std::move(onResult);
    // Comes first because the steps after it use the root and the button and window pointers found
    // here.
    buildLayout();
    placeButtons();
    setTexts(caption, text, item);
    wireButton(closeButton_, kClose);
    wireButton(okButton_, kOk);
    wireButton(cancelButton_, kCancel);
    runScale(true);
    installListeners();
    // While opening, close ignores answers; without scheduleUpdate below, the state would never
    // reach idle and no answer would count.
    state = STATE_OPENING;
    progress = 0;
    step = kOpenStep;
    scheduleUpdate();
}

void SelectConfirmDialogLayer::buildLayout() {
    // A repeated disp replaces the earlier layout instead of stacking a second one on it.
    if (root) root->removeFromParent();
    root = ChoiceLayout::load(kLayoutFile);
    addChild(root, 0);
    // A node that is absent or not a widget gives null here, and the later steps skip that button.
    closeButton_ = std::dynamic_pointer_cast<engine::ui::Widget>(root->findChildByNameRecursive("close"));
    cancelButton_ = std::dynamic_pointer_cast<engine::ui::Widget>(root->findChildByNameRecursive("cancel"));
    okButton_ = std::dynamic_pointer_cast<engine::ui::Widget>(root->findChildByNameRecursive("ok"));
    window_ = root->findChildByNameRecursive("window");
}

// A lone OK or a lone cancel moves to the middle of the window.
void SelectConfirmDialogLayer::placeButtons() {
    if (!window_) return;
    // The mask leaves the close bit out of the comparison, so a close button does not stop a lone
    // OK from being centred.
    if ((flags & kOkCancel) == kOk && okButton_) okButton_->setPositionX(window_->getPositionX());
    if ((flags & kOkCancel) == kCancel && cancelButton_) cancelButton_->setPositionX(window_->getPositionX());
}

void SelectConfirmDialogLayer::setTexts(const std::string& caption, const std::string& text,
                                        const std::string& item) {
    ChoiceLayout::setNodeString(root->findChildByNameRecursive("caption").get(), caption);

    const engine::Vec2 windowPosition = window_ ? window_->getPosition() : engine::Vec2();
    const engine::Size windowSize = window_ ? window_->getContentSize() : engine::Size();
    const auto makeLabel = [&](const std::string& string, engine::Color4B color, engine::Vec2 at) {
        auto label = engine::Label::createWithTTF(engine::TTFConfig(kFontFile, kTextFontSize), string);
        label->setTextColor(color);
        label->setAlignment(engine::TextHAlignment::Center); // a card's lines stay centred
        const float width = label->getContentSize().width;
        const float room = windowSize.width - kTextMargin;
        // Narrows a label that is too wide, leaving its height alone: a window of 620 leaves room
        // for 600, so a label of 750 gets scale 0.8. The check on room avoids a zero or negative
        // scale for a very small window.
        if (window_ && width > room && room > 0) label->setScaleX(room / width);
        label->setPosition(at);
        root->addChild(label, 1);
        return label;
    };

    if (auto node = root->findChildByNameRecursive("text")) {
        setStringAlignLeft(node.get(), text);
    } else {
        // Without a text node in the layout, the question goes a quarter of the window's height
        // above the window's position, and the item below goes at that position itself.
        textLabel = makeLabel(text, engine::Color4B::WHITE,
                              {windowPosition.x, windowPosition.y + windowSize.height / 4});
    }
    if (auto node = root->findChildByNameRecursive("item")) {
        ChoiceLayout::setNodeString(node.get(), item);
    } else {
        itemLabel = makeLabel(item, kItemColor, windowPosition);
    }
}

void SelectConfirmDialogLayer::wireButton(const std::shared_ptr<engine::ui::Widget>& button, int bit) {
    if (!button) return;
    // The same bit selects the button in flags and is the result it reports, so a button that was
    // not asked for is hidden and cannot answer.
    button->setVisible((flags & bit) != 0);
    if (!button->isVisible()) {
        button->setTouchEnabled(false);
        return;
    }
    button->setTouchEnabled(true);
    button->addTouchEventListener([this, bit](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
        if (type != engine::ui::Widget::TouchEventType::Ended) return;
        AudioHelper::getInstance()->playSE(1, 0);
        close(bit);
    });
}

// The root grows out of (or shrinks into) the screen centre; scaling about
// its corner while that corner moves keeps the centre still.
void SelectConfirmDialogLayer::runScale(bool opening) {
    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 centre(visible.width / 2, visible.height / 2);
    // Stops a leftover animation from pulling against the new one.
    root->stopAllActions();
    if (opening) {
        root->setScale(0);
        root->setPosition(centre);
        // With a centre of (320, 480), at half scale the root is at (160, 240), and its middle is
        // drawn at 160 + 0.5 x 320 = 320, still the centre.
        root->runAction(engine::Spawn::create(engine::ScaleTo::create(kScaleSeconds, 1.0f),
                                              engine::MoveTo::create(kScaleSeconds, engine::Vec2())));
    } else {
        root->setScale(1);
        root->runAction(engine::Spawn::create(engine::ScaleTo::create(kScaleSeconds, 0.0f),
                                              engine::MoveTo::create(kScaleSeconds, centre)));
    }
}

// Every touch that reaches the dialog stops here; its own buttons sit above
// it in the scene graph and hear first. The back key answers "no".
void SelectConfirmDialogLayer::installListeners() {
    removeListeners();
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    touchListener = engine::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    dispatcher.addEventListenerWithSceneGraphPriority(touchListener, this);
    keyListener = engine::EventListenerKeyboard::create();
    keyListener->onKeyPressed = [this](engine::KeyCode key, engine::Event*) {
        // The key goes through close like a button, so it is ignored while the window opens or
        // closes.
        if (key == engine::KeyCode::Back) close((flags & kCancel) != 0 ? kCancel : kClose);
    };
    dispatcher.addEventListenerWithSceneGraphPriority(keyListener, this);
}

void SelectConfirmDialogLayer::removeListeners() {
    // The references are dropped even when the Director is gone, and a second call finds nothing
    // left to remove.
    if (engine::Director::isAlive()) {
        auto& dispatcher = engine::Director::instance().getEventDispatcher();
        if (touchListener) dispatcher.removeEventListener(touchListener);
        if (keyListener) dispatcher.removeEventListener(keyListener);
    }
    touchListener.reset();
    keyListener.reset();
}

void SelectConfirmDialogLayer::close(int closingResult) {
    // Idle is also the state before disp, hence the check for root. Once closing has begun,
    // further answers are refused, so the first one stands.
    if (closingResult == 0 || state != STATE_IDLE || !root) return;
    state = STATE_CLOSING;
    result = closingResult;
    progress = 0;
    step = kCloseStep;
    runScale(false);
}

bool SelectConfirmDialogLayer::advance() {
    progress += step;
    return stage_progress::reachedOne(progress);
}

void SelectConfirmDialogLayer::update(float) {
    switch (state) {
    case STATE_OPENING:
        if (advance()) state = STATE_IDLE;
        break;
    case STATE_CLOSING:
        if (advance()) finishClosing();
        break;
    default: break;
    }
}

void SelectConfirmDialogLayer::finishClosing() {
    state = STATE_IDLE;
    unscheduleUpdate();
    // The callback may drop the opener's reference; keep this layer alive
    // until it has left its parent.
    const auto self = sharedFromThis();
    // Moved into a local, the function stays alive while it runs even if the opener changes
    // callback, and it cannot be called twice.
    const auto report = std::move(callback);
    callback = nullptr;
    // Empty when the opener has withdrawn its callback; the layer then just removes itself.
    if (report) report(result);
    removeListeners();
    removeFromParent();
}

void SelectConfirmDialogLayer::onExit() {
    // The listeners' callbacks capture this layer, so they also go when someone else takes it out
    // of the scene before it has been answered.
    removeListeners();
    engine::Layer::onExit();
}
