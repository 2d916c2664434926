// Page views: a drag past the threshold turns the page and reports it; a
// shorter one springs back; with dragging off only code turns pages.

#include "UiFixture.h"

#include <vector>

#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"

using namespace engine;

namespace {

// Builds a view of four pages, 600 wide with its left edge at x 75, and turns them by simulated
// drags or by calls. The listener stores the current index at each report, so the tests can tell a
// changed index from a reported turn. Because a turn is animated, they step the host before they
// expect a report, or to show that none comes.
class PageViewTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        pages = ui::PageView::create();
        pages->setContentSize({600, 400});
        pages->setPosition(75, 100);
        for (int i = 0; i < 4; ++i) {
            auto page = Node::create();
            page->setTag(i);
            pages->addPage(page);
        }
        pages->addEventListener([this](ui::PageView* sender, ui::PageView::EventType) {
            turns.push_back(sender->getCurrentPageIndex());
        });
        // With a width of 600, a drag has to cover about 198 units to turn the page.
        pages->setCustomScrollThreshold(0.33f);
        scene->addChild(pages);
    }
    std::shared_ptr<ui::PageView> pages;
    std::vector<ptrdiff_t> turns;
};

TEST_F(PageViewTest, DragPastTheThresholdTurnsThePageAndReportsIt) {
    drag({500, 300}, {200, 300}, 10); // 300 of 600: beyond a third
    // The index changes when the finger lifts, while the page is still moving; the report follows
    // within the next 18 steps.
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    EXPECT_TRUE(turns.empty()); // reported when the turn has finished
    host.step(18);
    EXPECT_EQ(turns, (std::vector<ptrdiff_t>{1}));
    // Page 1 has come to rest exactly at the view's left edge.
    EXPECT_FLOAT_EQ(pages->getPage(1)->convertToWorldSpace({0, 0}).x, 75);
}

TEST_F(PageViewTest, ShortDragSpringsBackWithoutReport) {
    // Page 2 has a neighbour on either side, so the short distance alone, 120 against 198, makes
    // it spring back.
    pages->setCurrentPageIndex(2);
    drag({300, 300}, {420, 300}, 10); // 120 of 600: a fifth
    host.step(30);
    EXPECT_EQ(pages->getCurrentPageIndex(), 2);
    EXPECT_TRUE(turns.empty());
    EXPECT_FLOAT_EQ(pages->getPage(2)->convertToWorldSpace({0, 0}).x, 75);
}

TEST_F(PageViewTest, NoTurnBeforeTheFirstOrAfterTheLastPage) {
    // This drag of 400 and the later one of 500 are both past the threshold, so only the missing
    // neighbour prevents a turn.
    drag({200, 300}, {600, 300}, 10);
    host.step(30);
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
    pages->setCurrentPageIndex(3);
    drag({600, 300}, {100, 300}, 10);
    host.step(30);
    EXPECT_EQ(pages->getCurrentPageIndex(), 3);
    EXPECT_TRUE(turns.empty());
}

TEST_F(PageViewTest, ScrollToPageAnimatesAndReports) {
    pages->scrollToPage(3);
    // The report comes at step 18 exactly, even across three pages, and the pages passed on the
    // way are not reported.
    host.step(17);
    EXPECT_TRUE(turns.empty());
    host.step(1);
    EXPECT_EQ(turns, (std::vector<ptrdiff_t>{3}));
}

TEST_F(PageViewTest, JumpingDoesNotReport) {
    pages->setCurrentPageIndex(2);
    pages->setCurrentPageIndex(99); // clamped to the last page
    // Thirty steps outlast the 18 of an animated turn, so a late report would show up.
    host.step(30);
    EXPECT_EQ(pages->getCurrentPageIndex(), 3);
    EXPECT_TRUE(turns.empty());
}

TEST_F(PageViewTest, WithDraggingOffTheFingerTurnsNothing) {
    pages->setDragEnabled(false);
    // A drag of 400 would turn the page if dragging were on.
    drag({500, 300}, {100, 300}, 10);
    host.step(30);
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);
    EXPECT_TRUE(turns.empty());
}

TEST_F(PageViewTest, InsideAVerticalListSidewaysDragsTurnPagesAndUpwardOnesScroll) {
    // The fixture's pointer keeps the view alive while it moves from the scene into the list.
    pages->removeFromParent();
    auto list = ui::ScrollView::create({750, 600});
    list->setInnerContainerSize({750, 1200});
    list->setContentOffset({0, -600});
    scene->addChild(list);
    pages->setPosition(75, 700); // on screen at y 100..500
    list->getContainer()->addChild(pages);

    // The drag goes 300 sideways and 20 up. The list must not take even those 20, hence the exact
    // offset below.
    drag({500, 300}, {200, 320}, 10); // mostly sideways, a little upward
    host.step(30);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    EXPECT_EQ(list->getContentOffset(), Vec2(0, -600));

    // Now 20 sideways and 200 up: the list scrolls and the page stays at 1.
    drag({300, 200}, {320, 400}, 10); // mostly upward
    host.step(60);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    EXPECT_GT(list->getContentOffset().y, -600);
}

} // namespace
