/*
 * Runs the menu scene against a local reply server and checks its news rows, its buttons and its
 * states. open() sets the reply, starts the scene and steps frames until it leaves STATE_WAITING;
 * the tests then tap nodes found by name and read the state, the recorded phase changes and the
 * sound calls. The change hook in the fixture returns false, so the scene stays on screen after
 * asking to leave, and a test can go on sending it input that must be ignored. The news map, the
 * news count and the selected ids live in the global data, where tests set and read them.
 */
#include "tests/unit/menu/MenuFixture.h"
#include "tests/unit/net/LocalReplyServer.h"

#include "engine/ui/Text.h"
#include "src/scenes/MenuScene.h"
#include "src/story/ConfigLayer.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using menutest::Change;

// The id also becomes the day, after a fixed "0", so it must be a single digit: 5 gives
// 2026-12-05, while 12 would give the malformed 2026-12-012.
std::string newsItem(int id, int category) {
    return R"({"news_id":)" + std::to_string(id) + R"(,"category":)" + std::to_string(category) +
           R"(,"date":"2026-12-0)" + std::to_string(id) + R"( 12:00:00","title_name":"news )" +
           std::to_string(id) + R"(","caption":"caption )" + std::to_string(id) + R"(","enabled":1})";
}

// Builds a whole reply around the items. A non-zero errorCode makes it a refused one although the
// list is still in the body, so a test can tell that the list was ignored.
std::string newsReply(const std::vector<int>& ids, int errorCode = 0) {
    std::string list;
    // Categories run from 1 to 4 by id: 3 gives 4, and 4 wraps round to 1.
    for (int id : ids)
        list += (list.empty() ? "" : ",") + newsItem(id, id % 4 + 1);
    return R"({"service_status_code":200,"service_version_check":0,"service_data_version_check":0,"error_code":)" +
           std::to_string(errorCode) + R"(,"body":{"user_info":{"user_id":1},"news_list":[)" + list + "]}}";
}

class MenuSceneTest : public menutest::MenuFixture {
protected:
    // The base SetUp() calls this to set the application address. The server is a member, so it is
    // already constructed by then.
    std::string appUrl() const override { return server_.base() + "/application"; }

    // The reply and the phase are set before the scene is created, so they are in place whenever
    // it asks for its news. With waitForNews false the scene is returned after one frame, whatever
    // its state.
    std::shared_ptr<MenuScene> open(const std::string& reply, bool waitForNews = true) {
        server_.reply(200, reply);
        GlobalData::getGlobalData()->setPhase(GlobalData::PHASE_MENU);
        auto scene = MenuScene::create();
        host_->director().runWithScene(scene);
        host_->step(1);
        if (waitForNews) {
            // This is EXPECT because ASSERT returns without a value and cannot be used in a
            // function that returns the scene.
            EXPECT_TRUE(stepUntil([&] { return scene->getState() != MenuScene::STATE_WAITING; }, 10));
        }
        return scene;
    }

    // A failed ASSERT here leaves only this helper; the calling test carries on and fails on its
    // own checks as well.
    void tapButton(MenuScene& scene, const char* name) {
        auto button = scene.rootLayout()->findChildByNameRecursive(name);
        ASSERT_NE(button, nullptr) << name;
        tap(centreOf(*button));
    }

    static std::string titleOf(engine::Node& item) {
        auto text = item.findChildByNameRecursive<engine::ui::Text>("txt_title");
        return text ? text->getString() : std::string("(no txt_title)");
    }
    // Returns a reference, so there is no null to hand back; the exception fails the test instead
    // of letting it dereference a missing button.
    static engine::Node& rowButton(engine::Node& item) {
        auto button = item.findChildByNameRecursive("bt_select");
        if (!button) throw std::runtime_error("the row has no bt_select");
        return *button;
    }

    LocalReplyServer server_;
};

