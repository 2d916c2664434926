/*
 * Shows a question's answers as a scrolling table of cards and reports the index of the one the
 * player confirms. disp() builds the table and starts the opening; update() then moves the state
 * from opening to idle, the only state in which cards react to touch. Touching a card opens a
 * confirm dialog, and its OK leads through decide() to the closing state. When closing has run its
 * course, finishClosing() calls the callback and removes the layer from its parent.
 */
#include "src/story/QuestionLayer.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/TableView.h"
#include "src/story/AudioHelper.h"
#include "src/story/SelectConfirmDialogLayer.h"
#include "src/story/StageProgress.h"

namespace {

constexpr const char* kFontFile = "FOT-SeuratProN-L.ttf";
constexpr float kLineFontSize = 27.0f;
constexpr float kCardCentreX = 343;
constexpr float kCardCentreY = 90;
constexpr float kFirstLineY = 82; // lines go down from just below the card's centre
constexpr float kTableOffsetY = 40;
constexpr float kScaleSeconds = 0.25f;
// Added once per update whatever the frame time, so opening and closing each take about 17
// updates. At 60 updates a second that is about 0.28 s, just longer than the 0.25 s scaling, so
// touches are accepted only once the table has its full size.
constexpr float kStep = 1.0f / 17;
constexpr int kPressSound = 1;
constexpr const char* kCardName = "bg";

} // namespace

std::shared_ptr<QuestionLayer> QuestionLayer::create() {
    return std::make_shared<QuestionLayer>();
}

