/*
 * Shows the story's text log over the stage. show copies the log and the flags out of the game,
 * picks the lines with selectLines and builds a scroll view that zooms in; update counts the zoom,
 * and finishOpening then reveals the close button and scroll bar. Scrolling makes layOutNearView
 * create labels for the lines near the view and drop far ones. menuCloseCallback zooms out, and
 * finishClosing takes the view down. state_ and the touch listener's enabled flag together tell
 * whether the backlog is closed, open or moving.
 */
#include "src/story/BackLogLayer.h"

#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/actions/ScaleTo.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "src/platform/CommonUtil.h"
#include "src/story/AdvGame.h"
#include "src/story/AudioHelper.h"
#include "src/story/StageProgress.h"
#include "src/ui/ScrollBarView.h"

#include <algorithm>
#include <cmath>

static_assert(BackLogLayer::kLogEntries == AdvGame::kTextLogSize &&
              BackLogLayer::kLogColumns == AdvGame::kTextLogColumns);
static_assert(BackLogLayer::kFlagCount == AdvGame::kUFlagCount);

namespace {

// Seventeen updates, about 0.28 s at 60 a second, so the 0.25 s zoom is over before the state
// changes.
constexpr float kStep = 1.0f / 17.0f;
constexpr float kZoomTime = 0.25f;
constexpr float kCloseGap = 20;
constexpr float kBaseOffsetY = -12;
constexpr uint8_t kDimOpacity = 128;
constexpr int kViewDepth = 1;
constexpr int kBaseDepth = -1;
constexpr int kDimDepth = -2;
constexpr int kLineDepth = 1;
constexpr int kButtonSound = 1;
const MsgCtrl::Rgba kLineColor{255, 85, 116, 255};

int wrap(int value) {
    const int m = value % BackLogLayer::kLogEntries;
    return m < 0 ? m + BackLogLayer::kLogEntries : m;
}

// The speaker plate of the newest entry belongs to the page still on screen.
bool skipsColumn(const BackLogLayer::TextLog& log, int walked, int entry, int column) {
    // Only the first entry walked is affected: if its column 1 is a name plate, columns 0 and 1
    // are both left out.
    return walked == 0 && column <= 1 && BackLogLayer::isNamePlate(log[static_cast<size_t>(entry)][1]);
}

} // namespace

std::shared_ptr<BackLogLayer> BackLogLayer::create() {
    return std::make_shared<BackLogLayer>();
}

BackLogLayer::BackLogLayer() {
    touchListener_ = engine::EventListenerTouchOneByOne::create();
    touchListener_->setSwallowTouches(true);
    // While open every touch is taken, so the story beneath hears nothing.
    touchListener_->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    touchListener_->setEnabled(false);
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
        if (key == engine::KeyCode::Back && state_ == STATE_IDLE && touchListener_->isEnabled())
            menuCloseCallback();
    };
    // The close menu is made at the first opening: every story stage makes
    // a backlog, most are never opened.
}

BackLogLayer::~BackLogLayer() {
    // The view is shared and may outlive the layer, which it was given as a plain pointer.
    if (scrollView_) scrollView_->setDelegate(nullptr);
}

void BackLogLayer::buildCloseMenu() {
    const engine::Size visible = engine::Director::instance().getVisibleSize();
    closeMenu_ = engine::Node::create();
    closeButton_ = engine::ui::Button::create(kClosePicture, kClosePressedPicture);
    closeButton_->setTouchEnabled(true);
    // The button hangs kCloseGap below the view: with a visible height of 960 and a button 60 high
    // its middle is at 144 - 30 - 20 = 94.
    closeButton_->setPosition(visible.width / 2, (visible.height - kViewHeight) / 2 -
                                                     closeButton_->getContentSize().height / 2 - kCloseGap);
    closeButton_->addClickEventListener([this](engine::ui::Widget*) { menuCloseCallback(); });
    closeMenu_->addChild(closeButton_);
    closeMenu_->setPosition(0, 0);
    closeMenu_->setVisible(false);
    addChild(closeMenu_, kMenuDepth);
}

