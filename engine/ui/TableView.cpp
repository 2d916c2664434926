/*
 * Keeps cells only for the part of a long list that is in sight. reloadData() adds up the cell
 * sizes in offsets_, where cell i spans offsets_[i] to offsets_[i + 1]. Each scroll runs
 * layoutVisibleCells(), which recycles cells that went out of sight and asks the data source for
 * those that came in. Recycled cells wait in freed_ until dequeueCell() hands them out again.
 */
#include "engine/ui/TableView.h"

#include <algorithm>

namespace engine::ui {

std::shared_ptr<TableView> TableView::create(TableViewDataSource* dataSource, Size viewSize) {
    auto table = std::make_shared<TableView>();
    table->setViewSize(viewSize);
    table->setDataSource(dataSource);
    table->reloadData();
    return table;
}

TableView::TableView() = default;

void TableView::setDelegate(TableViewDelegate* delegate) {
    tableDelegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void TableView::setVerticalFillOrder(VerticalFillOrder order) {
    if (fillOrder_ == order) return;
    fillOrder_ = order;
    reloadData();
}

Vec2 TableView::cellPosition(ptrdiff_t idx) const {
    if (!isVerticalLayout()) return {cellStart(idx), 0};
    if (fillOrder_ == VerticalFillOrder::BottomUp) return {0, cellStart(idx)};
    // Cell 0 is on top while y grows upward, so the sum is turned round: heights 40, 60 and 50 put
    // cell 0 at 150 - 40 = 110 and cell 2 at 0.
    return {0, offsets_.back() - cellStart(idx + 1)};
}

ptrdiff_t TableView::indexAt(Vec2 p) const {
    ptrdiff_t n = static_cast<ptrdiff_t>(offsets_.size()) - 1;
    float along = isVerticalLayout() ? p.y : p.x;
    if (isVerticalLayout() && fillOrder_ == VerticalFillOrder::TopDown) along = offsets_.back() - along;
    if (n <= 0 || along < 0 || along >= offsets_.back()) return TableViewCell::kInvalidIndex;
    // Finds the first offset beyond the point, so a border belongs to the cell starting there:
    // with offsets 0, 40, 100, 150, a distance of 40 gives index 1.
    auto it = std::upper_bound(offsets_.begin(), offsets_.end(), along);
    return std::clamp<ptrdiff_t>(it - offsets_.begin() - 1, 0, n - 1);
}

void TableView::recycle(ptrdiff_t idx) {
    auto it = used_.find(idx);
    if (it == used_.end()) return;
    auto cell = it->second;
    used_.erase(it);
    // The delegate hears of the lost highlight first and of the recycling second, both before the
    // cell leaves the container and is reset.
    if (touched_ == cell) unhighlightTouched();
    if (tableDelegate_) tableDelegate_->tableCellWillRecycle(this, cell.get());
    getContainer()->removeChild(cell.get(), false);
    cell->reset();
    freed_.push_back(std::move(cell));
}

std::shared_ptr<TableViewCell> TableView::dequeueCell() {
    if (freed_.empty()) return nullptr;
    auto cell = std::move(freed_.back());
    freed_.pop_back();
    return cell;
}

TableViewCell* TableView::cellAtIndex(ptrdiff_t idx) const {
    auto it = used_.find(idx);
    return it == used_.end() ? nullptr : it->second.get();
}

void TableView::reloadData() {
    // recycle() erases the entry, so begin() is taken anew each round.
    while (!used_.empty())
        recycle(used_.begin()->first);
    // The leading 0 gives n cells n + 1 entries and lets offsets_.back() work for an empty table.
    offsets_.assign(1, 0);
    ptrdiff_t n = dataSource_ ? std::max<ptrdiff_t>(0, dataSource_->numberOfCellsInTableView(this)) : 0;
    for (ptrdiff_t i = 0; i < n; ++i) {
        Size s = dataSource_->tableCellSizeForIndex(this, i);
        offsets_.push_back(offsets_.back() + std::max(0.0f, isVerticalLayout() ? s.height : s.width));
    }
    Size view = getViewSize();
    setInnerContainerSize(isVerticalLayout() ? Size(view.width, offsets_.back())
                                             : Size(offsets_.back(), view.height));
    // Cell 0 in sight.
    Vec2 start = isVerticalLayout() && fillOrder_ == VerticalFillOrder::TopDown
                     ? Vec2{0, minContainerOffset().y}
                     : Vec2{0, std::max(0.0f, minContainerOffset().y)};
    setContentOffset(start);
    // Needed because setContentOffset() triggers no layout when the offset is already the starting
    // one.
    layoutVisibleCells();
}

void TableView::updateCellAtIndex(ptrdiff_t idx) {
    if (!dataSource_ || idx < 0 || idx >= static_cast<ptrdiff_t>(offsets_.size()) - 1) return;
    // Recycled before the data source is asked, so dequeueCell() can offer this very cell again.
    recycle(idx);
    auto cell = dataSource_->tableCellAtIndex(this, idx);
    // The index stays out of used_, so the next layout asks for it again while it is in sight.
    if (!cell) return;
    cell->setIdx(idx);
    cell->setAnchorPoint({0, 0});
    cell->setPosition(cellPosition(idx));
    if (!cell->getParent()) getContainer()->addChild(cell);
    used_[idx] = std::move(cell);
}

void TableView::layoutVisibleCells() {
    // Data source or delegate calls made during the layout may scroll the table; the flag keeps
    // that from starting a second layout inside this one.
    if (layingOut_ || !dataSource_) return;
    layingOut_ = true;
    Vec2 offset = getContentOffset();
    Size view = getViewSize();
    // The band in sight, in container space: offset -100 in a view 200 high shows 100 to 300.
    float from = isVerticalLayout() ? -offset.y : -offset.x;
    float to = from + (isVerticalLayout() ? view.height : view.width);
    ptrdiff_t n = static_cast<ptrdiff_t>(offsets_.size()) - 1;
    std::vector<ptrdiff_t> wanted;
    for (ptrdiff_t i = 0; i < n; ++i) {
        Vec2 p = cellPosition(i);
        float start = isVerticalLayout() ? p.y : p.x;
        float end = start + (offsets_[static_cast<size_t>(i) + 1] - offsets_[static_cast<size_t>(i)]);
        // Indices are added in rising order, which the binary search below relies on.
        if (end > from && start < to) wanted.push_back(i);
    }
    // Gathered first, because recycle() erases from used_ and would upset a loop over it.
    std::vector<ptrdiff_t> gone;
    for (const auto& [idx, cell] : used_)
        if (!std::binary_search(wanted.begin(), wanted.end(), idx)) gone.push_back(idx);
    // Freed before new cells are fetched, so they can be reused in the same pass.
    for (ptrdiff_t idx : gone)
        recycle(idx);
    for (ptrdiff_t idx : wanted)
        if (!used_.contains(idx)) updateCellAtIndex(idx);
    layingOut_ = false;
}

void TableView::onScrolled() {
    // Cells are laid out first, so scroll listeners find the table already matching the new
    // offset.
    layoutVisibleCells();
    ScrollView::onScrolled();
}

void TableView::unhighlightTouched() {
    // Emptied before the delegate is told, so a nested call finds nothing and the cell is not
    // reported twice.
    auto cell = std::move(touched_);
    touched_.reset();
    if (cell && tableDelegate_) tableDelegate_->tableCellUnhighlight(this, cell.get());
}

bool TableView::onTouchBegan(Touch* touch, Event* event) {
    if (!ScrollView::onTouchBegan(touch, event)) return false;
    ptrdiff_t idx = indexAt(getContainer()->convertToNodeSpace(touch->getLocation()));
    auto it = used_.find(idx);
    if (it != used_.end()) {
        touched_ = it->second;
        if (tableDelegate_) tableDelegate_->tableCellHighlight(this, touched_.get());
    }
    return true;
}

void TableView::onTouchMoved(Touch* touch, Event* event) {
    ScrollView::onTouchMoved(touch, event);
    if (touched_ && isDragging()) unhighlightTouched();
}

void TableView::onTouchEnded(Touch* touch, Event* event) {
    // Read before the base call, which clears the dragging state.
    bool wasTap = touched_ && !isDragging();
    ScrollView::onTouchEnded(touch, event);
    if (!touched_) return;
    // Held here because unhighlightTouched() empties touched_, and the tap is reported after it.
    auto cell = touched_;
    unhighlightTouched();
    Vec2 local = convertToNodeSpace(touch->getLocation());
    Size view = getViewSize();
    if (wasTap && Rect(0, 0, view.width, view.height).containsPoint(local) && tableDelegate_)
        tableDelegate_->tableCellTouched(this, cell.get());
}

void TableView::onTouchCancelled(Touch* touch, Event* event) {
    ScrollView::onTouchCancelled(touch, event);
    unhighlightTouched();
}

} // namespace engine::ui
