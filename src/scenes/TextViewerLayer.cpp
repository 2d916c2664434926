/*
 * Runs a dialog from one server request to its closing report. open() sends the request and starts
 * the frame updates; the reply either closes the dialog or has build() lay out the text, start the
 * opening animation and install the listeners. From then on state_ decides what is accepted, and
 * update() counts progress_ up to one for opening and closing alike. A refusal and a finished
 * close both end in finishClosing(), which reports to the opener once.
 */
#include "src/scenes/TextViewerLayer.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "src/data/GlobalData.h"
#include "src/net/ReceiveData.h"
#include "src/platform/CommonUtil.h"
#include "src/story/AudioHelper.h"
#include "src/story/StageProgress.h"
#include "src/ui/ScrollBarView.h"

#include <algorithm>

namespace {

constexpr engine::Color4B kDimColor{0, 0, 0, 192};
constexpr float kRightMargin = 20;

// A ui::Text is given the font as well; a Label keeps the one it has, and any other node, null
// included, is left alone.
void setFontAndText(engine::Node* node, const std::string& text) {
    if (auto* widget = dynamic_cast<engine::ui::Text*>(node)) {
        widget->setFontName(TextViewerLayer::kFont);
        widget->setString(text);
    } else if (auto* label = dynamic_cast<engine::Label*>(node)) {
        label->setString(text);
    }
}

} // namespace

TextViewerLayer::TextViewerLayer(Design design) : design_(design) {}

// The scroll view holds a plain pointer to this object and may have other owners, so the pointer
// is cleared first.
TextViewerLayer::~TextViewerLayer() {
    if (scrollView_) scrollView_->setDelegate(nullptr);
}

std::string TextViewerLayer::replaceString(const std::string& text, const std::string& pattern,
                                           const std::string& replacement) {
    // An empty pattern matches at every position, so the loop would never end.
    if (pattern.empty()) return text;
    std::string result = text;
    size_t at = 0;
    while ((at = result.find(pattern, at)) != std::string::npos) {
        result.replace(at, pattern.size(), replacement);
        // Steps over the inserted text: replacing "a" by "aa" would otherwise find its own output
        // forever.
        at += replacement.size();
    }
    return result;
}

std::string TextViewerLayer::nickname() {
    const GlobalData& global = *GlobalData::getGlobalData();
    auto it = global.userInfo.nicknames.find(global.titleId);
    return it == global.userInfo.nicknames.end() ? std::string() : it->second;
}

void TextViewerLayer::open(std::function<void()> callback, const std::function<void(NetCallback)>& send) {
    callback_ = std::move(callback);
    life_.send([&] { send(life_.bind([this](ReceiveData* data) { onReply(data); })); });
    // state_ is still STATE_IDLE during the wait, so the updates do nothing until build() sets
    // STATE_OPENING.
    scheduleUpdate();
}

// A refused item closes the viewer at once: there is nothing to show, and
// the opener must take input again.
void TextViewerLayer::onReply(ReceiveData* data) {
    if (!data || data->errorCode != 0) {
        engine::logWarning("viewer: the server refused the item, error code " +
                           std::to_string(data ? data->errorCode : -1));
        failed_ = true;
        finishClosing();
        return;
    }
    build(takeReply(data));
}

void TextViewerLayer::build(const std::string& rawText) {
    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();

    addChild(engine::ColorLayer::create(kDimColor, visible.width, visible.height), -1);
    root_ = engine::LayoutLoader::createNode(design_.dialogLayout);
    if (!root_) root_ = engine::Node::create(); // the loader logged why; the back key still closes
    addChild(root_, 0);

    if (auto close =
            std::dynamic_pointer_cast<engine::ui::Widget>(root_->findChildByNameRecursive("bt_close"))) {
        close->setTouchEnabled(true);
        close->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
            if (type != engine::ui::Widget::TouchEventType::Ended) return;
            AudioHelper::getInstance()->playSE(1, 0);
            this->close();
        });
    }
    decorate(*root_);

    // The nickname goes in before the split, so the height below counts the lines of the final
    // text.
    const std::string text = replaceString(rawText, kNameMarker, nickname());
    const auto lines = CommonUtil::splitString(text, kLineBreak, -1);

    const engine::Size view = design_.viewSize;
    // Never lower than the view: with a view of 500, five lines (300) give 500 and twenty give
    // 1200.
    const float height = std::max(view.height, kLinePitch * static_cast<float>(lines.size()));
    auto container = engine::ColorLayer::create(engine::Color4B{0, 0, 0, 0}, view.width, height);
    scrollView_ = engine::ui::ScrollView::create(view, container);
    scrollView_->setPosition({(visible.width - view.width) / 2,
                              origin.y + design_.viewOffsetY + (visible.height - view.height) / 2});
    scrollView_->setDirection(engine::ui::ScrollView::Direction::Vertical);
    scrollView_->setZoomScale(1);
    scrollView_->setDelegate(this);
    root_->addChild(scrollView_, 1);
    // Offset zero shows the container's bottom; 1200 in a view of 500 needs -700 to start at the
    // first line.
    scrollView_->setContentOffset({0, -(height - view.height)});
    addLines(lines, height);
    if (height - view.height > 1) {
        scrollBar_ = ScrollBarView::create(scrollView_.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
        if (scrollBar_) scrollBar_->refresh();
    }

    growIn(*root_);
    installListeners();
    state_ = STATE_OPENING;
    progress_ = 0;
    step_ = kOpenStep;
}

