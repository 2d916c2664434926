// Table views: only cells in sight exist, cells are reused, and taps
// reach the delegate.

#include "UiFixture.h"

#include <set>
#include <vector>

#include "engine/ui/TableView.h"

using namespace engine;

namespace {

// Checks the table through a recording double that is both its data source and its delegate. The
// fixture attaches it, then reloadData() makes the table ask for cells, which tableCellAtIndex()
// takes from the reuse pool first and creates only when the pool is empty. Touch and highlight
// calls land in the same object, so a test acts on the table or the host and then compares the
// recorded indices, the count of created cells and the positions on screen.
class Source : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    ptrdiff_t numberOfCellsInTableView(ui::TableView*) override { return count; }
    Size cellSizeForTable(ui::TableView*) override { return {686, 180}; }
    std::shared_ptr<ui::TableViewCell> tableCellAtIndex(ui::TableView* table, ptrdiff_t idx) override {
        asked.push_back(idx);
        // Asking for a used cell first makes `created` count only the cells that the pool could
        // not supply, which the reuse test relies on.
        auto cell = table->dequeueCell();
        if (!cell) {
            cell = ui::TableViewCell::create();
            ++created;
        }
        return cell;
    }
    void tableCellTouched(ui::TableView*, ui::TableViewCell* cell) override {
        touched.push_back(cell->getIdx());
    }
    void tableCellHighlight(ui::TableView*, ui::TableViewCell* cell) override { lit.insert(cell->getIdx()); }
    void tableCellUnhighlight(ui::TableView*, ui::TableViewCell* cell) override { lit.erase(cell->getIdx()); }

    ptrdiff_t count = 20;
    int created = 0;
    std::vector<ptrdiff_t> asked;
    std::vector<ptrdiff_t> touched;
    std::set<ptrdiff_t> lit;
};

class TableViewTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        table = std::make_shared<ui::TableView>();
        table->setViewSize({686, 720});
        table->setPosition(32, 300); // covers y 300..1020
        table->setDataSource(&source);
        table->setDelegate(&source);
        table->setVerticalFillOrder(ui::TableView::VerticalFillOrder::TopDown);
        scene->addChild(table);
        table->reloadData();
    }
    // The base fixture's scene is destroyed after `source`, so the table drops its raw pointers
    // while `source` is still alive.
    void TearDown() override {
        table->setDelegate(nullptr);
        table->setDataSource(nullptr);
    }
    Source source;
    std::shared_ptr<ui::TableView> table;
};

TEST_F(TableViewTest, OnlyCellsInSightAreCreated) {
    // 720 / 180: cells 0..3 fill the view exactly, top down.
    EXPECT_EQ(table->visibleCellCount(), 4u);
    // Compared as a set, because asking twice for one index is allowed; only which indices were
    // asked for matters.
    EXPECT_EQ(std::set<ptrdiff_t>(source.asked.begin(), source.asked.end()),
              (std::set<ptrdiff_t>{0, 1, 2, 3}));
    ASSERT_TRUE(table->cellAtIndex(0));
    EXPECT_FLOAT_EQ(table->cellAtIndex(0)->convertToWorldSpace({0, 180}).y, 1020);
    EXPECT_FALSE(table->cellAtIndex(4));
}

TEST_F(TableViewTest, ScrollingReusesCellsThatLeftTheView) {
    table->setContentOffset({0, table->getContentOffset().y + 900}); // five cells further down
    EXPECT_EQ(table->visibleCellCount(), 4u);
    EXPECT_TRUE(table->cellAtIndex(5));
    EXPECT_TRUE(table->cellAtIndex(8));
    EXPECT_FALSE(table->cellAtIndex(0));
    // The jump of 900 / 180 = 5 rows leaves no overlap between 0..3 and 5..8, so all four old
    // cells are free for reuse.
    EXPECT_EQ(source.created, 4); // the four first cells came back for 5..8
}

TEST_F(TableViewTest, TapTouchesTheCellUnderTheFinger) {
    host.touchBegan({300, 1000}); // in cell 0
    EXPECT_EQ(source.lit, (std::set<ptrdiff_t>{0}));
    host.touchEnded({300, 1000});
    EXPECT_TRUE(source.lit.empty());
    tap({300, 500}); // cell 2 spans 480..660
    EXPECT_EQ(source.touched, (std::vector<ptrdiff_t>{0, 2}));
}

TEST_F(TableViewTest, DragIsNotATap) {
    drag({300, 500}, {300, 700}, 10);
    EXPECT_TRUE(source.touched.empty());
    // A highlight given when the finger came down must be gone once the touch has become a drag.
    EXPECT_TRUE(source.lit.empty());
}

TEST_F(TableViewTest, FewItemsFillFromTheTop) {
    source.count = 2;
    table->reloadData();
    EXPECT_EQ(table->visibleCellCount(), 2u);
    ASSERT_TRUE(table->cellAtIndex(1));
    // Cell 1 ends 2 * 180 = 360 below the view's top at 1020, so at 660. Content resting on the
    // view's bottom edge would give 300.
    EXPECT_FLOAT_EQ(table->cellAtIndex(1)->convertToWorldSpace({0, 0}).y, 1020 - 360);
}

} // namespace
