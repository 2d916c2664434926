#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/ui/Widget.h"

namespace engine::ui {

// Pages side by side, one in sight at a time. The finger drags the row of
// pages; released past the threshold (a share of the page width) it turns
// to the neighbouring page, otherwise the page springs back. Turning takes
// 0.3 s and ends with the page-turn report. Pages are laid out at the page
// view's size; their content is drawn only inside the view. It does not
// swallow touches by default, so a scroll view around it still scrolls.
class PageView : public Widget {
public:
    enum class EventType { Turning };
    using EventCallback = std::function<void(PageView* sender, EventType type)>;

    static std::shared_ptr<PageView> create();

    PageView();

    void addPage(std::shared_ptr<Node> page);
    void insertPage(std::shared_ptr<Node> page, size_t index);
    void removePageAtIndex(size_t index);
    void removeAllPages();
    const std::vector<std::shared_ptr<Node>>& getPages() const { return pages_; }
    size_t getPageCount() const { return pages_.size(); }
    Node* getPage(size_t index) const { return index < pages_.size() ? pages_[index].get() : nullptr; }

    // -1 without pages.
    ptrdiff_t getCurrentPageIndex() const { return pages_.empty() ? -1 : static_cast<ptrdiff_t>(current_); }
    // Jumps without animation and without a report. Out-of-range indices are clamped.
    void setCurrentPageIndex(ptrdiff_t index);
    // Turns with animation and reports when it ends.
    void scrollToPage(ptrdiff_t index);
    bool isScrolling() const { return animating_; }

    // Share of the page width a drag must cover to turn the page (0..1,
    // default 0.5).
    void setCustomScrollThreshold(float share);
    float getCustomScrollThreshold() const { return threshold_; }
    // Off: the finger does not drag the pages (they turn only from code).
    void setDragEnabled(bool enabled) { dragEnabled_ = enabled; }
    bool isDragEnabled() const { return dragEnabled_; }

    void addEventListener(EventCallback callback) { callback_ = std::move(callback); }

    void setContentSize(const Size& size) override;
    bool clipsChildren() const override { return true; }
    void interruptPress(int touchId) override;
    void update(float dt) override;
    void cleanup() override;
    void visit(Renderer& renderer, const VisitState& parentState) override;

    static constexpr float kTurnTime = 0.3f;
    static constexpr float kDragThreshold = 8;

protected:
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

private:
    void layoutPages();
    void setScroll(float x);
    float scroll() const { return -strip_->getPositionX(); }
    void animateTo(size_t index, bool report);
    void releaseDrag();

    std::shared_ptr<Node> strip_;
    std::vector<std::shared_ptr<Node>> pages_;
    size_t current_ = 0;
    float threshold_ = 0.5f;
    bool dragEnabled_ = true;
    bool dragging_ = false;
    bool animating_ = false;
    bool reportAtEnd_ = false;
    bool updating_ = false;
    int touchId_ = -1;
    Vec2 touchStart_;
    float dragStartScroll_ = 0;
    float animationFrom_ = 0;
    float animationTo_ = 0;
    float animationElapsed_ = 0;
    EventCallback callback_;
};

} // namespace engine::ui