TEST_F(MenuSceneTest, ShowsTheThreeNewest) {
    auto scene = open(newsReply({1, 2, 3, 4, 5}));
    EXPECT_EQ(server_.last().path, "/application/user/newsList");
    // Newest means the highest id, so five items in rising order give 5, 4 and 3.
    EXPECT_EQ(scene->newsIds(), (std::vector<int>{5, 4, 3}));
    ASSERT_EQ(scene->newsItems().size(), 3u);
    EXPECT_EQ(titleOf(*scene->newsItems()[0]), "news 5");
    EXPECT_EQ(titleOf(*scene->newsItems()[2]), "news 3");
    // Top to bottom directly under the header.
    const auto header = scene->rootLayout()->findChildByNameRecursive("header");
    ASSERT_NE(header, nullptr);
    // The node's centre less half its height is its lower edge, since y grows upwards.
    const float headerBottom = centreOf(*header).y - header->getContentSize().height / 2;
    // The top of a row is its local point at full height, converted to the screen so that it can
    // be compared with the header.
    auto rowTop = [&](size_t i) {
        return scene->newsItems()[i]
            ->convertToWorldSpace({0, scene->newsItems()[i]->getContentSize().height})
            .y;
    };
    EXPECT_FLOAT_EQ(rowTop(0), headerBottom);
    // Each row is 140 high and they touch, so the tops fall by 140 at a time.
    EXPECT_FLOAT_EQ(rowTop(1), headerBottom - 140);
    EXPECT_FLOAT_EQ(rowTop(2), headerBottom - 280);
}

TEST_F(MenuSceneTest, FewerThanThreeShowsThoseOnly) {
    auto scene = open(newsReply({2, 9}));
    EXPECT_EQ(scene->newsIds(), (std::vector<int>{9, 2}));
    EXPECT_EQ(scene->getState(), MenuScene::STATE_IDLE);
}

TEST_F(MenuSceneTest, TheReplyReplacesTheNewsAndClearsTheCount) {
    GlobalData& global = *GlobalData::getGlobalData();
    News expired;
    expired.news_id = 40;
    // The map key is the id less one, so item 40 sits under 39. The reply must drop it, not merely
    // add its own two items.
    global.newsMap[39] = expired;
    global.setNumNews(4);
    open(newsReply({1, 2}));
    EXPECT_EQ(global.newsMap.size(), 2u);
    EXPECT_EQ(global.newsMap.count(39), 0u);
    EXPECT_EQ(global.numNews, 0);
}

TEST_F(MenuSceneTest, RefusedReplyKeepsTheMenuUsable) {
    GlobalData& global = *GlobalData::getGlobalData();
    global.setNumNews(4);
    // Error code 9 refuses the reply: no rows appear and the count of 4 is left as it was, but the
    // scene still goes idle, so the buttons work.
    auto scene = open(newsReply({1, 2}, 9));
    EXPECT_TRUE(scene->newsItems().empty());
    EXPECT_EQ(global.numNews, 4);
    EXPECT_EQ(scene->getState(), MenuScene::STATE_IDLE);
    tapButton(*scene, "bt_news");
    EXPECT_EQ(changes_.size(), 1u);
}

TEST_F(MenuSceneTest, NothingAnswersBeforeTheNews) {
    // No server there: the list never comes, the global handler hears of it.
    std::string error;
    // Replaces the local server's address that SetUp() put in place. It has to happen before the
    // scene is created and sends its request.
    ASSERT_TRUE(Config::setAppUrl("http://127.0.0.1:9/application", error)) << error;
    GlobalData::getGlobalData()->setPhase(GlobalData::PHASE_MENU);
    auto scene = MenuScene::create();
    host_->director().runWithScene(scene);
    host_->step(1);
    ASSERT_TRUE(stepUntil([&] { return !conditions_.empty(); }, 10));
    EXPECT_EQ(conditions_, (std::vector<int>{NetAPI::kConditionNoConnection}));
    // A lost connection is reported to the global handler and does not release the menu, so the
    // key and the tap below must have no effect, not even a sound.
    ASSERT_EQ(scene->getState(), MenuScene::STATE_WAITING);
    host_->pressKey(engine::KeyCode::Back);
    tapButton(*scene, "bt_news");
    EXPECT_TRUE(changes_.empty());
    EXPECT_TRUE(audioCalls().empty());
}

TEST_F(MenuSceneTest, ButtonsAndWhereTheyLead) {
    struct Case {
        const char* button;
        Change change;
    };
    const Case cases[] = {
        {"bt_return", {GlobalData::PHASE_TITLE, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT}},
        {"bt_news", {GlobalData::PHASE_NEWS_TOP, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT}},
        {"bt_help", {GlobalData::PHASE_HELP_TOP, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT}},
        {"bt_take_over", {GlobalData::PHASE_TAKE_OVER, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT}},
        {"bt_cache_clear", {GlobalData::PHASE_CACHE_CLEAR, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT}},
    };
    for (const Case& c : cases) {
        changes_.clear();
        audio_calls_.clear();
        // Set afresh in each round, so the check after the loop speaks for the last case alone:
        // opening the cache clear page leaves the news id at 5.
        GlobalData::getGlobalData()->setNewsId(5);
        GlobalData::getGlobalData()->setHelpId(5);
        auto scene = open(newsReply({1}));
        tapButton(*scene, c.button);
        EXPECT_EQ(changes_, (std::vector<Change>{c.change})) << c.button;
        EXPECT_EQ(audioCalls(), (std::vector<std::string>{"playSE 1"})) << c.button;
        EXPECT_EQ(scene->getState(), MenuScene::STATE_LEFT) << c.button;
    }
    EXPECT_EQ(GlobalData::getGlobalData()->newsId, 5);
}

