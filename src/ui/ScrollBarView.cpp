/*
 * Draws a scroll indicator from two lengths, the view's and its content's, and the scroll offset.
 * init() places the layer along one edge of the view, sizes the bar and joins the view's parent;
 * after that the owner's refresh() calls read the view again, resize and move the bar, and restart
 * the delay before it shrinks away. The view is held weakly, and once it is gone the last length
 * and place stay.
 */
#include "src/ui/ScrollBarView.h"

#include "engine/core/actions/ScaleTo.h"
#include "engine/render/Image.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/ScrollView.h"

namespace {
// The bar pictures are 10 x 20; the insets keep the rounded ends.
const engine::Rect kVerticalInsets(1, 4, 8, 12);
const engine::Rect kHorizontalInsets(4, 1, 12, 8);
constexpr float kFadeInTime = 0.05f;
constexpr float kFadeOutTime = 0.1f;
constexpr int kFadeActionTag = 0x5cb;
const char* const kFadeOutKey = "ScrollBarView.fadeOut";
// The part of the bar picture that is the bar (texels from the top left).
constexpr int kPictureWidth = 10;
constexpr int kPictureHeight = 20;

// The bar picture cut to its bar rectangle; a picture of exactly that size
// is used as it is. Null when the picture is missing.
engine::TexturePtr barTexture(const char* fileName) {
    engine::TexturePtr whole = engine::TextureCache::instance().addImage(fileName);
    if (!whole) return nullptr;
    // The size alone: pixels given up under a GPU copy are not read again for it.
    if (whole->getPixelsWide() <= kPictureWidth && whole->getPixelsHigh() <= kPictureHeight) return whole;
    // The cut picture is cached under a key of its own, so later bars reuse it and the whole
    // picture keeps its own entry.
    const std::string key = std::string(fileName) + "#bar";
    if (auto cut = engine::TextureCache::instance().getTextureForKey(key)) return cut;
    const engine::Image& image = whole->image();
    engine::Image part(kPictureWidth, kPictureHeight);
    // Both loops also stop at the picture's edge, as it may exceed the bar rectangle in one
    // direction only: for 40 x 12, just 12 rows are read.
    for (int y = 0; y < kPictureHeight && y < image.height(); ++y)
        for (int x = 0; x < kPictureWidth && x < image.width(); ++x)
            part.setPixel(x, y, image.pixel(x, y));
    auto cut = engine::Texture::create(std::move(part));
    engine::TextureCache::instance().addTexture(key, cut);
    return cut;
}
} // namespace

std::shared_ptr<ScrollBarView> ScrollBarView::create(engine::ui::ScrollView* view, int barType) {
    auto bar = std::make_shared<ScrollBarView>();
    if (!bar->init(view, barType)) return nullptr;
    return bar;
}

ScrollBarView::ScrollBarView() : engine::ColorLayer({0, 0, 0, 0}, {0, 0}) {
    setAnchorPoint({0, 0});
}

bool ScrollBarView::init(engine::ui::ScrollView* view, int barType) {
    // The parent is needed at once: the position below is in its coordinates, and the bar becomes
    // its child.
    if (!view || !view->getParent()) return false;
    if (barType < BAR_TYPE_VERTICAL_INSIDE || barType > BAR_TYPE_HORIZONTAL_OUTSIDE) return false;
    barType_ = barType;
    view_ = std::static_pointer_cast<engine::ui::ScrollView>(view->sharedFromThis());

    // The view's lower left corner in its parent: position (100, 200) with an anchor at (50, 100)
    // points gives (50, 100).
    const engine::Rect frame(view->getPosition().x - view->getAnchorPointInPoints().x,
                             view->getPosition().y - view->getAnchorPointInPoints().y,
                             view->getViewSize().width, view->getViewSize().height);
    if (isVertical()) {
        if (auto texture = barTexture(kVerticalPicture))
            bar_ = engine::NineSliceSprite::createWithTexture(texture, kVerticalInsets);
        if (!bar_) return false;
        // Anchored at the middle of its width, the bar shrinks toward its centre line when fading;
        // anchored at its bottom, its y is the lower end that placeBar() computes.
        bar_->setAnchorPoint({0.5f, 0});
        bar_->setPosition(bar_->getContentSize().width / 2, 0);
        viewLength_ = frame.size.height;
        // For a view from x = 50 with width 300 the bar's layer starts at 350 outside, or at 340
        // inside.
        float x = frame.origin.x + frame.size.width;
        if (barType == BAR_TYPE_VERTICAL_INSIDE) x -= kBarThickness;
        setPosition(x, frame.origin.y);
        setContentSize({kBarThickness, viewLength_});
    } else {
        if (auto texture = barTexture(kHorizontalPicture))
            bar_ = engine::NineSliceSprite::createWithTexture(texture, kHorizontalInsets);
        if (!bar_) return false;
        bar_->setAnchorPoint({0, 0.5f});
        bar_->setPosition(0, 0);
        viewLength_ = frame.size.width;
        // The bar is anchored at half its height, so half of that plus 1 point separates its
        // centre line from the view's edge: a height of 20 gives 11. The height is the one before
        // rescale().
        const float lift = 1 + bar_->getContentSize().height / 2;
        setPosition(frame.origin.x,
                    barType == BAR_TYPE_HORIZONTAL_INSIDE ? frame.origin.y + lift : frame.origin.y - lift);
        setContentSize({viewLength_, kBarThickness});
    }
    // Read before rescale() and placeBar(), which both divide by it.
    contentLength_ = readContentLength();
    setVisible(contentLength_ > viewLength_);
    addChild(bar_);
    rescale();
    placeBar(readOffset());

    // Joined only after every check that can fail, so a failed init() leaves the parent untouched.
    view->getParent()->addChild(sharedFromThis(), kDepth, kTag);
    scheduleFadeOut();
    return true;
}

