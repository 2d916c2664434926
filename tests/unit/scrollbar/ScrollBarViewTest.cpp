/*
 * Checks the bar that shows how far a scroll view has been scrolled, in a real scene whose frames
 * the tests run by hand. A test sets the content's length and offset, creates the bar from the
 * view and reads the bar's length, place or scale. Creation measures the view once; after that the
 * bar takes up a new offset or length at refresh(), which also restarts the delay before the bar
 * shrinks away. The expected numbers follow from two rules: length is view * view / content, and
 * place is -offset * view / content.
 */
#include "src/ui/ScrollBarView.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using engine::Size;
using engine::Vec2;

// A running scene, the two bar pictures in a search path, and a scroll view
// of 300 x 500 at (100, 200).
class ScrollBarViewTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("velmont-scrollbar-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "images");
        // The size matters to the tests: 10 is the width taken off for an inside vertical bar,
        // half of 20 goes into the horizontal bars' places, and 20 is the shortest length of a
        // vertical bar.
        engine::Image picture(10, 20, {255, 255, 255, 200});
        ASSERT_TRUE(picture.writePng((dir_ / ScrollBarView::kVerticalPicture).string()));
        ASSERT_TRUE(picture.writePng((dir_ / ScrollBarView::kHorizontalPicture).string()));
        engine::FileUtils::instance().setSearchPaths({dir_.string() + "/"});
        // The cache is shared by the whole process, so a picture loaded earlier could otherwise
        // stand in for the ones just written.
        engine::TextureCache::instance().removeAllTextures();

        engine::Director::instance().reset();
        scene_ = engine::Scene::create();
        engine::Director::instance().runWithScene(scene_);
        step();
        view_ = engine::ui::ScrollView::create(Size(300, 500));
        view_->setPosition(100, 200);
        scene_->addChild(view_);
    }
    void TearDown() override {
        engine::Director::instance().reset();
        engine::FileUtils::instance().setSearchPaths({});
        engine::TextureCache::instance().removeAllTextures();
        // With an error code, a folder that cannot be removed does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Each frame is a fixed 1/60 s, so times turn into frame counts: 0.5 s is 30 frames, whatever
    // the machine's speed.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine::Director::instance().tick(1.0f / 60);
    }
    // Content of `length` along the bar's axis, showing its top (vertical)
    // or its left end (horizontal).
    void setContent(float length, bool vertical = true) {
        view_->setInnerContainerSize(vertical ? Size(300, length) : Size(length, 500));
        // The offset is where the content's bottom left corner lies in the view. For a length of
        // 1000, 500 - 1000 = -500 brings the two top edges together, and 0 would show the bottom.
        view_->setContentOffset(vertical ? Vec2(0, 500 - length) : Vec2(0, 0));
    }
    // Length along the scrolling axis; barPlace() reads the position on that same axis.
    float barSize(const ScrollBarView& bar) const {
        const Size s = bar.getBar()->getContentSize();
        return bar.isVertical() ? s.height : s.width;
    }
    float barPlace(const ScrollBarView& bar) const {
        return bar.isVertical() ? bar.getBar()->getPositionY() : bar.getBar()->getPositionX();
    }

    std::filesystem::path dir_;
    std::shared_ptr<engine::Scene> scene_;
    std::shared_ptr<engine::ui::ScrollView> view_;
};

// The view spans x from 100 to 400 with its bottom at y = 200. A vertical bar inside starts at 400
// - 10 = 390, one outside at 400. A horizontal bar lies at 200 + 1 + 10 = 211 inside and at 200 -
// 1 - 10 = 189 outside.
TEST_F(ScrollBarViewTest, EachTypeSitsAtItsEdgeOfTheView) {
    struct Case {
        int type;
        Vec2 position;
    } cases[] = {
        {ScrollBarView::BAR_TYPE_VERTICAL_INSIDE, {390, 200}},
        {ScrollBarView::BAR_TYPE_VERTICAL_OUTSIDE, {400, 200}},
        // One point plus half the bar picture's height off the bottom edge.
        {ScrollBarView::BAR_TYPE_HORIZONTAL_INSIDE, {100, 211}},
        {ScrollBarView::BAR_TYPE_HORIZONTAL_OUTSIDE, {100, 189}},
    };
    setContent(1000);
    for (const auto& c : cases) {
        auto bar = ScrollBarView::create(view_.get(), c.type);
        ASSERT_NE(bar, nullptr) << c.type;
        EXPECT_EQ(bar->getPosition(), c.position) << c.type;
        // The bar is a sibling of the view, not its child, so it does not move with the content.
        EXPECT_EQ(bar->getParent(), scene_.get());
        EXPECT_EQ(bar->getLocalZOrder(), ScrollBarView::kDepth);
        EXPECT_EQ(bar->getTag(), ScrollBarView::kTag);
        bar->removeFromParent();
    }
}

