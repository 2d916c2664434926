#pragma once

#include <cstddef>
#include <memory>

#include "engine/core/Node.h"

namespace engine::ui {

// One row (or column) of a table view. Cells that scroll out of sight are
// kept for reuse (TableView::dequeueCell).
class TableViewCell : public Node {
public:
    static constexpr ptrdiff_t kInvalidIndex = -1;

    static std::shared_ptr<TableViewCell> create() { return std::make_shared<TableViewCell>(); }

    ptrdiff_t getIdx() const { return idx_; }
    void setIdx(ptrdiff_t idx) { idx_ = idx; }
    // Called when the cell is put aside for reuse.
    virtual void reset() { idx_ = kInvalidIndex; }

private:
    ptrdiff_t idx_ = kInvalidIndex;
};

} // namespace engine::ui
