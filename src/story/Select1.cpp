/*
 * Runs one choice between items as a small state machine driven by update. prepare resets
 * everything, the setters fill captions and items, and start loads the layout and begins the
 * slide-in. Once the state is waiting, a touch, a confirmed dialog or choose leads to decide,
 * which starts the leaving animation. When that has run out, update drops the listener and the
 * layout and goes back to idle, while selectIndex and the item values stay readable through
 * chosenValue. setType and setOutline belong after prepare, which puts both back to their
 * defaults.
 */
#include "src/story/Select1.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Node.h"
#include "engine/core/Touch.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Widget.h"
#include "src/platform/CommonUtil.h"
#include "src/story/AudioHelper.h"
#include "src/story/ChoiceLayout.h"
#include "src/story/SelectConfirmDialogLayer.h"
#include "src/story/StageProgress.h"

#include <cstdio>

namespace {

// The fourth button starts after 0.3 s and slides for 0.3 s, so it rests at 0.6 s; 42 updates last
// 0.7 s at 60 a second.
constexpr float kAppearStep = 1.0f / 42; // buttons take touches 42 frames after start
// Sixty updates, one second at 60 a second, outlast the chosen item's 0.75 s fade; at that rate a
// step above 1/45 would remove the layout in mid-animation.
constexpr float kLeaveStep = 1.0f / 60;
constexpr float kSlideDelay = 0.1f; // between one button and the next
constexpr float kSlideSeconds = 0.3f;
constexpr float kSlideInRate = 3.0f;
constexpr float kSlideOutRate = 2.0f;
constexpr float kChosenSeconds = 0.75f;
constexpr float kChosenScale = 2.0f;
constexpr float kOutlineFontShrink = 4.0f;
constexpr int kOutlineWidth = 3;
constexpr int kLabelDepth = 1;
constexpr int kClueDepth = 2;
constexpr int kPressSound = 1;

// The buffer fits the indexes 0 to 3 used here; snprintf would cut a name longer than 15
// characters.
std::string buttonName(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "bt_select%d", index);
    return name;
}

// Runs `makeAction()` on each of the item's nodes that exists.
template <class MakeAction>
void runOnItem(engine::Node* a, engine::Node* b, engine::Node* c, MakeAction makeAction) {
    // makeAction is called once per node because a running action keeps the state of a single
    // target and cannot be shared.
    for (engine::Node* node : {a, b, c})
        if (node) node->runAction(makeAction());
}

} // namespace

// Pads to four digits: 7 gives images/clue/0007.png.
std::string Select1::cluePicture(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "images/clue/%04d.png", number);
    return name;
}

Select1::~Select1() {
    closeDialog();
    removeListener();
    removeLayout();
}

void Select1::prepare(int* flags, int x, int y, int z, engine::Node* parent, const std::string& fontFile,
                      int fontSize) {
    flagArray = flags;
    captionX = x;
    captionY = y;
    depth = z;
    parentLayer = parent;
    fontConfig = engine::TTFConfig(fontFile, static_cast<float>(fontSize));
    outline = false;
    clear();
}

// Keeps the font, parent, position and outline, so a choice can be refilled without another
// prepare. Old item texts and values stay stored, but with itemCount at 0 they are not shown.
void Select1::clear() {
    closeDialog();
    removeListener();
    removeLayout();
    for (auto& caption : captions)
        caption.clear();
    for (auto& label : captionLabels)
        label.reset();
    for (int& clue : itemClues)
        clue = 0;
    type = TYPE_IMMEDIATE;
    state = STATE_IDLE;
    itemCount = 0;
    selectIndex = 0;
}

void Select1::setCaption(int line, const std::string& sjis) {
    if (line < 0 || line >= kCaptionCount) return;
    captions[line] = CommonUtil::sjisToUtf8(sjis);
}

// Slots fill in call order, so an item's slot is also its button number and its later selectIndex.
// A cluePicture of 0 means no picture.
void Select1::setItem(int value, int, const std::string& sjis, int cluePicture) {
    if (itemCount >= kItemCount) return;
    itemValues[itemCount] = value;
    itemTexts[itemCount] = CommonUtil::sjisToUtf8(sjis);
    itemClues[itemCount] = cluePicture;
    ++itemCount;
}

void Select1::removeLayout() {
    if (root) root->removeFromParent();
    root.reset();
    for (int i = 0; i < kItemCount; ++i) {
        itemButtons[i].reset();
        itemLabels[i].reset();
        clueSprites[i].reset();
    }
}

void Select1::removeListener() {
    // The listener's callbacks capture this, so it has to leave the dispatcher before the object
    // dies. The Director may already be gone at shutdown, in which case just the reference is
    // dropped.
    if (touchListener && engine::Director::isAlive())
        engine::Director::instance().getEventDispatcher().removeEventListener(touchListener);
    touchListener.reset();
}

