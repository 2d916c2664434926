/*
 * Lays pages side by side on a strip node and shows one by moving the strip to minus the scroll,
 * clipped to the view. A touch that turns into a horizontal drag sets the scroll directly; letting
 * go leads through releaseDrag() to animateTo(), and update() eases the strip into place and
 * reports the turn. current_ is the page the view rests on or is heading for. While dragging_ or
 * animating_ is set, layoutPages() leaves the scroll alone.
 */
#include "engine/ui/PageView.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine::ui {

std::shared_ptr<PageView> PageView::create() {
    return std::make_shared<PageView>();
}

PageView::PageView() : strip_(Node::create()) {
    setAnchorPoint({0, 0});
    setTouchEnabled(true);
    // An outer scrolling view still hears the touch.
    setSwallowTouches(false);
    strip_->setAnchorPoint({0, 0});
    addChild(strip_);
}

void PageView::addPage(std::shared_ptr<Node> page) {
    insertPage(std::move(page), pages_.size());
}

void PageView::insertPage(std::shared_ptr<Node> page, size_t index) {
    if (!page) return;
    index = std::min(index, pages_.size());
    strip_->addChild(page);
    pages_.insert(pages_.begin() + static_cast<ptrdiff_t>(index), std::move(page));
    layoutPages();
}

void PageView::removePageAtIndex(size_t index) {
    if (index >= pages_.size()) return;
    // This copy keeps the node alive between the erase and removeChild().
    auto page = pages_[index];
    pages_.erase(pages_.begin() + static_cast<ptrdiff_t>(index));
    strip_->removeChild(page.get());
    // Removing the last of three pages while it is shown moves current_ from 2 to 1. At 0 it
    // stays, so size() - 1 is not taken of an empty list.
    if (current_ >= pages_.size() && current_ > 0) current_ = pages_.size() - 1;
    layoutPages();
}

void PageView::removeAllPages() {
    pages_.clear();
    strip_->removeAllChildren();
    current_ = 0;
    layoutPages();
}

void PageView::setContentSize(const Size& size) {
    Widget::setContentSize(size);
    layoutPages();
}

void PageView::layoutPages() {
    const Size& size = getContentSize();
    for (size_t i = 0; i < pages_.size(); ++i) {
        Node& page = *pages_[i];
        // A page is as big as the view; its own anchor still places it.
        page.setContentSize(size);
        // Read after the resize, as it depends on the size. The page at index 2 of a view 320
        // wide, anchored at its middle and unscaled, goes to 640 + 160 = 800.
        Vec2 a = page.getAnchorPointInPoints();
        page.setPosition(static_cast<float>(i) * size.width + a.x * page.getScaleX(), a.y * page.getScaleY());
    }
    if (!dragging_ && !animating_) setScroll(static_cast<float>(current_) * size.width);
}

void PageView::setScroll(float x) {
    strip_->setPositionX(-x);
}

void PageView::setCurrentPageIndex(ptrdiff_t index) {
    if (pages_.empty()) return;
    current_ =
        static_cast<size_t>(std::clamp<ptrdiff_t>(index, 0, static_cast<ptrdiff_t>(pages_.size()) - 1));
    animating_ = false;
    setScroll(static_cast<float>(current_) * getContentSize().width);
}

void PageView::scrollToPage(ptrdiff_t index) {
    if (pages_.empty()) return;
    animateTo(static_cast<size_t>(std::clamp<ptrdiff_t>(index, 0, static_cast<ptrdiff_t>(pages_.size()) - 1)),
              true);
}

void PageView::setCustomScrollThreshold(float share) {
    threshold_ = std::clamp(share, 0.0f, 1.0f);
}

void PageView::animateTo(size_t index, bool report) {
    // current_ names the target as soon as the turn starts. The turn sets off from the present
    // scroll, so one begun halfway through another does not jump.
    current_ = index;
    animationFrom_ = scroll();
    animationTo_ = static_cast<float>(index) * getContentSize().width;
    animationElapsed_ = 0;
    animating_ = true;
    reportAtEnd_ = report;
    if (!updating_) {
        updating_ = true;
        scheduleUpdate();
    }
}

