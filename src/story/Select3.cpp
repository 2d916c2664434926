/*
 * Runs a question by handing its items to a QuestionLayer and waiting for the card it reports.
 * After prepare and the setters, start creates the layer, hangs the captions on it and passes
 * onChosen as the callback. onChosen turns the card's index into an item's index and sets the
 * state back to idle; choose takes the same path without the layer. selectIndex and the values
 * then stay readable until clear.
 */
#include "src/story/Select3.h"

#include "engine/core/Director.h"
#include "engine/render/Label.h"
#include "src/platform/CommonUtil.h"
#include "src/story/QuestionLayer.h"

#include <algorithm>

Select3::~Select3() {
    removeQuestion();
}

void Select3::prepare(int* flags, int x, int y, int z, engine::Node* parent, const std::string& fontFile,
                      int fontSize) {
    flagArray = flags;
    captionX = x;
    captionY = y;
    depth = z;
    parentLayer = parent;
    fontConfig = engine::TTFConfig(fontFile, static_cast<float>(fontSize));
    clear();
}

void Select3::removeQuestion() {
    if (!questionLayer) return;
    // Without its callback, a layer still held elsewhere cannot report into this object.
    questionLayer->callback = nullptr;
    questionLayer->removeFromParent();
    questionLayer.reset();
}

void Select3::clear() {
    removeQuestion();
    for (auto& caption : captions)
        caption.clear();
    for (auto& label : captionLabels)
        label.reset();
    // Needed for more than tidiness: start passes all eight slots whatever itemCount says, so
    // leftover lines would appear as extra cards.
    for (auto& item : items)
        item.clear();
    state = STATE_IDLE;
    itemCount = 0;
    selectIndex = 0;
}

void Select3::setCaption(int line, const std::string& sjis) {
    if (line < 0 || line >= kCaptionCount) return;
    captions[line] = CommonUtil::sjisToUtf8(sjis);
}

void Select3::setItem(int value, const std::vector<std::string>& sjisLines) {
    if (itemCount >= kItemCount) return;
    auto& lines = items[itemCount];
    lines.clear();
    for (size_t i = 0; i < sjisLines.size() && i < kLineCount; ++i)
        lines.push_back(CommonUtil::sjisToUtf8(sjisLines[i]));
    itemValues[itemCount] = value;
    ++itemCount;
}

void Select3::start() {
    removeQuestion();
    questionLayer = QuestionLayer::create();
    questionLayer->setPosition(engine::Director::instance().getVisibleOrigin());
    // The layer joins its parent before disp, which expects it to be running.
    if (parentLayer) parentLayer->addChild(questionLayer, depth);
    state = STATE_WAITING;
    createCaptions();
    questionLayer->disp([this](int card) { onChosen(card); },
                        std::vector<std::vector<std::string>>(std::begin(items), std::end(items)));
}

// Left-aligned lines going down from (captionX, captionY), on the question layer.
void Select3::createCaptions() {
    for (int i = 0; i < kCaptionCount; ++i) {
        auto label = engine::Label::createWithTTF(fontConfig, captions[i]);
        label->setTextColor(engine::Color4B::WHITE);
        const engine::Size size = label->getContentSize();
        label->setPosition(static_cast<float>(captionX) + size.width / 2,
                           static_cast<float>(captionY) - static_cast<float>(i) * (fontConfig.fontSize + 2) -
                               size.height / 2);
        questionLayer->addChild(label, 1);
        captionLabels[i] = label;
    }
}

int Select3::itemOfCard(int card) const {
    for (int i = 0, cards = 0; i < itemCount; ++i) {
        // With lines in items 0 and 2 and none in item 1, card 1 is item 2. An item whose lines
        // are empty strings still counts as a card.
        if (items[i].empty()) continue;
        if (cards++ == card) return i;
    }
    return -1;
}

// The question layer counts only the cards it shows; an item without lines
// has no card, so the card's index is mapped back to the item's.
void Select3::onChosen(int card) {
    // An index without a card gives -1, which becomes item 0 here.
    selectIndex = std::max(0, itemOfCard(card));
    state = STATE_IDLE;
    questionLayer.reset(); // it removes itself
}

void Select3::update(float) {}

bool Select3::choose(int index) {
    if (state != STATE_WAITING || itemOfCard(index) < 0) return false;
    // Clears the callback too, so the layer cannot report a second choice after this one.
    removeQuestion();
    onChosen(index);
    return true;
}

int Select3::chosenValue() const {
    return selectIndex >= 0 && selectIndex < itemCount ? itemValues[selectIndex] : 0;
}