void Select1::closeDialog() {
    if (!dialog) return;
    // Cleared before the removal, so that a dialog still held elsewhere can no longer call back
    // into this object.
    dialog->callback = nullptr;
    dialog->removeFromParent();
    dialog.reset();
}

void Select1::start() {
    closeDialog();
    removeListener();
    removeLayout();
    const auto& director = engine::Director::instance();
    const float visibleWidth = director.getVisibleSize().width;
    root = ChoiceLayout::load(kLayoutFile);
    root->setPosition(director.getVisibleOrigin());
    if (parentLayer) parentLayer->addChild(root, depth);

    state = STATE_APPEARING;
    progress = 0;
    step = kAppearStep;
    for (int i = 0; i < kButtonCount; ++i)
        showItem(i, visibleWidth);
    createCaptions();
    installListener();
}

// Button i waits i x 0.1 s off screen to the right, then slides in with its
// label and clue picture. Buttons without an item stay hidden.
void Select1::showItem(int i, float visibleWidth) {
    auto node = root->getChildByName(buttonName(i));
    if (!node) return;
    // The controller decides what a touch means; the layout's own button
    // must not take the touch first.
    if (auto* widget = dynamic_cast<engine::ui::Widget*>(node.get())) widget->setTouchEnabled(false);
    // Moved one screen width right, which the MoveBy below takes back: with a width of 640, a
    // button laid out at 320 waits at 960 and ends at 320 again.
    node->setPositionX(node->getPositionX() + visibleWidth);
    node->setVisible(i < itemCount);
    if (i >= itemCount) return;
    itemButtons[i] = node;

    auto label = engine::Label::createWithTTF(fontConfig, itemTexts[i]);
    label->setTextColor(engine::Color4B::WHITE);
    // Placed from the already shifted button, so both travel the same distance. With font size 24
    // the label sits 2 + 6 = 8 below the button's position.
    label->setPosition(node->getPositionX(), node->getPositionY() - (2 + fontConfig.fontSize / 4));
    root->addChild(label, kLabelDepth);
    itemLabels[i] = label;

    if (itemClues[i] != 0) {
        auto clue = engine::Sprite::create(cluePicture(itemClues[i]));
        if (!clue) clue = engine::Sprite::create(); // a missing picture shows nothing
        clue->setPosition(node->getPositionX() - node->getContentSize().width / 2, node->getPositionY());
        root->addChild(clue, kClueDepth);
        clueSprites[i] = clue;
    }

    // Button 2 waits 0.2 s and arrives at 0.5 s.
    const float delay = static_cast<float>(i) * kSlideDelay;
    runOnItem(node.get(), label.get(), clueSprites[i].get(), [&] {
        return engine::Sequence::create(
            engine::DelayTime::create(delay),
            engine::EaseOut::create(engine::MoveBy::create(kSlideSeconds, {-visibleWidth, 0}), kSlideInRate));
    });
}

void Select1::applyCaptionStyle(engine::Label& label) const {
    // The outlined style uses a smaller font, for example 20 instead of 24, with an outline of 3.
    // The other branch must also disable the effect, or a label outlined earlier would keep it.
    if (outline) {
        label.setTTFConfig(engine::TTFConfig(fontConfig.fontFilePath,
                                             fontConfig.fontSize - kOutlineFontShrink, kOutlineWidth));
        label.enableOutline(engine::Color4B::BLACK, kOutlineWidth);
    } else {
        label.setTTFConfig(fontConfig);
        label.disableEffect();
    }
}

// Left-aligned lines going down from (captionX, captionY).
void Select1::createCaptions() {
    for (int i = 0; i < kCaptionCount; ++i) {
        auto label = engine::Label::createWithTTF(fontConfig, "");
        // The style comes before the text is measured, because the outlined font gives another
        // width and the position depends on it.
        applyCaptionStyle(*label);
        label->setString(captions[i]);
        label->setTextColor(engine::Color4B::WHITE);
        const engine::Size size = label->getContentSize();
        label->setPosition(static_cast<float>(captionX) + size.width / 2,
                           static_cast<float>(captionY) - static_cast<float>(i) * (fontConfig.fontSize + 2) -
                               size.height / 2);
        root->addChild(label, kLabelDepth);
        captionLabels[i] = label;
    }
}

void Select1::installListener() {
    touchListener = engine::EventListenerTouchOneByOne::create();
    // This affects just the touches that onTouchBegan claims; one that misses the buttons goes on
    // to other listeners.
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        return onTouchBegan(touch);
    };
    touchListener->onTouchMoved = [this](engine::Touch* touch, engine::Event*) { onTouchMoved(touch); };
    touchListener->onTouchEnded = [this](engine::Touch* touch, engine::Event*) { onTouchEnded(touch); };
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(touchListener,
                                                                                             root.get());
}

