/*
 * Runs the event story map on the headless host and checks what sets it apart from the character's
 * map: it opens on page 0 with no current tab, leaves the remembered tab alone and clears or keeps
 * the event id on the way out. The helpers fill GlobalData and write layouts first and create the
 * scene last. The tests then press widgets, run frames and read the requested phases from
 * changes_.
 */
#include "MapFixture.h"

#include "src/scenes/EventStoryMapScene.h"
#include "src/scenes/StoryMapRules.h"

namespace {

class EventStoryMapSceneTest : public MapFixture {
protected:
    // Event 1 of the demo title: chapter 5 open at registration, chapter 7 not yet.
    std::shared_ptr<EventStoryMapScene> startDemo(int character) {
        // A route 0 record opens branch 1 of chapter 5. Chapter 7 gets no record, which is what
        // locks its button.
        addChapterInfo(5, 0);
        GlobalData::getGlobalData()->setEventId(1);
        GlobalData::getGlobalData()->setCharacterId(character);
        return start(EventStoryMapScene::create());
    }
    // The fixture title's event 3 with tabs 1 .. n over one page layout.
    std::shared_ptr<EventStoryMapScene> startWithTabs(int n) {
        useFixtureTitle();
        GlobalData::getGlobalData()->setEventId(3);
        std::vector<int> tabs;
        for (int tab = 1; tab <= n; ++tab)
            tabs.push_back(tab);
        // Root and page get explicit file names, because the fixture's defaults are those of the
        // character's map. The single page file serves event 3, so the tag 0 passed for it plays
        // no part in the name.
        writeFixtureRoot(tabs, "EventStoryMapScene.csb");
        writeFixturePage(0, 900,
                         buttonNode("btn_chapter_30", 375, 600) + "," + buttonNode("btn_event_3", 375, 300),
                         "EventStoryMapPage_0003.csb");
        addChapterInfo(30, 0);
        return start(EventStoryMapScene::create());
    }
};

TEST_F(EventStoryMapSceneTest, ItStartsOnTheCopyInFrontOfTheFirstTabWithEveryTabLive) {
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(n) + " tabs");
        auto scene = startWithTabs(n);
        ASSERT_EQ(scene->getPageView()->getPageCount(), static_cast<size_t>(n + 2));
        EXPECT_EQ(currentPage(*scene), 0u);
        EXPECT_EQ(scene->getCurrentTab(), 0);
        // With no current tab yet, tab 1 has to be live too; otherwise its press below could not
        // turn from page 0 to page 1.
        for (int number = 1; number <= n; ++number)
            EXPECT_TRUE(tab(*scene, number).isTouchEnabled()) << "tab " << number;
        // Every page shows the event's one layout.
        for (size_t page = 0; page < scene->getPageView()->getPageCount(); ++page)
            EXPECT_NE(onPage(*scene, page, "btn_chapter_30"), nullptr);

        tap(tab(*scene, 1));
        settle(*scene);
        EXPECT_EQ(currentPage(*scene), 1u);
        EXPECT_EQ(scene->getCurrentTab(), 1);
        EXPECT_FALSE(tab(*scene, 1).isTouchEnabled());
        // 2 is what the freshly reset GlobalData holds. With n = 1 the press on tab 1 would show
        // up here as a 1 if the event map stored it.
        EXPECT_EQ(GlobalData::getGlobalData()->storyMapTabNo, 2) << "the event map's tab is not remembered";

        // Right from tab 1 wraps to the last tab.
        scene->onSwipe(story_map::kSwipeRight);
        settle(*scene);
        // From page 1 the swipe lands on page 0, the copy of tab n, and settles on page n: with n
        // = 3 that is 1, 0, 3.
        EXPECT_EQ(currentPage(*scene), static_cast<size_t>(n));
        EXPECT_EQ(scene->getCurrentTab(), n);
    }
    EXPECT_EQ(eventUpdates(), 0u) << "the event map reports no events";
}

TEST_F(EventStoryMapSceneTest, EventChaptersFollowTheLockRuleAndEventButtonsAreNotWired) {
    auto scene = startDemo(1);
    ASSERT_EQ(scene->getTabCount(), 0);
    ASSERT_EQ(scene->getPageView()->getPageCount(), 1u);
    auto& open = widgetOnPage(*scene, 0, "btn_chapter_5");
    auto& locked = widgetOnPage(*scene, 0, "btn_chapter_7");
    EXPECT_TRUE(open.isEnabled());
    EXPECT_FALSE(locked.isEnabled());
    EXPECT_FALSE(locked.isBright());
    EXPECT_TRUE(widgetOnPage(*scene, 0, "btn_summary_21").isEnabled());

    useFixtureTitle();
    auto fixture = startWithTabs(1);
    tap(widgetOnPage(*fixture, 0, "btn_event_3"));
    frames(5);
    EXPECT_EQ(fixture->getState(), StoryMapBase::STATE_IDLE);
    EXPECT_TRUE(changes_.empty());
}

TEST_F(EventStoryMapSceneTest, LeavingReturnsToTheCharactersMapOrTheMyPageAndClearsTheEvent) {
    struct Case {
        int character, phase;
    };
    for (const Case& c : {Case{1, GlobalData::PHASE_STORY_MAP}, Case{0, GlobalData::PHASE_MY_PAGE}}) {
        SCOPED_TRACE("character " + std::to_string(c.character));
        changes_.clear();
        // The event id is set again here for each case, since leaving in the previous case cleared
        // it.
        auto scene = startDemo(c.character);
        host_->pressKey(engine::KeyCode::Back);
        frames(1);
        EXPECT_EQ(changes_, std::vector<int>{c.phase});
        EXPECT_EQ(GlobalData::getGlobalData()->eventId, 0);
    }
    // The return button does the same.
    changes_.clear();
    auto scene = startDemo(1);
    tap(must(scene->getRootLayout()->findChildByNameRecursive("bt_return").get(), "bt_return"));
    frames(1);
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_STORY_MAP});
}

TEST_F(EventStoryMapSceneTest, StartingAChapterKeepsTheEvent) {
    auto scene = startDemo(1);
    tap(widgetOnPage(*scene, 0, "btn_chapter_7"));
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_IDLE) << "a locked chapter does not start";
    tap(widgetOnPage(*scene, 0, "btn_chapter_5"));
    // One frame starts the countdown and 32 more pass without a switch; the 34th frame after the
    // press asks for the story.
    frames(33);
    EXPECT_TRUE(changes_.empty());
    frames(1);
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_STORY_PLAY});
    EXPECT_EQ(GlobalData::getGlobalData()->chapterId, 5);
    EXPECT_EQ(GlobalData::getGlobalData()->branchNo, 1);
    EXPECT_EQ(GlobalData::getGlobalData()->eventId, 1);
}

} // namespace
