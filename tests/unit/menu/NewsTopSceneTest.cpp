/*
 * Checks the news list scene: the order, text and colour of its rows, its scrolling, and where a
 * tap or the back key leads. No server reply is involved; addNews() writes items straight into the
 * global news map, and open() then builds a scene from that map, so items must be added first.
 * Input goes through the headless host as touches and keys, and the outcome is read from the
 * recorded changes and sounds. The scene stays in place after asking to leave, so later input can
 * be shown to do nothing.
 */
#include "tests/unit/menu/MenuFixture.h"

#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "src/scenes/NewsItemView.h"
#include "src/scenes/NewsTopScene.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using menutest::Change;

class NewsTopSceneTest : public menutest::MenuFixture {
protected:
    // Stored under the id less one, the same key the menu's tests use. Adding an id twice replaces
    // the earlier item.
    static void addNews(int id, int category = 1) {
        News news;
        news.news_id = id;
        news.category = static_cast<short>(category);
        news.title_name = "news " + std::to_string(id);
        news.caption = "caption " + std::to_string(id);
        // The date follows struct tm: years count from 1900 and months from 0, so 126 and 11 mean
        // December 2026.
        news.date.tm_year = 126;
        news.date.tm_mon = 11;
        news.date.tm_mday = id;
        GlobalData::getGlobalData()->newsMap[id - 1] = news;
    }

    // Each call creates a new scene from the news present at that moment; items added later need
    // another open().
    std::shared_ptr<NewsTopScene> open() {
        GlobalData::getGlobalData()->setPhase(GlobalData::PHASE_NEWS_TOP);
        auto scene = NewsTopScene::create();
        host_->director().runWithScene(scene);
        host_->step(1);
        return scene;
    }

    // Throws when the text is missing, because a reference cannot be null and ASSERT does not work
    // in a function that returns a value.
    static engine::ui::Text& textOf(engine::Node& item, const char* name) {
        auto text = item.findChildByNameRecursive<engine::ui::Text>(name);
        if (!text) throw std::runtime_error(std::string("the row has no ") + name);
        return *text;
    }
    static engine::Node& buttonOf(engine::Node& item) {
        auto button = item.findChildByNameRecursive("bt_select");
        if (!button) throw std::runtime_error("the row has no bt_select");
        return *button;
    }
};

TEST_F(NewsTopSceneTest, HighestIdFirst) {
    // Added out of order, so the result cannot simply be the order of insertion.
    for (int id : {3, 10, 7})
        addNews(id);
    auto scene = open();
    ASSERT_EQ(scene->items().size(), 3u);
    EXPECT_EQ(scene->items()[0].news_id, 10);
    EXPECT_EQ(scene->items()[1].news_id, 7);
    EXPECT_EQ(scene->items()[2].news_id, 3);
    ASSERT_EQ(scene->itemNodes().size(), 3u);
    EXPECT_EQ(textOf(*scene->itemNodes()[0], "txt_title").getString(), "news 10");
    EXPECT_EQ(textOf(*scene->itemNodes()[0], "txt_caption").getString(), "caption 10");
    EXPECT_EQ(textOf(*scene->itemNodes()[0], "txt_date").getString(), "2026-12-10");
    EXPECT_EQ(textOf(*scene->itemNodes()[0], "txt_title").getFontName(), NewsItemView::kFont);
    // Top to bottom on the screen, 140 apart.
    const float top = centreOf(buttonOf(*scene->itemNodes()[0])).y;
    EXPECT_FLOAT_EQ(centreOf(buttonOf(*scene->itemNodes()[1])).y, top - 140);
    EXPECT_FLOAT_EQ(centreOf(buttonOf(*scene->itemNodes()[2])).y, top - 280);
}

