#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "engine/ui/ScrollView.h"
#include "engine/ui/TableViewCell.h"
#include "engine/ui/TableViewDataSource.h"
#include "engine/ui/TableViewDelegate.h"

namespace engine::ui {

// A scroll view whose content is a column (vertical) or row (horizontal)
// of cells from a data source. Only cells in sight exist in the container;
// cells that leave it are kept for reuse.
class TableView : public ScrollView {
public:
    enum class VerticalFillOrder { TopDown, BottomUp };

    static std::shared_ptr<TableView> create(TableViewDataSource* dataSource, Size viewSize);

    TableView();

    // Neither is owned; reset them before they go away.
    void setDataSource(TableViewDataSource* source) { dataSource_ = source; }
    TableViewDataSource* getDataSource() const { return dataSource_; }
    // Also the scroll delegate.
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* getTableDelegate() const { return tableDelegate_; }

    void setVerticalFillOrder(VerticalFillOrder order);
    VerticalFillOrder getVerticalFillOrder() const { return fillOrder_; }

    // Asks the data source again for everything and shows the first cells
    // (the top ones for a top-down table).
    void reloadData();
    // A cell put aside for reuse, or null.
    std::shared_ptr<TableViewCell> dequeueCell();
    // The cell in sight at `idx`, or null.
    TableViewCell* cellAtIndex(ptrdiff_t idx) const;
    void updateCellAtIndex(ptrdiff_t idx);
    size_t visibleCellCount() const { return used_.size(); }

protected:
    void onScrolled() override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

private:
    bool isVerticalLayout() const { return getDirection() != Direction::Horizontal; }
    // Start of cell idx along the layout axis, from the first cell.
    float cellStart(ptrdiff_t idx) const { return offsets_[static_cast<size_t>(idx)]; }
    Vec2 cellPosition(ptrdiff_t idx) const;
    ptrdiff_t indexAt(Vec2 containerPoint) const;
    void layoutVisibleCells();
    void recycle(ptrdiff_t idx);
    void unhighlightTouched();

    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* tableDelegate_ = nullptr;
    VerticalFillOrder fillOrder_ = VerticalFillOrder::BottomUp;
    std::vector<float> offsets_; // n + 1 entries
    std::map<ptrdiff_t, std::shared_ptr<TableViewCell>> used_;
    std::vector<std::shared_ptr<TableViewCell>> freed_;
    std::shared_ptr<TableViewCell> touched_;
    bool layingOut_ = false;
};

} // namespace engine::ui