void PageView::update(float dt) {
    if (!animating_) {
        updating_ = false;
        unscheduleUpdate();
        return;
    }
    animationElapsed_ += dt;
    // The small slack lets a sum of frame times that falls just short through rounding still
    // finish in this frame.
    float t = animationElapsed_ + 1e-5f >= kTurnTime ? 1 : animationElapsed_ / kTurnTime;
    // Fast first, then slowing: at t = 0.5 this is 0.75, so a turn from 0 to 320 is already at
    // 240.
    float eased = 1 - (1 - t) * (1 - t);
    setScroll(animationFrom_ + (animationTo_ - animationFrom_) * eased);
    if (t < 1) return;
    // The flags are cleared before the callback so that it can start another turn; the callback is
    // copied in case it replaces itself.
    animating_ = false;
    updating_ = false;
    unscheduleUpdate();
    if (reportAtEnd_ && callback_) {
        auto keep = sharedFromThis();
        auto callback = callback_;
        callback(this, EventType::Turning);
    }
}

void PageView::cleanup() {
    Widget::cleanup();
    // Were updating_ left true, the next animateTo() would not schedule update().
    updating_ = animating_ = dragging_ = false;
    touchId_ = -1;
}

void PageView::interruptPress(int touchId) {
    Widget::interruptPress(touchId);
    if (touchId_ != touchId) return;
    touchId_ = -1;
    if (dragging_) {
        dragging_ = false;
        animateTo(current_, false);
    }
}

bool PageView::onTouchBegan(Touch* touch, Event* event) {
    // touchId_ is -1 while no finger is followed; a second finger is refused.
    if (!dragEnabled_ || pages_.empty() || touchId_ >= 0) return false;
    if (!Widget::onTouchBegan(touch, event)) return false;
    touchId_ = touch->getId();
    touchStart_ = touch->getLocation();
    dragging_ = false;
    return true;
}

void PageView::onTouchMoved(Touch* touch, Event* event) {
    Widget::onTouchMoved(touch, event);
    if (touch->getId() != touchId_) return;
    Vec2 moved = touch->getLocation() - touchStart_;
    if (!dragging_) {
        if (std::abs(moved.x) < kDragThreshold || std::abs(moved.x) < std::abs(moved.y)) return;
        dragging_ = true;
        animating_ = false;
        dragStartScroll_ = scroll();
        // Buttons on the page lose the press that became a drag.
        std::vector<Node*> stack{strip_.get()};
        // The walk starts at the strip, as interruptPress() on the view itself would end this very
        // drag.
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            for (const auto& c : n->getChildren()) {
                if (auto* w = dynamic_cast<Widget*>(c.get())) w->interruptPress(touchId_);
                stack.push_back(c.get());
            }
        }
    }
    float width = getContentSize().width;
    float maxScroll = static_cast<float>(pages_.size() - 1) * width;
    // Moving the finger left raises the scroll: from 320, a move of -50 gives 370. From 0, a move
    // of 80 to the right asks for -80 and gets -40.
    float x = dragStartScroll_ - moved.x;
    // Past the first or last page the pages follow the finger half way.
    if (x < 0) x /= 2;
    if (x > maxScroll) x = maxScroll + (x - maxScroll) / 2;
    setScroll(x);
}

void PageView::releaseDrag() {
    float width = getContentSize().width;
    float moved = scroll() - static_cast<float>(current_) * width;
    size_t target = current_;
    // One drag turns one page at most. With a width of 320 and a threshold of 0.5, page 1 rests at
    // 320, so a scroll of 500 is 180 off, more than 160, and goes to page 2 if there is one.
    if (width > 0 && std::abs(moved) > threshold_ * width) {
        if (moved > 0 && current_ + 1 < pages_.size()) target = current_ + 1;
        if (moved < 0 && current_ > 0) target = current_ - 1;
    }
    animateTo(target, target != current_);
}

void PageView::onTouchEnded(Touch* touch, Event* event) {
    Widget::onTouchEnded(touch, event);
    if (touch->getId() != touchId_) return;
    touchId_ = -1;
    if (!dragging_) return;
    dragging_ = false;
    releaseDrag();
}

void PageView::onTouchCancelled(Touch* touch, Event* event) {
    Widget::onTouchCancelled(touch, event);
    if (touch->getId() != touchId_) return;
    touchId_ = -1;
    if (!dragging_) return;
    dragging_ = false;
    // A cancelled touch goes back to the current page however far it was dragged, with no report.
    animateTo(current_, false);
}

void PageView::visit(Renderer& renderer, const VisitState& parentState) {
    if (!isVisible()) return;
    VisitState own = ownState(parentState);
    const Size& size = getContentSize();
    renderer.pushClip(own.toTarget.apply({0, 0}), own.toTarget.apply({size.width, size.height}));
    visitChildrenAndSelf(renderer, own);
    renderer.popClip();
}

} // namespace engine::ui
