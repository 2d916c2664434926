// Scroll views: the finger drags the content and every move is reported;
// offsets follow the rules the screens rely on.

#include "UiFixture.h"

#include "engine/ui/ScrollView.h"

using namespace engine;

namespace {

class CountingDelegate : public ui::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ui::ScrollView*) override { ++scrolls; }
    int scrolls = 0;
};

class ScrollViewTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        view = ui::ScrollView::create({500, 500});
        view->setPosition(100, 100); // covers 100..600
        view->setInnerContainerSize({500, 1500});
        view->setDelegate(&delegate);
        scene->addChild(view);
    }
    void TearDown() override { view->setDelegate(nullptr); }
    // Lets a released view come to rest.
    void settle() { host.step(120); }

    CountingDelegate delegate;
    std::shared_ptr<ui::ScrollView> view;
};

TEST_F(ScrollViewTest, TopOffsetShowsTheTopAndZeroTheBottom) {
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, -1000));
    view->setContentOffset({0, -(1500 - 500)});
    // The container's top edge is at the view's top edge.
    EXPECT_FLOAT_EQ(view->getContainer()->convertToWorldSpace({0, 1500}).y, 600);
    view->setContentOffset({0, 0});
    EXPECT_FLOAT_EQ(view->getContainer()->convertToWorldSpace({0, 0}).y, 100);
}

TEST_F(ScrollViewTest, DragScrollsWithTheFingerAndReportsEveryMove) {
    view->setContentOffset({0, -1000});
    int before = delegate.scrolls;
    drag({300, 300}, {300, 500}, 10);
    // Moves of 20 units: the first already passes the drag threshold, so the
    // content follows the finger all the way.
    EXPECT_NEAR(view->getContentOffset().y, -1000 + 200, 0.01);
    EXPECT_EQ(delegate.scrolls - before, 10);
    settle();
    // It slows down after the release, never past the bottom.
    EXPECT_LE(view->getContentOffset().y, 0);
    EXPECT_GT(view->getContentOffset().y, -800);
    EXPECT_FALSE(view->isMovingByItself());
}

TEST_F(ScrollViewTest, VerticalViewIgnoresSidewaysMoves) {
    view->setContentOffset({0, -500});
    drag({300, 300}, {500, 300}, 10);
    settle();
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -500));
}

TEST_F(ScrollViewTest, WithoutBounceTheOffsetStaysWithinLimits) {
    view->setContentOffset({0, 50}); // past the bottom: clamped
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    drag({300, 300}, {300, 500}, 10);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    view->setContentOffset({0, -5000});
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -1000));
}

TEST_F(ScrollViewTest, WithBounceThePulledContentSpringsBack) {
    view->setBounceable(true);
    view->setContentOffset({0, 0});
    drag({300, 200}, {300, 400}, 10);
    EXPECT_GT(view->getContentOffset().y, 0);
    settle();
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
    EXPECT_FALSE(view->isMovingByItself());
}

TEST_F(ScrollViewTest, ContentShorterThanTheViewSitsAtTheTop) {
    view->setInnerContainerSize({500, 200});
    view->setContentOffset({0, 0});
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 300));
    drag({300, 300}, {300, 100}, 10);
    settle();
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 300));
}

TEST_F(ScrollViewTest, ResizingTheContentKeepsItsTopEdge) {
    view->setContentOffset({0, -1000}); // the top
    view->setInnerContainerSize({500, 2300});
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -1800)); // still the top
    EXPECT_FLOAT_EQ(view->getContainer()->convertToWorldSpace({0, 2300}).y, 600);
    view->setContentOffset({0, -1000}); // content top at 100 - 1000 + 2300 = 1400
    view->setInnerContainerSize({500, 1300});
    EXPECT_FLOAT_EQ(view->getContainer()->convertToWorldSpace({0, 1300}).y, 1400);
    // Shrinking while at the bottom would leave the limits: the offset stays within them.
    view->setInnerContainerSize({500, 2300});
    view->setContentOffset({0, 0});
    view->setInnerContainerSize({500, 1300});
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 0));
}

TEST_F(ScrollViewTest, AnimatedOffsetArrivesAfterNineFramesReportingEachStep) {
    view->setContentOffset({0, -1000});
    int before = delegate.scrolls;
    view->setContentOffset({0, -400}, true);
    host.step(8);
    EXPECT_NE(view->getContentOffset().y, -400);
    host.step(1);
    EXPECT_FLOAT_EQ(view->getContentOffset().y, -400);
    EXPECT_EQ(delegate.scrolls - before, 9);
}

TEST_F(ScrollViewTest, TouchOutsideTheViewDoesNotScroll) {
    view->setContentOffset({0, -500});
    drag({300, 700}, {300, 900}, 10);
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -500));
}

} // namespace