TEST_F(MenuSceneTest, NewsAndHelpStartAtTheirTop) {
    auto scene = open(newsReply({1}));
    // Set after the scene is open, so the zero below is the work of the tap.
    GlobalData::getGlobalData()->setNewsId(5);
    tapButton(*scene, "bt_news");
    EXPECT_EQ(GlobalData::getGlobalData()->newsId, 0);
    auto help = open(newsReply({1}));
    GlobalData::getGlobalData()->setHelpId(5);
    tapButton(*help, "bt_help");
    EXPECT_EQ(GlobalData::getGlobalData()->helpId, 0);
}

TEST_F(MenuSceneTest, OneChangeAtMost) {
    auto scene = open(newsReply({1, 2, 3}));
    // The first tap decides. The second button, the news row and the back key all reach a scene
    // that has already left its idle state.
    tapButton(*scene, "bt_news");
    tapButton(*scene, "bt_cache_clear");
    tap(centreOf(rowButton(*scene->newsItems()[0])));
    host_->pressKey(engine::KeyCode::Back);
    host_->step(1);
    EXPECT_EQ(changes_,
              (std::vector<Change>{{GlobalData::PHASE_NEWS_TOP, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT}}));
}

TEST_F(MenuSceneTest, NewsRowOpensItsPageAndComesBackHere) {
    auto scene = open(newsReply({1, 2, 3, 4}));
    // The rows show 4, 3 and 2, so index 1 is item 3.
    auto row = scene->newsItems()[1]->findChildByNameRecursive<engine::ui::Widget>("bt_select");
    ASSERT_NE(row, nullptr);
    tap(centreOf(*row));
    EXPECT_EQ(changes_,
              (std::vector<Change>{{GlobalData::PHASE_WEB_VIEW, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT}}));
    EXPECT_EQ(GlobalData::getGlobalData()->newsId, 3);
    // The page is told to return to the menu, as the news list can open the same page and come
    // back to itself.
    EXPECT_EQ(GlobalData::getGlobalData()->newsDetailReturnPhase, GlobalData::PHASE_MENU);
    // The row stays highlighted once chosen, which shows which item is being opened.
    EXPECT_TRUE(row->isHighlighted());
}

TEST_F(MenuSceneTest, BackKeyReturnsToTheTitle) {
    auto scene = open(newsReply({1}));
    host_->pressKey(engine::KeyCode::Back);
    host_->step(1);
    EXPECT_EQ(changes_,
              (std::vector<Change>{{GlobalData::PHASE_TITLE, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT}}));
}

TEST_F(MenuSceneTest, SettingsPanelHoldsTheMenuUntilClosed) {
    auto scene = open(newsReply({1}));
    tapButton(*scene, "bt_setting");
    EXPECT_EQ(scene->getState(), MenuScene::STATE_SETTINGS);
    ASSERT_NE(scene->settingsPanel(), nullptr);
    EXPECT_EQ(scene->settingsPanel()->getLocalZOrder(), MenuScene::kSettingsDepth);
    host_->step(20);
    // The menu's own back key does nothing while the panel is open; the panel closes.
    host_->pressKey(engine::KeyCode::Back);
    // Closing takes some frames, so the test steps until the menu is idle again. No phase change
    // may be recorded: the key was the panel's, not the menu's.
    EXPECT_TRUE(stepUntil([&] { return scene->getState() == MenuScene::STATE_IDLE; }, 5));
    EXPECT_TRUE(changes_.empty());
    tapButton(*scene, "bt_news");
    EXPECT_EQ(changes_.size(), 1u);
}

TEST_F(MenuSceneTest, ResetButtonIsNotOffered) {
    auto scene = open(newsReply({1}));
    // The layout does contain the button. The scene has to both hide it and close it to touches.
    auto reset = scene->rootLayout()->findChildByNameRecursive<engine::ui::Widget>("bt_reset");
    ASSERT_NE(reset, nullptr);
    EXPECT_FALSE(reset->isVisible());
    EXPECT_FALSE(reset->isTouchEnabled());
}

} // namespace