void BackLogLayer::onEnter() {
    engine::Layer::onEnter();
    installListeners();
}

void BackLogLayer::installListeners() {
    // On the layer itself: its own children (the close button, the scroll
    // view) hear a touch first, everything drawn below it afterwards.
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    if (!touchListener_->isRegistered())
        dispatcher.addEventListenerWithSceneGraphPriority(touchListener_, this);
    if (!keyListener_->isRegistered()) dispatcher.addEventListenerWithSceneGraphPriority(keyListener_, this);
}

bool BackLogLayer::isActive() const {
    // Fully open is STATE_IDLE with the listener enabled, closed is STATE_IDLE with it disabled;
    // while closing the listener is off already and state_ alone keeps this true.
    return state_ != STATE_IDLE || touchListener_->isEnabled();
}

bool BackLogLayer::isNamePlate(const std::string& sjis) {
    static const std::string open = CommonUtil::utf8ToSjis("【");
    static const std::string close = CommonUtil::utf8ToSjis("】");
    // Every string starts and ends with an empty one, so without this a text could count as a
    // plate with no brackets at all.
    if (open.empty() || close.empty()) return false;
    return sjis.size() >= open.size() + close.size() && sjis.starts_with(open) && sjis.ends_with(close);
}

std::vector<BackLogLayer::LogLine> BackLogLayer::selectLines(const TextLog& log, int counter) {
    std::vector<LogLine> shown;
    if (counter <= 0) return shown;
    // From counter 29 on, the slot being written has overwritten the oldest
    // entry: only the 27 newest finished entries are shown.
    const int entries = counter <= kLogEntries ? counter : kLogEntries - 1;
    for (int walked = 0; walked < entries; ++walked) {
        // With counter 30 the walk covers 27 entries: 1, 0, 27 and so on down to 3. Slot 2, which
        // is 30 % 28, is the one being written and is left out.
        const int entry = wrap(counter - 1 - walked);
        // Lines are numbered from the bottom up, so the last column comes first and column 0 ends
        // up on top.
        for (int column = kLogColumns - 1; column >= 0; --column) {
            if (log[static_cast<size_t>(entry)][static_cast<size_t>(column)].empty()) continue;
            if (skipsColumn(log, walked, entry, column)) continue;
            shown.push_back({entry, column});
        }
    }
    return shown;
}

void BackLogLayer::show(AdvGame* game) {
    if (isActive() || !game) return;
    if (!closeMenu_) buildCloseMenu();
    installListeners();
    // Enabled before the zoom starts, so touches are held back during it and a second show returns
    // at once.
    touchListener_->setEnabled(true);
    scheduleUpdate();
    lineCount_ = 0;
    std::copy(std::begin(game->uFlag), std::end(game->uFlag), flags_.begin());

    for (int e = 0; e < kLogEntries; ++e)
        log_[static_cast<size_t>(e)] = game->textLogEntry(e);
    shown_ = selectLines(log_, game->textLogCounter);
    lineCount_ = static_cast<int>(shown_.size());
    laidOut_.assign(shown_.size(), false);
    laidOutCount_ = 0;

    const engine::Size visible = engine::Director::instance().getVisibleSize();
    // Ten lines need 280 and still get the full 672 of the view; 30 lines get 840.
    const float containerHeight = std::max(kViewHeight, static_cast<float>(lineCount_ * kLineHeight));
    container_ = engine::ColorLayer::create({0, 0, 0, 0}, kViewWidth, containerHeight);
    scrollView_ = engine::ui::ScrollView::create(engine::Size(kViewWidth, kViewHeight), container_);
    scrollView_->setPosition((visible.width - kViewWidth) / 2, (visible.height - kViewHeight) / 2);
    scrollView_->setDirection(engine::ui::ScrollView::Direction::Vertical);
    scrollView_->setZoomScale(1);
    scrollView_->setMinScale(1);
    scrollView_->setMaxScale(1);
    scrollView_->setDelegate(this);
    addChild(scrollView_, kViewDepth);
    scrollView_->setContentOffset({0, 0}); // the bottom: the newest line
    // Called directly so that the first lines exist even if setting the offset reports no scroll;
    // lines already laid out are skipped.
    layOutNearView();

    base_ = engine::Sprite::create(kBasePicture);
    if (!base_) base_ = engine::Sprite::create(); // the log stays readable without its frame
    base_->setPosition(visible.width / 2, visible.height / 2 + kBaseOffsetY);
    addChild(base_, kBaseDepth);
    dim_ = engine::ColorLayer::create({0, 0, 0, kDimOpacity});
    // Undoes the layer's own offset, so the dimming starts at the parent's origin.
    dim_->setPosition(-getPositionX(), -getPositionY());
    addChild(dim_, kDimDepth);

    state_ = STATE_OPENING;
    progress_ = 0;
    step_ = kStep;
    for (engine::Node* node :
         {static_cast<engine::Node*>(scrollView_.get()), static_cast<engine::Node*>(base_.get())}) {
        node->setScale(0);
        node->runAction(engine::ScaleTo::create(kZoomTime, 1));
    }
}