// For a content of 2000 the length is 500 * 500 / 2000 = 125. At the top the offset is -1500,
// which gives the place 1500 * 500 / 2000 = 375, and 375 + 125 fills the view exactly.
TEST_F(ScrollBarViewTest, VerticalBarLengthAndPlaceFollowTheContent) {
    struct Case {
        float content;
        bool visible;
        float size;     // drawn length
        float atTop;    // place while the view shows the top
        float atBottom; // place while it shows the bottom
    } cases[] = {
        {1000, true, 250, 250, 0},
        // 500 / 20000 * 500 = 12.5 is too short to see: the design length 20 stays.
        {20000, true, 20, 487.5f, 0},
        {2000, true, 125, 375, 0},
        // Content no longer than the view: no bar at all.
        {500, false, 20, 0, 0},
        {300, false, 20, 0, 0},
    };
    for (const auto& c : cases) {
        setContent(c.content);
        auto bar = ScrollBarView::create(view_.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
        ASSERT_NE(bar, nullptr);
        // A hidden bar keeps the picture's length of 20, as nothing has scaled it.
        EXPECT_EQ(bar->isVisible(), c.visible) << c.content;
        EXPECT_FLOAT_EQ(barSize(*bar), c.size) << c.content;
        if (c.visible) {
            EXPECT_FLOAT_EQ(barPlace(*bar), c.atTop) << c.content;
            view_->setContentOffset({0, 0});
            bar->refresh();
            EXPECT_FLOAT_EQ(barPlace(*bar), c.atBottom) << c.content;
        }
        bar->removeFromParent();
    }
}

// The length is 300 * 300 / 1200 = 75. At the right end the offset of -900 gives 900 * 300 / 1200
// = 225, which is 300 - 75, and half of that offset gives half the place.
TEST_F(ScrollBarViewTest, HorizontalBarRunsFromLeftToRight) {
    setContent(1200, false);
    auto bar = ScrollBarView::create(view_.get(), ScrollBarView::BAR_TYPE_HORIZONTAL_INSIDE);
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(barSize(*bar), 75);
    EXPECT_FLOAT_EQ(bar->getBar()->getContentSize().height, 10);
    EXPECT_FLOAT_EQ(barPlace(*bar), 0);
    view_->setContentOffset({-900, 0});
    bar->refresh();
    EXPECT_FLOAT_EQ(barPlace(*bar), 225);
    view_->setContentOffset({-450, 0});
    bar->refresh();
    EXPECT_FLOAT_EQ(barPlace(*bar), 112.5f);
}

// Valid offsets run from -500 to 0 here. Outside them refresh() leaves the bar where it last was,
// which is why it is still at 250 after the pull past the bottom and not at 0. Back in range it
// moves again: 250 * 500 / 1000 = 125.
TEST_F(ScrollBarViewTest, BarWaitsAtTheEdgeWhileTheViewBouncesPastIt) {
    view_->setBounceable(true);
    setContent(1000);
    auto bar = ScrollBarView::create(view_.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
    ASSERT_NE(bar, nullptr);
    view_->setContentOffset({0, -600}); // pulled 100 past the top
    bar->refresh();
    EXPECT_FLOAT_EQ(barPlace(*bar), 250);
    view_->setContentOffset({0, 80}); // pulled past the bottom
    bar->refresh();
    EXPECT_FLOAT_EQ(barPlace(*bar), 250);
    view_->setContentOffset({0, -250});
    bar->refresh();
    EXPECT_FLOAT_EQ(barPlace(*bar), 125);
}

// Content of 400 fits the view, yet the bar is created, only hidden, so it can appear once the
// content grows.
TEST_F(ScrollBarViewTest, GrownContentRescalesAndShowsTheBar) {
    setContent(400);
    auto bar = ScrollBarView::create(view_.get(), ScrollBarView::BAR_TYPE_VERTICAL_OUTSIDE);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    setContent(1000);
    bar->refresh();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FLOAT_EQ(barSize(*bar), 250);
    EXPECT_FLOAT_EQ(barPlace(*bar), 250);
}

TEST_F(ScrollBarViewTest, BarShrinksAwayAfterTheDelayAndComesBackOnRefresh) {
    setContent(1000);
    auto bar = ScrollBarView::create(view_.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
    ASSERT_NE(bar, nullptr);
    // 29 frames are just under the delay of 30. The next eight are the one that completes it, six
    // for the shrinking and one to spare.
    step(29);
    EXPECT_FLOAT_EQ(bar->getBar()->getScaleX(), 1);
    step(1 + 6 + 1); // the delay of 0.5 s, then 0.1 s of shrinking
    // A vertical bar shrinks across its width and keeps its length, so the Y scale stays at 1.
    EXPECT_FLOAT_EQ(bar->getBar()->getScaleX(), 0);
    EXPECT_FLOAT_EQ(bar->getBar()->getScaleY(), 1);

    bar->refresh();
    step(3 + 1); // 0.05 s
    EXPECT_FLOAT_EQ(bar->getBar()->getScaleX(), 1);
    // Refreshing while it shows postpones the fade-out.
    step(20);
    // Without this call the 20 frames before and the 20 after would add up to more than the 30 of
    // the delay, and the bar would be gone. Counted from here, 20 frames are too few, while 40
    // cover the delay and the shrinking (36).
    bar->refresh();
    step(20);
    EXPECT_FLOAT_EQ(bar->getBar()->getScaleX(), 1);
    step(20);
    EXPECT_FLOAT_EQ(bar->getBar()->getScaleX(), 0);
}

TEST_F(ScrollBarViewTest, HorizontalBarShrinksToZeroHeight) {
    setContent(1200, false);
    auto bar = ScrollBarView::create(view_.get(), ScrollBarView::BAR_TYPE_HORIZONTAL_OUTSIDE);
    ASSERT_NE(bar, nullptr);
    step(40);
    EXPECT_FLOAT_EQ(bar->getBar()->getScaleX(), 1);
    EXPECT_FLOAT_EQ(bar->getBar()->getScaleY(), 0);
}

TEST_F(ScrollBarViewTest, WithoutFadeTheBarStays) {
    setContent(1000);
    auto bar = ScrollBarView::create(view_.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
    ASSERT_NE(bar, nullptr);
    // Creation has already started the delay, so switching the fade off has to stop that one too.
    // The 60 frames are well beyond the 36 a fade takes.
    bar->setBarFade(false);
    step(60);
    EXPECT_FLOAT_EQ(bar->getBar()->getScaleX(), 1);
    // This hides the picture inside the bar, so it is the picture's visibility that is checked.
    bar->setBarVisible(false);
    EXPECT_FALSE(bar->getBar()->isVisible());
}

TEST_F(ScrollBarViewTest, LongerFadeDelayIsTakenAtTheNextRefresh) {
    setContent(1000);
    auto bar = ScrollBarView::create(view_.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
    ASSERT_NE(bar, nullptr);
    bar->setBarFadeDelayTime(2);
    // The bar still runs on the delay it was created with; refresh() starts the new one. 100
    // frames are 1.67 s, short of 2 s, and 140 are 2.33 s, past the delay and the shrinking.
    bar->refresh();
    step(100);
    EXPECT_FLOAT_EQ(bar->getBar()->getScaleX(), 1);
    step(40);
    EXPECT_FLOAT_EQ(bar->getBar()->getScaleX(), 0);
}

TEST_F(ScrollBarViewTest, LargerPictureIsCutToTheBarRectangle) {
    ASSERT_TRUE(
        engine::Image(30, 60, {255, 0, 0, 255}).writePng((dir_ / ScrollBarView::kVerticalPicture).string()));
    engine::TextureCache::instance().removeAllTextures();
    // Content this long leaves the bar at its shortest length, so the expected 10 x 20 comes from
    // the cut and not from scaling.
    setContent(20000);
    auto bar = ScrollBarView::create(view_.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getBar()->getContentSize(), Size(10, 20));
    EXPECT_EQ(bar->getBar()->getTexture()->getContentSize(), Size(10, 20));
}

// The view without a parent fails because the bar is added to the view's parent.
TEST_F(ScrollBarViewTest, CreationFailsWithoutViewParentTypeOrPicture) {
    EXPECT_EQ(ScrollBarView::create(nullptr, ScrollBarView::BAR_TYPE_VERTICAL_INSIDE), nullptr);
    auto loose = engine::ui::ScrollView::create(Size(100, 100));
    EXPECT_EQ(ScrollBarView::create(loose.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE), nullptr);
    EXPECT_EQ(ScrollBarView::create(view_.get(), 0), nullptr);
    EXPECT_EQ(ScrollBarView::create(view_.get(), 5), nullptr);
    std::filesystem::remove(dir_ / ScrollBarView::kHorizontalPicture);
    // With the file gone, a cached texture could still satisfy the load, so the cache is emptied
    // too.
    engine::TextureCache::instance().removeAllTextures();
    EXPECT_EQ(ScrollBarView::create(view_.get(), ScrollBarView::BAR_TYPE_HORIZONTAL_INSIDE), nullptr);
    // A failed creation must leave nothing behind in the scene.
    EXPECT_EQ(scene_->getChildByTag(ScrollBarView::kTag), nullptr);
}

TEST_F(ScrollBarViewTest, BarOutlivingItsViewStaysQuiet) {
    setContent(1000);
    auto bar = ScrollBarView::create(view_.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
    ASSERT_NE(bar, nullptr);
    view_->removeFromParent();
    // The scene and the fixture have now both let go of the view, while the scene still holds the
    // bar. Neither refresh() nor the running fade may reach for the view after this; the bar keeps
    // its last length.
    view_.reset();
    bar->refresh();
    step(60);
    EXPECT_FLOAT_EQ(barSize(*bar), 250);
}

} // namespace