float ScrollBarView::readContentLength() const {
    auto view = view_.lock();
    if (!view) return contentLength_;
    const engine::Size inner = view->getInnerContainerSize();
    return isVertical() ? inner.height : inner.width;
}

float ScrollBarView::readOffset() const {
    auto view = view_.lock();
    if (!view) return 0;
    const engine::Vec2 offset = view->getContentOffset();
    return isVertical() ? offset.y : offset.x;
}

void ScrollBarView::rescale() {
    // Noted even when the size is left alone below, so that refresh() does not repeat the work for
    // the same content.
    rescaledContentLength_ = contentLength_;
    // The visible share of the content, applied to the view's length: a view of 400 over content
    // of 1600 gives 400 / 1600 * 400 = 100. Content of 10000 gives 16, which is under the minimum.
    barLength_ = contentLength_ > 0 ? viewLength_ / contentLength_ * viewLength_ : viewLength_;
    // Too short to see, or the whole view: the bar keeps the size it has.
    if (barLength_ < kMinBarLength || barLength_ >= viewLength_) return;
    bar_->setContentSize(isVertical() ? engine::Size(kBarThickness, barLength_)
                                      : engine::Size(barLength_, kBarThickness));
}

void ScrollBarView::placeBar(float offset) {
    if (contentLength_ <= 0) return;
    // With view 400, content 1600 and bar 100, offset 0 gives 100 - 100 = 0, the low end, and
    // offset -1200 gives 100 + 800 / 1600 * 400 = 300, the high end.
    const float d = barLength_ + (-offset - viewLength_) / contentLength_ * viewLength_;
    // The extra 1 lets through an end position that rounding has put slightly too high: here the
    // limit is 301 for an end of 300.
    const float last = viewLength_ - barLength_ + 1;
    // Outside the range the view is bouncing past an edge: the bar waits there.
    if (isVertical()) {
        if (d >= 0 && d <= last) bar_->setPositionY(d);
    } else {
        if (d > 0 && d <= last) bar_->setPositionX(d);
    }
}

void ScrollBarView::scheduleFadeOut() {
    // The delay is read when the timer is set, so a changed delay takes effect from the next
    // refresh().
    scheduleOnce([this](float dt) { fadeOut(dt); }, fadeDelay_, kFadeOutKey);
}

void ScrollBarView::refresh() {
    // A scale of 0 on one axis is what a finished fadeOut() leaves.
    if (bar_->getScaleX() == 0 || bar_->getScaleY() == 0) fadeIn();
    // Dropping the pending timer first restarts the full delay, so steady scrolling keeps putting
    // the fade off.
    unschedule(kFadeOutKey);
    scheduleFadeOut();
    if (view_.expired()) return;
    const float offset = readOffset();
    contentLength_ = readContentLength();
    setVisible(contentLength_ > viewLength_);
    if (contentLength_ != rescaledContentLength_) rescale();
    placeBar(offset);
}

void ScrollBarView::setBarVisible(bool visible) {
    // Hides the bar, not this layer. refresh() sets only the layer's visibility, so a bar hidden
    // here stays hidden while scrolling.
    bar_->setVisible(visible);
}

void ScrollBarView::fadeIn(float) {
    if (!fade_) return;
    // Both fades share one tag, so a shrink still running is stopped before it can work against
    // the growth.
    bar_->stopActionByTag(kFadeActionTag);
    bar_->runAction(engine::ScaleTo::create(kFadeInTime, 1, 1))->setTag(kFadeActionTag);
}

void ScrollBarView::fadeOut(float) {
    if (!fade_) return;
    bar_->stopActionByTag(kFadeActionTag);
    // Only the thickness shrinks; the scale along the bar's length stays 1.
    auto shrink = isVertical() ? engine::ScaleTo::create(kFadeOutTime, 0, 1)
                               : engine::ScaleTo::create(kFadeOutTime, 1, 0);
    bar_->runAction(shrink)->setTag(kFadeActionTag);
}