bool Select1::onTouchBegan(engine::Touch* touch) {
    if (state != STATE_WAITING) return false;
    for (int i = 0; i < itemCount && i < kButtonCount; ++i) {
        if (itemButtons[i] && CommonUtil::checkTouch(itemButtons[i].get(), touch)) {
            // Set on press, before anything is decided, so selectIndex is final only once the
            // state has returned to idle.
            selectIndex = i;
            return true;
        }
    }
    return false;
}

void Select1::onTouchMoved(engine::Touch*) {}

// A touch counts only where it began: on the chosen item's button.
void Select1::onTouchEnded(engine::Touch* touch) {
    // Checked again because choose may have decided between press and release.
    if (state != STATE_WAITING) return;
    if (selectIndex < 0 || selectIndex >= kButtonCount ||
        !CommonUtil::checkTouch(itemButtons[selectIndex].get(), touch)) {
        return;
    }
    if (type == TYPE_CONFIRMED) {
        confirm();
        return;
    }
    AudioHelper::getInstance()->playSE(kPressSound, 0);
    decide();
}

void Select1::confirm() {
    // The state stays STATE_WAITING while the dialog is open, which decide needs when the answer
    // arrives; this check is therefore what prevents a second dialog.
    if (dialog) return; // one question at a time
    AudioHelper::getInstance()->playSE(kPressSound, 0);
    dialog = SelectConfirmDialogLayer::create();
    if (parentLayer) parentLayer->addChild(dialog, depth + 1);
    dialog->disp([this](int result) { onDialogResult(result); }, SelectConfirmDialogLayer::kCaption,
                 SelectConfirmDialogLayer::kQuestion, itemTexts[selectIndex],
                 SelectConfirmDialogLayer::kOkCancel);
}

// Any answer forgets the dialog, so that after "no" the reader may choose again.
void Select1::onDialogResult(int result) {
    dialog.reset();
    if (result == SelectConfirmDialogLayer::kOk) decide();
}

void Select1::decide() {
    if (state != STATE_WAITING) return;
    // Leaving the waiting state first makes a second decide, or a touch during the animation, do
    // nothing.
    state = STATE_LEAVING;
    progress = 0;
    step = kLeaveStep;
    const float visibleWidth = engine::Director::instance().getVisibleSize().width;
    for (int i = 0; i < kButtonCount && i < itemCount; ++i) {
        if (i == selectIndex) {
            runOnItem(itemButtons[i].get(), itemLabels[i].get(), clueSprites[i].get(), [] {
                return engine::Spawn::create(engine::ScaleTo::create(kChosenSeconds, kChosenScale),
                                             engine::FadeOut::create(kChosenSeconds));
            });
        } else {
            // The others move one more screen width to the left, out of the side opposite to where
            // they came in.
            runOnItem(itemButtons[i].get(), itemLabels[i].get(), clueSprites[i].get(), [&] {
                return engine::EaseIn::create(engine::MoveBy::create(kSlideSeconds, {-visibleWidth, 0}),
                                              kSlideOutRate);
            });
        }
    }
}

bool Select1::choose(int index) {
    if (state != STATE_WAITING || index < 0 || index >= itemCount || index >= kButtonCount) return false;
    // An open dialog could otherwise still report its own answer after this decision.
    closeDialog();
    selectIndex = index;
    decide();
    return true;
}

// selectIndex starts at 0, so before a decision this already gives the first item's value; read it
// after the choice has finished.
int Select1::chosenValue() const {
    return selectIndex >= 0 && selectIndex < itemCount ? itemValues[selectIndex] : 0;
}

engine::Node* Select1::button(int index) const {
    if (index < 0 || index >= kButtonCount || index >= itemCount) return nullptr;
    return itemButtons[index].get();
}

void Select1::refresh() {
    // setOutline alone leaves existing captions as they are; this applies the new setting to them.
    for (auto& label : captionLabels)
        if (label) applyCaptionStyle(*label);
}

// Counts updates rather than seconds, since update ignores its time argument; the engine actions
// run on their own clock.
bool Select1::advance() {
    progress += step;
    return stage_progress::reachedOne(progress);
}

void Select1::update(float) {
    switch (state) {
    case STATE_APPEARING:
        if (advance()) state = STATE_WAITING;
        break;
    case STATE_LEAVING:
        if (advance()) {
            removeListener();
            removeLayout();
            // Set last, so that whoever polls the state finds the listener and layout already
            // gone.
            state = STATE_IDLE;
        }
        break;
    default: break;
    }
}
