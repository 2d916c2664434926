#pragma once

#include <cstddef>
#include <memory>

#include "engine/core/Geometry.h"

namespace engine::ui {

class TableView;
class TableViewCell;

// What a table view shows: how many cells, how big, and each cell when it
// comes into sight. A data source may hand back a cell from
// TableView::dequeueCell() instead of making a new one.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual ptrdiff_t numberOfCellsInTableView(TableView* table) = 0;
    // The size of every cell, unless tableCellSizeForIndex says otherwise.
    virtual Size cellSizeForTable(TableView* table) {
        (void)table;
        return {};
    }
    virtual Size tableCellSizeForIndex(TableView* table, ptrdiff_t idx) {
        (void)idx;
        return cellSizeForTable(table);
    }
    virtual std::shared_ptr<TableViewCell> tableCellAtIndex(TableView* table, ptrdiff_t idx) = 0;
};

} // namespace engine::ui