QuestionLayer::~QuestionLayer() {
    // The table must not reach back into a layer that is gone.
    if (table) {
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
}

// Empty items are dropped, and the index reported later counts only the kept ones: with A, an
// empty item and C, choosing C reports 1. Calling it again replaces the previous table.
void QuestionLayer::disp(std::function<void(int)> onChosen,
                         const std::vector<std::vector<std::string>>& list) {
    items.clear();
    // Filled before the table is created, because the table asks this layer for its cell count and
    // contents.
    for (const auto& item : list)
        if (!item.empty()) items.push_back(item);
    callback = std::move(onChosen);

    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    if (table) table->removeFromParent();
    table = engine::ui::TableView::create(this, {kTableWidth, kTableHeight});
    // Centred in the visible area, then raised by kTableOffsetY.
    table->setPosition((visible.width - kTableWidth) / 2,
                       origin.y + kTableOffsetY + (visible.height - kTableHeight) / 2);
    table->setDirection(engine::ui::ScrollView::Direction::Vertical);
    table->setVerticalFillOrder(engine::ui::TableView::VerticalFillOrder::TopDown);
    table->setDelegate(this);
    addChild(table, 1);
    table->reloadData();
    scheduleUpdate();

    // Touches are ignored from here until update() has brought progress to one.
    state = STATE_OPENING;
    progress = 0;
    step = kStep;
    table->setScale(0);
    table->runAction(engine::ScaleTo::create(kScaleSeconds, 1.0f));
}

// Only starts the closing; the callback runs later, from finishClosing(). The idle check also
// stops a second call from restarting the closing or repeating the sound.
void QuestionLayer::decide() {
    if (state != STATE_IDLE) return;
    AudioHelper::getInstance()->playSE(kPressSound, 0);
    state = STATE_CLOSING;
    progress = 0;
    step = kStep;
    if (table) table->runAction(engine::ScaleTo::create(kScaleSeconds, 0.0f));
}

// Short lists are padded with blank cells up to kMinCells, so a cell index can lie beyond the end
// of items.
ptrdiff_t QuestionLayer::numberOfCellsInTableView(engine::ui::TableView*) {
    return std::max<ptrdiff_t>(static_cast<ptrdiff_t>(items.size()), kMinCells);
}

engine::Size QuestionLayer::cellSizeForTable(engine::ui::TableView*) {
    return {kTableWidth, kCellHeight};
}

std::shared_ptr<engine::ui::TableViewCell> QuestionLayer::tableCellAtIndex(engine::ui::TableView* view,
                                                                           ptrdiff_t idx) {
    auto cell = view->dequeueCell();
    if (!cell) cell = engine::ui::TableViewCell::create();
    // A dequeued cell may still carry the card and lines of another row.
    cell->removeAllChildren();
    if (idx < 0 || idx >= static_cast<ptrdiff_t>(items.size())) return cell; // an empty slot
    auto card = engine::Sprite::create(kCardPicture);
    if (!card) card = engine::Sprite::create(); // the picture is missing: the lines still show
    // setCardPicture() finds the card again by this name.
    card->setName(kCardName);
    card->setPosition(kCardCentreX, kCardCentreY);
    cell->addChild(card);
    const auto& lines = items[static_cast<size_t>(idx)];
    for (size_t j = 0; j < lines.size(); ++j) {
        auto label = engine::Label::createWithTTF(engine::TTFConfig(kFontFile, kLineFontSize), lines[j]);
        label->setTextColor(engine::Color4B::WHITE);
        // Each line sits one font size below the last: y is 82, 55, 28 for the first three.
        label->setPosition(kCardCentreX, kFirstLineY - kLineFontSize * static_cast<float>(j));
        cell->addChild(label);
    }
    return cell;
}

// Tells real cards from the blank padding cells, whose index would run past the end of items.
bool QuestionLayer::isCard(const engine::ui::TableViewCell* cell) const {
    return cell && cell->getIdx() >= 0 && cell->getIdx() < static_cast<ptrdiff_t>(items.size());
}

void QuestionLayer::setCardPicture(engine::ui::TableViewCell* cell, const char* picture) {
    if (auto card = cell->getChildByName<engine::Sprite>(kCardName)) card->setTexture(std::string(picture));
}

void QuestionLayer::tableCellHighlight(engine::ui::TableView*, engine::ui::TableViewCell* cell) {
    if (state == STATE_IDLE && isCard(cell)) setCardPicture(cell, kCardPictureOn);
}

void QuestionLayer::tableCellUnhighlight(engine::ui::TableView*, engine::ui::TableViewCell* cell) {
    if (state == STATE_IDLE && isCard(cell)) setCardPicture(cell, kCardPicture);
}

void QuestionLayer::tableCellTouched(engine::ui::TableView*, engine::ui::TableViewCell* cell) {
    // dialog_ doesn't keep the dialog alive, so it expires once the dialog is gone; until then a
    // second touch can't open another.
    if (state != STATE_IDLE || !isCard(cell) || !dialog_.expired()) return;
    selectIndex = static_cast<int>(cell->getIdx());
    AudioHelper::getInstance()->playSE(kPressSound, 0);
    std::string text;
    // Joins the card's lines with line breaks for the dialog: "a" and "b" become "a", a newline,
    // "b".
    for (const auto& line : items[static_cast<size_t>(selectIndex)])
        text += (text.empty() ? "" : "\n") + line;
    auto dialog = SelectConfirmDialogLayer::create();
    addChild(dialog, 1);
    dialog_ = dialog;
    dialog->disp([this](int result) { onDialogResult(result); }, SelectConfirmDialogLayer::kCaption,
                 SelectConfirmDialogLayer::kQuestion, text, SelectConfirmDialogLayer::kOkCancel);
}

// Any other result leaves the state idle, so another card can be picked.
void QuestionLayer::onDialogResult(int result) {
    if (result == SelectConfirmDialogLayer::kOk) decide();
}

void QuestionLayer::scrollViewDidScroll(engine::ui::ScrollView*) {}

void QuestionLayer::scrollViewDidZoom(engine::ui::ScrollView*) {}

// Shared by opening and closing; both reset progress to 0 before the first call.
bool QuestionLayer::advance() {
    progress += step;
    return stage_progress::reachedOne(progress);
}

void QuestionLayer::update(float) {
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

void QuestionLayer::finishClosing() {
    if (table) table->setVisible(false);
    state = STATE_IDLE;
    unscheduleUpdate();
    const auto self = sharedFromThis(); // the callback may drop the last other reference
    // Moved to a local first, so the function being run doesn't depend on the member and can be
    // reported only once.
    const auto report = std::move(callback);
    callback = nullptr;
    if (report) report(selectIndex);
    // Comes after the report, so the layer is still attached when the callback starts.
    removeFromParent();
}
