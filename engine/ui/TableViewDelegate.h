#pragma once

#include "engine/ui/ScrollViewDelegate.h"

namespace engine::ui {

class TableView;
class TableViewCell;

// Told about touches on cells: highlight when a finger comes down on a
// cell, unhighlight when it lifts or starts scrolling, touched for a tap
// (a touch that ended without scrolling).
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
    virtual void tableCellHighlight(TableView* table, TableViewCell* cell) {
        (void)table;
        (void)cell;
    }
    virtual void tableCellUnhighlight(TableView* table, TableViewCell* cell) {
        (void)table;
        (void)cell;
    }
    virtual void tableCellWillRecycle(TableView* table, TableViewCell* cell) {
        (void)table;
        (void)cell;
    }
};

} // namespace engine::ui