const MsgCtrl& BackLogLayer::getLineController(int index) const {
    static const MsgCtrl unused;
    // A negative index turns into a huge size_t, so the one comparison below refuses it too.
    const auto h = static_cast<size_t>(index);
    return h < lines_.size() ? *lines_[h] : unused;
}

bool BackLogLayer::isLineLaidOut(int index) const {
    const auto h = static_cast<size_t>(index);
    return h < laidOut_.size() && laidOut_[h];
}

// Line h sits at container height kLineHeight * (h + 1); the view shows the
// container from -offset.y up by kViewHeight.
void BackLogLayer::layOutNearView() {
    if (!scrollView_ || shown_.empty()) return;
    const float bottom = -scrollView_->getContentOffset().y;
    const int first = std::max(0, static_cast<int>(std::floor(bottom / kLineHeight)) - kLayOutMargin);
    const int last = std::min(
        lineCount_ - 1, static_cast<int>(std::ceil((bottom + kViewHeight) / kLineHeight)) + kLayOutMargin);
    for (int h = first; h <= last; ++h)
        if (!laidOut_[static_cast<size_t>(h)]) layOutLine(h);
    // Farthest first: the lowest and the highest lines outside the range.
    // Their labels leave the container together, in one compaction.
    std::vector<std::shared_ptr<engine::Node>> leaving;
    int low = 0;
    int high = lineCount_ - 1;
    while (laidOutCount_ > kMaxLaidOutLines && (low < first || high > last)) {
        const bool takeLow = low < first && (high <= last || first - low >= high - last);
        const int h = takeLow ? low++ : high--;
        if (laidOut_[static_cast<size_t>(h)]) letGoOfLine(h, leaving);
    }
    if (leaving.empty()) return;
    std::vector<engine::Node*> nodes;
    nodes.reserve(leaving.size());
    for (const auto& node : leaving)
        nodes.push_back(node.get());
    container_->removeChildren(nodes);
}

void BackLogLayer::layOutLine(int index) {
    const auto h = static_cast<size_t>(index);
    // Controllers are made up to this index, including ones skipped by a jump in the scroll. Held
    // by pointer, they keep their address when the vector grows.
    while (lines_.size() <= h)
        lines_.push_back(std::make_unique<MsgCtrl>());
    MsgCtrl& line = *lines_[h];
    line.setColor(0, kLineColor);
    line.prepare(flags_.data(), kCellsPerLine, 1, 0, kLineHeight * index + kLineHeight, kLineDepth,
                 container_.get(), kFontFile, kFontSize, 1.0f, 255);
    line.regist(log_[static_cast<size_t>(shown_[h].entry)][static_cast<size_t>(shown_[h].column)]);
    line.cancel();
    line.update(0);
    laidOut_[h] = true;
    ++laidOutCount_;
}