void TextViewerLayer::addLines(const std::vector<std::string>& lines, float containerHeight) {
    auto* container = scrollView_->getContainer();
    for (size_t i = 0; i < lines.size(); ++i) {
        auto line = engine::LayoutLoader::createNode(design_.lineLayout);
        if (!line) line = engine::Node::create();
        auto detail = line->findChildByNameRecursive("txt_detail");
        if (!detail) {
            // Without the designed line the text still shows, from the left edge.
            auto label = engine::ui::Text::create("", kFont, 28);
            label->setAnchorPoint({0, 0.5f});
            label->setPosition({-design_.lineX + kRightMargin, kLinePitch / 2});
            label->setName("txt_detail");
            line->addChild(label);
            detail = label;
        }
        setFontAndText(detail.get(), lines[i]);
        if (design_.lastLineRight && i + 1 == lines.size()) {
            // The signature: its right edge near the view's right edge.
            detail->setAnchorPoint({1, detail->getAnchorPoint().y});
            // Measured from the line, which itself sits at lineX: width 600 and lineX 40 give 540,
            // or 580 in the container.
            detail->setPositionX(design_.viewSize.width - kRightMargin - design_.lineX);
            if (auto* widget = dynamic_cast<engine::ui::Text*>(detail.get())) {
                widget->setTextHorizontalAlignment(engine::TextHAlignment::Right);
            }
        }
        // y grows upwards: in a height of 1200 the first line sits at 1140, the second at 1080 and
        // the twentieth at 0.
        line->setPosition({design_.lineX, containerHeight - kLinePitch - kLinePitch * static_cast<float>(i)});
        container->addChild(line, 0);
        lines_.push_back(line);
    }
}

void TextViewerLayer::scrollViewDidScroll(engine::ui::ScrollView*) {
    // The bar is missing for short texts, and also while build() sets the first offset.
    if (scrollBar_) scrollBar_->refresh();
}

void TextViewerLayer::onBackKey() {
    if (state_ != STATE_IDLE) return;
    AudioHelper::getInstance()->playSE(1, 0);
    close();
}

void TextViewerLayer::close() {
    // root_ is null until the reply is built, so a close during the wait for the server does
    // nothing.
    if (state_ != STATE_IDLE || !root_ || closed_) return;
    state_ = STATE_CLOSING;
    progress_ = 0;
    step_ = kCloseStep;
    root_->setScale(1);
    shrinkOut(*root_);
}

// Adds a fixed step per frame and ignores the elapsed time, so the length of the animation depends
// on the frame rate.
void TextViewerLayer::update(float) {
    switch (state_) {
    case STATE_OPENING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) state_ = STATE_IDLE;
        break;
    case STATE_CLOSING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) finishClosing();
        break;
    default: break;
    }
}

void TextViewerLayer::finishClosing() {
    if (closed_) return;
    closed_ = true;
    state_ = STATE_IDLE;
    unscheduleUpdate();
    removeListeners();
    life_.end();
    if (scrollView_) scrollView_->setDelegate(nullptr);
    // Keeps this object alive to the end of the method, even if the callback or removeFromParent()
    // drops the last other owner.
    const auto self = sharedFromThis();
    const auto report = std::move(callback_);
    callback_ = nullptr;
    if (report) report();
    removeFromParent();
}

// Reached also when the layer is removed without close(); the opener's callback is not run then.
void TextViewerLayer::onExit() {
    life_.end();
    ModalDialogLayer::onExit();
}