TEST_F(NewsTopSceneTest, TitleColourByCategory) {
    struct Case {
        int category;
        engine::Color4B colour;
    };
    // The title colour that the layout itself gives. Categories 0 and 5 lie outside 1 to 4 and
    // must keep it.
    const engine::Color4B layout{64, 32, 32, 255};
    const Case cases[] = {
        {1, {255, 0, 0, 255}},   {2, {0, 0, 255, 255}}, {3, {0, 255, 0, 255}},
        {4, {255, 127, 0, 255}}, {0, layout},           {5, layout},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        addNews(static_cast<int>(i) + 1, cases[i].category);
    auto scene = open();
    ASSERT_EQ(scene->itemNodes().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Listed highest id first.
        auto& item = *scene->itemNodes()[std::size(cases) - 1 - i];
        const engine::Color4B colour = textOf(item, "txt_title").getTextColor();
        EXPECT_EQ(colour, cases[i].colour) << "category " << cases[i].category;
    }
}

TEST_F(NewsTopSceneTest, ShortListDoesNotScrollLongListStartsAtTheTop) {
    for (int id = 1; id <= 8; ++id)
        addNews(id);
    auto scene = open();
    // The view is the 1334 high screen less 160 for the header, which is 1174.
    ASSERT_FLOAT_EQ(scene->scrollView()->getViewSize().height, 1334 - 160);
    // Eight rows take 8 * 140 = 1120, less than the view, so the container is stretched to 1174
    // and there is nothing to scroll.
    EXPECT_FLOAT_EQ(scene->scrollView()->getInnerContainerSize().height, 1174);
    EXPECT_FLOAT_EQ(scene->scrollView()->getContentOffset().y, 0);
    // The first item sits at the top of the view.
    EXPECT_FLOAT_EQ(centreOf(buttonOf(*scene->itemNodes()[0])).y, 1174 - 70);

    for (int id = 9; id <= 12; ++id)
        addNews(id);
    auto longer = open();
    EXPECT_FLOAT_EQ(longer->scrollView()->getInnerContainerSize().height, 12 * 140);
    // Twelve rows take 1680. An offset of 0 shows the bottom of the list, so starting at the top
    // needs 1174 - 1680 = -506.
    EXPECT_FLOAT_EQ(longer->scrollView()->getContentOffset().y, -(12 * 140 - 1174));
    // The same height as in the short list: the first row's centre is half a row below the top of
    // the view.
    EXPECT_FLOAT_EQ(centreOf(buttonOf(*longer->itemNodes()[0])).y, 1174 - 70);
}

TEST_F(NewsTopSceneTest, TapOpensTheItemsPage) {
    for (int id : {3, 10, 7})
        addNews(id);
    auto scene = open();
    // Index 1 of 10, 7 and 3 is item 7.
    tap(centreOf(buttonOf(*scene->itemNodes()[1])));
    EXPECT_EQ(changes_,
              (std::vector<Change>{{GlobalData::PHASE_WEB_VIEW, AppUtil::SCENE_CHANGE_FADE_BLACK}}));
    EXPECT_EQ(GlobalData::getGlobalData()->newsId, 7);
    EXPECT_EQ(GlobalData::getGlobalData()->newsDetailReturnPhase, GlobalData::PHASE_NEWS_TOP);
    EXPECT_EQ(audioCalls(), (std::vector<std::string>{"playSE 1"}));
    EXPECT_EQ(scene->getState(), NewsTopScene::STATE_LEFT);
}

TEST_F(NewsTopSceneTest, ATouchThatScrollsOpensNothing) {
    for (int id = 1; id <= 12; ++id)
        addNews(id);
    auto scene = open();
    const engine::Vec2 start = centreOf(buttonOf(*scene->itemNodes()[2]));
    host_->touchBegan(start);
    host_->step(1);
    EXPECT_TRUE(scene->isTouchInProgress());
    for (int i = 1; i <= 10; ++i) {
        // Twelve units a frame, 120 in all, which is enough for the touch to become a scroll.
        host_->touchMoved({start.x, start.y + 12.0f * static_cast<float>(i)});
        host_->step(1);
    }
    // The press is given up while the finger is still down, so lifting it over a row opens
    // nothing.
    EXPECT_FALSE(scene->isTouchInProgress());
    host_->touchEnded({start.x, start.y + 120});
    host_->step(1);
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(scene->getState(), NewsTopScene::STATE_IDLE);
    EXPECT_TRUE(buttonOf(*scene->itemNodes()[2]).isVisible());
}

TEST_F(NewsTopSceneTest, BackStartsOneChangeAtMost) {
    addNews(1);
    auto scene = open();
    auto back = scene->rootLayout()->findChildByNameRecursive("bt_back");
    ASSERT_NE(back, nullptr);
    tap(centreOf(*back));
    // The back button has already started the change, so neither the key nor the row may add
    // another. One sound in total shows that the ignored presses are silent too.
    host_->pressKey(engine::KeyCode::Back);
    tap(centreOf(buttonOf(*scene->itemNodes()[0])));
    EXPECT_EQ(changes_, (std::vector<Change>{{GlobalData::PHASE_MENU, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT}}));
    EXPECT_EQ(audioCalls(), (std::vector<std::string>{"playSE 1"}));
}

TEST_F(NewsTopSceneTest, ItemTapThenBackKeyIsOneChange) {
    addNews(1);
    auto scene = open();
    tap(centreOf(buttonOf(*scene->itemNodes()[0])));
    host_->pressKey(engine::KeyCode::Back);
    host_->step(1);
    EXPECT_EQ(changes_,
              (std::vector<Change>{{GlobalData::PHASE_WEB_VIEW, AppUtil::SCENE_CHANGE_FADE_BLACK}}));
}

// With no news at all the scene still opens and handles the back key.
TEST_F(NewsTopSceneTest, EmptyListStillGoesBack) {
    auto scene = open();
    EXPECT_TRUE(scene->itemNodes().empty());
    host_->pressKey(engine::KeyCode::Back);
    host_->step(1);
    EXPECT_EQ(changes_, (std::vector<Change>{{GlobalData::PHASE_MENU, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT}}));
}

TEST_F(NewsTopSceneTest, RowsScrolledUnderTheHeaderCannotBePressed) {
    for (int id = 1; id <= 12; ++id)
        addNews(id);
    auto scene = open();
    // Scrolled to the end, the fourth row lies under the header.
    scene->scrollView()->setContentOffset({0, 0});
    // At offset 0 the fourth row's centre is at 1680 - 3 * 140 - 70 = 1190, above the view's upper
    // edge at 1174 and still on the screen.
    const engine::Vec2 hidden = centreOf(buttonOf(*scene->itemNodes()[3]));
    // These two bounds make sure that the tap really lands in the header's strip; otherwise the
    // test would pass without proving anything.
    ASSERT_GT(hidden.y, 1174);
    ASSERT_LT(hidden.y, 1334);
    tap(hidden);
    EXPECT_TRUE(changes_.empty());
}

} // namespace