void BackLogLayer::letGoOfLine(int index, std::vector<std::shared_ptr<engine::Node>>& leaving) {
    const auto h = static_cast<size_t>(index);
    MsgCtrl& line = *lines_[h];
    // Held until the caller has taken them off the container.
    for (int cell = 0; cell < kCellsPerLine; ++cell)
        if (auto label = line.sharedLabel(0, cell)) leaving.push_back(std::move(label));
    // The labels have to be collected first; after this the controller no longer has them.
    line.forgetLabels();
    line.prepare(nullptr, kCellsPerLine, 1, 0, 0, kLineDepth, nullptr, kFontFile, kFontSize, 1.0f, 255);
    laidOut_[h] = false;
    --laidOutCount_;
}

bool BackLogLayer::advance() {
    progress_ += step_;
    return stage_progress::reachedOne(progress_);
}

void BackLogLayer::update(float) {
    switch (state_) {
    case STATE_OPENING:
        if (advance()) finishOpening();
        break;
    case STATE_CLOSING:
        if (advance()) finishClosing();
        break;
    default: break;
    }
}

void BackLogLayer::finishOpening() {
    closeMenu_->setVisible(true);
    scrollBar_ = ScrollBarView::create(scrollView_.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
    // Idle with the touch listener still enabled: from here the Back key and the button can close.
    state_ = STATE_IDLE;
}

void BackLogLayer::menuCloseCallback() {
    if (state_ != STATE_IDLE || !touchListener_->isEnabled()) return;
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    closeMenu_->setVisible(false);
    touchListener_->setEnabled(false);
    state_ = STATE_CLOSING;
    progress_ = 0;
    step_ = kStep;
    for (engine::Node* node :
         {static_cast<engine::Node*>(scrollView_.get()), static_cast<engine::Node*>(base_.get())}) {
        // A scale action still running would work against the new one.
        node->stopAllActions();
        node->runAction(engine::ScaleTo::create(kZoomTime, 0));
    }
    if (scrollBar_) scrollBar_->setVisible(false);
}

void BackLogLayer::finishClosing() {
    unscheduleUpdate();
    state_ = STATE_IDLE;
    // Cleared before the teardown, so the view cannot call scrollViewDidScroll while its parts are
    // going.
    scrollView_->setDelegate(nullptr);
    removeChild(scrollView_);
    removeChild(base_);
    removeChild(dim_);
    // The bar lives beside the view; it goes with it rather than piling up
    // one hidden bar per opening.
    if (scrollBar_) scrollBar_->removeFromParent();
    scrollBar_.reset();
    // The labels go with the container; the controllers let go of them
    // without taking each off it.
    for (size_t h = 0; h < laidOut_.size(); ++h) {
        // Lines let go earlier were already prepared with no parent by letGoOfLine.
        if (!laidOut_[h]) continue;
        lines_[h]->forgetLabels();
        lines_[h]->prepare(nullptr, kCellsPerLine, 1, 0, 0, kLineDepth, nullptr, kFontFile, kFontSize, 1.0f,
                           255);
    }
    // The opening's copies go too, so that an idle backlog holds no log.
    laidOut_ = {};
    laidOutCount_ = 0;
    shown_ = {};
    // Swapping with a temporary gives the memory back, which clear() need not do.
    for (auto& entry : log_)
        for (std::string& text : entry)
            std::string().swap(text);
    scrollView_.reset();
    container_.reset();
    base_.reset();
    dim_.reset();
}

void BackLogLayer::scrollViewDidScroll(engine::ui::ScrollView*) {
    layOutNearView();
    // The bar does not exist until finishOpening, but the view can scroll before that.
    if (scrollBar_) scrollBar_->refresh();
}
