/*
 * Drives the character's story map through whole interactions on the headless host: opening, tab
 * presses, swipes, locked and open buttons, event reports, leaving and starting a chapter. Data is
 * put into GlobalData and layouts are written before the scene is created. Input then changes the
 * scene's state at once, while page turns, fades and replies need frames. Page 0 is a copy of the
 * last tab and the last page a copy of the first, so on a map with tabs, tab n is page n. The
 * layout reuse tests add pixel and tree comparisons.
 */
#include "MapFixture.h"

#include "engine/render/ColorLayer.h"
#include "engine/ui/ScrollView.h"
#include "src/scenes/StillLayer.h"
#include "src/scenes/StoryMapRules.h"
#include "src/scenes/StoryMapScene.h"
#include "src/ui/ScrollBarView.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>
#include <utility>
#include <vector>

namespace {

class StoryMapSceneTest : public MapFixture {
protected:
    // The demo title's map before a character is chosen: a fresh player has
    // the prologue (finished here), chapter 2 open and the rest locked; still
    // 1 owned, letter 1 not; event 1 new.
    void demoPlayer() {
        addChapterInfo(1, 0, 0, 1);
        addChapterInfo(2, 0, 0, 0);
        // Route 0 only, so that branch 1 of chapter 6 is open and branch 2 locked once a test
        // switches to character 1.
        addChapterInfo(6, 0, 0, 0);
        StillInfo still;
        still.still_id = 1;
        GlobalData::getGlobalData()->stillInfoList.push_back(still);
        addEvent(1, true);
        // With character 0 the map uses the files for no chosen character, such as
        // StoryMapFooter_0_02 for tab 2.
        GlobalData::getGlobalData()->setCharacterId(0);
        GlobalData::getGlobalData()->setStoryMapTabNo(1);
    }
    std::shared_ptr<StoryMapScene> startDemo() {
        demoPlayer();
        return start(StoryMapScene::create());
    }
    // Tabs 1 .. n on the fixture title, each page with a summary button named after its tag.
    std::shared_ptr<StoryMapScene> startWithTabs(int n, int storedTab = 1) {
        useFixtureTitle();
        std::vector<int> tabs;
        for (int tab = 1; tab <= n; ++tab) {
            tabs.push_back(tab);
            // The tag in the button's name lets a test tell which tab's layout a page really
            // holds. Only tabs 1 to n get a file; the copies have to come from the same ones.
            writeFixturePage(tab, 900, buttonNode("btn_summary_" + std::to_string(tab), 375, 450));
        }
        writeFixtureRoot(tabs);
        // Stored before the scene is created, since the map picks its first page from it. Values
        // outside 1 .. n are allowed and test the clamping.
        GlobalData::getGlobalData()->setStoryMapTabNo(storedTab);
        return start(StoryMapScene::create());
    }
    // `list` is a JSON array put into the reply as it stands. Set it before the action that turns
    // to a tab with new events, because that turn sends the request.
    void answerEvents(const std::string& list) {
        server_.reply(200, R"({"service_status_code":200,"error_code":0,"body":{"event_info_list":)" + list +
                               "}}");
    }
};

TEST_F(StoryMapSceneTest, PagesShowTheTabsWithWrapAroundCopiesForOneTwoAndThreeTabs) {
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(n) + " tabs");
        auto scene = startWithTabs(n);
        ASSERT_EQ(scene->getTabCount(), n);
        ASSERT_EQ(scene->getPageView()->getPageCount(), static_cast<size_t>(n + 2));
        // For two tabs the tags are 2, 1, 2, 1: four pages, the outer two being copies.
        auto tags = story_map::pageTags(n);
        for (size_t page = 0; page < tags.size(); ++page) {
            EXPECT_EQ(scene->getPageView()->getPage(page)->getTag(), tags[page]);
            // Each page holds the layout of the tab it shows, copies included.
            EXPECT_NE(onPage(*scene, page, "btn_summary_" + std::to_string(tags[page])), nullptr)
                << "page " << page;
        }
        EXPECT_EQ(currentPage(*scene), 1u);

        // Right from the first tab: onto the copy of the last, which gives way to the last tab.
        scene->onSwipe(story_map::kSwipeRight);
        EXPECT_EQ(scene->getState(), StoryMapBase::STATE_BUSY);
        settle(*scene);
        // With n = 3 the pages go 1, 0, 3: the turn ends on the copy and the map then jumps to the
        // real page.
        EXPECT_EQ(currentPage(*scene), static_cast<size_t>(n));
        EXPECT_EQ(scene->getCurrentTab(), n);
        EXPECT_EQ(GlobalData::getGlobalData()->storyMapTabNo, n);
        EXPECT_EQ(scene->getState(), StoryMapBase::STATE_IDLE);

        // Left from the last tab: onto the copy of the first, which gives way to tab 1.
        scene->onSwipe(story_map::kSwipeLeft);
        settle(*scene);
        // The other way round, with n = 3: page 3, page 4 (the copy of tab 1), page 1.
        EXPECT_EQ(currentPage(*scene), 1u);
        EXPECT_EQ(scene->getCurrentTab(), 1);
    }
}

TEST_F(StoryMapSceneTest, AMapWithoutTabsShowsOneWorkingPage) {
    useFixtureTitle();
    writeFixtureRoot({});
    // Without tabs the single page still counts as tab 1, so its layout is looked up under tag 1,
    // although it sits at index 0.
    writeFixturePage(1, 900, buttonNode("btn_chapter_12", 375, 450));
    addChapterInfo(12, 0);
    auto scene = start(StoryMapScene::create());
    EXPECT_EQ(scene->getTabCount(), 0);
    ASSERT_EQ(scene->getPageView()->getPageCount(), 1u);
    EXPECT_EQ(scene->getCurrentTab(), 1);
    scene->onSwipe(story_map::kSwipeLeft);
    scene->onSwipe(story_map::kSwipeRight);
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_IDLE) << "a lone page does not turn";

    auto& button = widgetOnPage(*scene, 0, "btn_chapter_12");
    EXPECT_TRUE(button.isEnabled());
    tap(button);
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_CHAPTER_CHOSEN);
}

TEST_F(StoryMapSceneTest, TheStoredTabIsClampedToTheMapsTabs) {
    struct Case {
        int tabs, stored, tab;
    };
    // A stored 2 on a one-tab map becomes 1, 7 of 3 becomes 3 and 0 becomes 1, while 2 of 3 stays.
    // Opening the map must not write the clamped value back; the stored number is checked at the
    // end of each round.
    for (const Case& c : {Case{1, 2, 1}, Case{3, 7, 3}, Case{3, 0, 1}, Case{3, 2, 2}}) {
        SCOPED_TRACE(std::to_string(c.tabs) + " tabs, stored " + std::to_string(c.stored));
        auto scene = startWithTabs(c.tabs, c.stored);
        EXPECT_EQ(scene->getCurrentTab(), c.tab);
        EXPECT_EQ(currentPage(*scene), static_cast<size_t>(c.tab));
        EXPECT_FALSE(tab(*scene, c.tab).isTouchEnabled()) << "the current tab is not live";
        EXPECT_EQ(GlobalData::getGlobalData()->storyMapTabNo, c.stored) << "kept for maps with more tabs";
    }
}

TEST_F(StoryMapSceneTest, TheChosenChapterIsScrolledIntoViewWithinTheContent) {
    useFixtureTitle();
    writeFixtureRoot({1});
    // Map area: 1334 - 100 (header) - 80 (tab) + 2 = 1156; content 2000.
    writeFixturePage(1, 2000,
                     buttonNode("btn_chapter_1", 375, 1900) + "," + buttonNode("btn_chapter_2", 375, 900) +
                         "," + buttonNode("btn_chapter_3", 375, 200) + "," +
                         buttonNode("btn_chapter_2_2", 375, 1000));
    struct Case {
        int chapter, branch;
        float offset;
    };
    const float view = 1156;
    // The lowest offset, -844, shows the top of the content. The target is half the view minus the
    // button's y: 578 - 1900 = -1322 is held at -844, 578 - 900 = -322 is taken as it is, and 578
    // - 200 = 378 is held at 0. Chapter 9 has no button, so the map stays at the top.
    const float top = -(2000 - view);
    for (const Case& c : {Case{1, 1, top}, Case{2, 1, view / 2 - 900}, Case{3, 1, 0},
                          Case{2, 2, view / 2 - 1000}, Case{9, 1, top}}) {
        SCOPED_TRACE("chapter " + std::to_string(c.chapter) + " branch " + std::to_string(c.branch));
        GlobalData::getGlobalData()->setChapterId(c.chapter);
        GlobalData::getGlobalData()->setBranchNo(c.branch);
        // The offset is already set in the first frame, so there is no need to wait out the
        // start-up pause.
        auto scene = start(StoryMapScene::create(), false);
        ASSERT_FLOAT_EQ(scene->getMapAreaSize().height, view);
        EXPECT_FLOAT_EQ(scene->getScrollView(1)->getContentOffset().y, c.offset);
        EXPECT_NE(scene->getScrollBar(1), nullptr) << "content taller than the view";
    }
}

TEST_F(StoryMapSceneTest, ButtonsFollowTheLockRule) {
    auto scene = startDemo();
    ASSERT_EQ(scene->getTabCount(), 3);
    struct Case {
        size_t page;
        const char* name;
        bool live;
    };
    // With three tabs the pages are: copy of tab 3, tabs 1 to 3, copy of tab 1. The last two cases
    // make sure that the copies were wired as well.
    const Case cases[] = {
        {1, "btn_chapter_1", true},  // finished
        {1, "btn_still_1", true},    // owned
        {1, "btn_summary_1", true},  // always
        {2, "btn_chapter_2", true},  // open
        {2, "btn_letter_1", false},  // not owned
        {2, "btn_chapter_4", false}, // locked
        {2, "btn_chapter_3", false}, // locked
        {2, "btn_still_2", false},   // not owned
        {3, "btn_event_1", true},    // always
        {4, "btn_chapter_1", true},  // the copy of tab 1 follows the same rule
        {0, "btn_event_1", true},    // and the copy of tab 3
    };
    for (const auto& c : cases) {
        auto& button = widgetOnPage(*scene, c.page, c.name);
        EXPECT_EQ(button.isEnabled(), c.live) << c.name << " on page " << c.page;
        EXPECT_EQ(button.isBright(), c.live) << c.name << " on page " << c.page;
        // Touches have to pass through the buttons, locked ones included, so that a drag beginning
        // on one can still scroll or turn the map.
        EXPECT_FALSE(button.isSwallowTouches()) << c.name;
    }
    // Page 1 (1700 high) scrolls and has a bar; page 2 fits.
    EXPECT_NE(scene->getScrollBar(1), nullptr);
    EXPECT_EQ(scene->getScrollBar(2), nullptr);

    // Allen's map: chapter 6 is open on route 1 only.
    GlobalData::getGlobalData()->setCharacterId(1);
    // A new map is needed for the other character; the progress records from demoPlayer() stay in
    // place.
    auto allen = start(StoryMapScene::create());
    EXPECT_TRUE(widgetOnPage(*allen, 2, "btn_chapter_6").isEnabled());
    // Branch 2 looks for a record with route 1, and chapter 6 has only route 0.
    EXPECT_FALSE(widgetOnPage(*allen, 2, "btn_chapter_6_2").isEnabled());
    EXPECT_FALSE(widgetOnPage(*allen, 2, "btn_chapter_6_2").isBright());
}

TEST_F(StoryMapSceneTest, InputDuringTheStartUpPauseIsIgnored) {
    demoPlayer();
    auto scene = start(StoryMapScene::create(), false);
    // Still inside the pause. The 40 frames after the input take the map past it, so input that
    // was merely delayed would show in the checks that follow.
    frames(30);
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_START);
    tap(widgetOnPage(*scene, 1, "btn_chapter_1"));
    host_->pressKey(engine::KeyCode::Back);
    tap(tab(*scene, 2));
    frames(40);
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_IDLE);
    EXPECT_EQ(scene->getCurrentTab(), 1);
    EXPECT_EQ(scene->getChosenChapterId(), 0);
    EXPECT_TRUE(changes_.empty());
}

TEST_F(StoryMapSceneTest, ATabPressTurnsToItsPageAndIsRemembered) {
    auto scene = startDemo();
    tap(tab(*scene, 1));
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_IDLE) << "pressing the current tab does nothing";
    tap(tab(*scene, 2));
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_BUSY);
    // The tab is remembered at the press, before the turn has ended.
    EXPECT_EQ(GlobalData::getGlobalData()->storyMapTabNo, 2);
    // Pressed while the page is still turning: it must be dropped, not queued, so the turn ends on
    // tab 2.
    tap(tab(*scene, 3));
    EXPECT_EQ(scene->getCurrentTab(), 2) << "tabs wait while a page turns";
    settle(*scene);
    EXPECT_EQ(currentPage(*scene), 2u);
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_IDLE);
    // The current tab is neither live nor bright, and the one just left has become live again.
    EXPECT_FALSE(tab(*scene, 2).isTouchEnabled());
    EXPECT_TRUE(tab(*scene, 1).isTouchEnabled());
    EXPECT_FALSE(tab(*scene, 2).isBright());
    // The footer is the current tab's.
    ASSERT_NE(scene->getFooterLayout(), nullptr);
    EXPECT_EQ(scene->getFooterLayout()->getName(), "StoryMapFooter_0_02");
}

// The map reads each of its files once: the wrap-around copies and the
// footer of a tab turned to again are built anew from what was read.
class StoryMapLayoutReuseTest : public StoryMapSceneTest {
protected:
    // Indexed by tab number; the empty entry only fills index 0, as tabs start at 1.
    static constexpr const char* kColours[] = {"", "#c03030", "#3030c0"};

    // The footer colour is separate from the band's, which always comes from kColours, so a test
    // can rewrite a tab with nothing but its footer changed. The strip covers the lowest 40 units,
    // which is where the tests read the pixel at (375, 20).
    void writeTabFiles(int tab, const std::string& footerColour) {
        writeFixturePage(tab, 1500,
                         R"({"kind":"layer","name":"band","color":")" + std::string(kColours[tab]) +
                             R"(","size":[750,300],"position":[0,700]},)" +
                             buttonNode("btn_summary_" + std::to_string(tab), 375, 450));
        char footer[64];
        std::snprintf(footer, sizeof footer, "StoryMapFooter_%d_%02d.csb", kFixtureCharacter, tab);
        writeCache(fixtureFile(footer),
                   R"({"version":1,"root":{"kind":"node","size":[750,120],"children":[)"
                   R"({"kind":"imageView","name":"footer","size":[750,120],"position":[375,60]},)"
                   R"({"kind":"layer","name":"strip","color":")" +
                       footerColour + R"(","size":[750,40]}]}})");
    }
    // Two tabs, the map opened on tab 1.
    std::shared_ptr<StoryMapScene> startTwoTabs() {
        useFixtureTitle();
        writeFixtureRoot({1, 2});
        for (int tab : {1, 2})
            writeTabFiles(tab, kColours[tab]);
        GlobalData::getGlobalData()->setStoryMapTabNo(1);
        return start(StoryMapScene::create());
    }
    std::vector<uint32_t> drawn() {
        // The host does not draw by itself in these tests, so the frame is rendered here. The
        // pixels are copied, so a later render can't change an earlier snapshot. pixelAtDesign()
        // also depends on this call having been made since the last change.
        host_->render();
        const engine::Image& image = host_->frameImage();
        return {image.data(), image.data() + static_cast<size_t>(image.width()) * image.height()};
    }
    // Names, kinds, places and sizes of a tree, in tree order.
    static std::string treeOf(const engine::Node& node) {
        // The brackets record the nesting, so the same nodes under different parents give
        // different texts. The type name is only good for comparisons within one run, which is all
        // it is used for.
        std::string text = node.getName() + " " + typeid(node).name() + " " +
                           std::to_string(node.getPositionX()) + "," + std::to_string(node.getPositionY()) +
                           " " + std::to_string(node.getContentSize().width) + "x" +
                           std::to_string(node.getContentSize().height) + " [";
        for (const auto& child : node.getChildren())
            text += treeOf(*child);
        return text + "]";
    }
};

TEST_F(StoryMapLayoutReuseTest, TheWrapAroundCopiesAreTreesOfTheirOwnThatLookLikeTheirTabs) {
    auto scene = startTwoTabs();
    // Pages: copy of tab 2, tab 1, tab 2, copy of tab 1.
    const auto atTab1 = drawn();
    // Page 3 is the copy of tab 1 and page 0 the copy of tab 2, whose own pages are 1 and 2.
    for (auto [copy, original] : {std::pair<size_t, size_t>{3, 1}, {0, 2}}) {
        SCOPED_TRACE("page " + std::to_string(copy));
        auto* copyContent = scene->getScrollView(copy)->getContainer();
        auto* originalContent = scene->getScrollView(original)->getContainer();
        // A node has one parent, so a copy can't share nodes with the page it repeats; equal text
        // with different addresses shows two trees built from the same layout.
        EXPECT_NE(copyContent, originalContent);
        EXPECT_EQ(treeOf(*copyContent), treeOf(*originalContent));
        EXPECT_NE(&widgetOnPage(*scene, copy, "btn_summary_" + std::to_string(original)),
                  &widgetOnPage(*scene, original, "btn_summary_" + std::to_string(original)));
    }
    // The copy in front of the first tab, in sight, shows what tab 1 shows
    // (and tab 2's page does not).
    scene->getPageView()->setCurrentPageIndex(3);
    EXPECT_TRUE(drawn() == atTab1);
    // The counter-check: tab 2 has another band colour, so the pixel comparison is known to notice
    // a wrong page.
    scene->getPageView()->setCurrentPageIndex(2);
    EXPECT_FALSE(drawn() == atTab1);
}

TEST_F(StoryMapLayoutReuseTest, AFooterShownAgainIsBuiltAnewAndLooksTheSame) {
    auto scene = startTwoTabs();
    const auto atTab1 = drawn();
    // Keeping ownership holds the first footer in memory after the scene drops it. Otherwise the
    // new footer could get the same address and the comparison below would mean nothing, and
    // treeOf() would have no tree to read.
    const auto firstFooter = scene->getFooterLayout()->shared_from_this();
    EXPECT_EQ(host_->pixelAtDesign({375, 20}), (engine::Color4B{0xc0, 0x30, 0x30, 255}));

    tap(tab(*scene, 2));
    settle(*scene);
    ASSERT_EQ(scene->getCurrentTab(), 2);
    // Called only to render, so that the pixel read next comes from tab 2 and not from the earlier
    // frame.
    drawn();
    EXPECT_EQ(host_->pixelAtDesign({375, 20}), (engine::Color4B{0x30, 0x30, 0xc0, 255}));

    tap(tab(*scene, 1));
    settle(*scene);
    ASSERT_EQ(scene->getCurrentTab(), 1);
    ASSERT_NE(scene->getFooterLayout(), nullptr);
    EXPECT_NE(scene->getFooterLayout(), firstFooter.get());
    EXPECT_EQ(firstFooter->getParent(), nullptr) << "the first footer left the scene";
    EXPECT_EQ(treeOf(*scene->getFooterLayout()), treeOf(*firstFooter));
    EXPECT_TRUE(drawn() == atTab1);
}

TEST_F(StoryMapLayoutReuseTest, TheNextMapReadsFilesChangedSinceTheLastOne) {
    startTwoTabs();
    // The director lets go of the first map, but the fixture's scene_ holds it until start()
    // stores the next one. The second map is therefore created while the first still exists, and
    // must not take over what that one has read.
    host_->director().reset();
    // Only tab 1's footer gets a new colour, so the green pixel can come from nothing but a fresh
    // read of the file.
    writeTabFiles(1, "#30c030");
    start(StoryMapScene::create());
    drawn();
    EXPECT_EQ(host_->pixelAtDesign({375, 20}), (engine::Color4B{0x30, 0xc0, 0x30, 255}));
}

TEST_F(StoryMapLayoutReuseTest, ABrokenFooterLeavesTheMapWithoutOneEachTimeItsTabIsShown) {
    useFixtureTitle();
    writeFixtureRoot({1, 2});
    for (int tab : {1, 2})
        writeTabFiles(tab, kColours[tab]);
    char footer[64];
    std::snprintf(footer, sizeof footer, "StoryMapFooter_%d_01.csb", kFixtureCharacter);
    // Written after writeTabFiles(), because it replaces the good footer of tab 1 with one whose
    // root kind can't be built.
    writeCache(fixtureFile(footer), R"({"version":1,"root":{"kind":"wheel"}})");
    GlobalData::getGlobalData()->setStoryMapTabNo(1);
    auto scene = start(StoryMapScene::create());
    EXPECT_EQ(scene->getFooterLayout(), nullptr);
    tap(tab(*scene, 2));
    settle(*scene);
    EXPECT_NE(scene->getFooterLayout(), nullptr);
    // Coming back shows that a failed footer is met the same way the second time: tab 2's footer
    // is taken away, none takes its place and the turn still ends in STATE_IDLE.
    tap(tab(*scene, 1));
    settle(*scene);
    EXPECT_EQ(scene->getCurrentTab(), 1);
    EXPECT_EQ(scene->getFooterLayout(), nullptr);
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_IDLE);
}

TEST_F(StoryMapSceneTest, ATabPressThatTurnsNoPageReturnsToIdleAtOnce) {
    // Only tab 2 exists: the run of tabs is empty, so the map shows one page.
    useFixtureTitle();
    // Tabs are counted from 1 without gaps, so a lone tab 2 counts as none. The one page then
    // shows tab 1's layout, which is why the page file has tag 1 although no such tab exists.
    writeFixtureRoot({2});
    writeFixturePage(1, 900, buttonNode("btn_summary_1", 375, 450));
    auto scene = start(StoryMapScene::create());
    ASSERT_EQ(scene->getTabCount(), 0);
    tap(tab(*scene, 2));
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_IDLE);
    // 30 frames are longer than a page turn, so a turn started by mistake would have ended and
    // shown itself by now.
    frames(30);
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_IDLE);
    EXPECT_EQ(currentPage(*scene), 0u);
}

TEST_F(StoryMapSceneTest, NewEventsAreReportedOncePerPageTurn) {
    auto scene = startDemo();
    EXPECT_EQ(eventUpdates(), 0u) << "entering reports nothing";
    auto* tabBadge = &must(scene->getRootLayout()->findChildByNameRecursive("badge_003").get(), "badge_003");
    EXPECT_TRUE(tabBadge->isVisible()) << "tab 3 holds a new event";

    // The reply is set before the tap, as the turn to tab 3 sends the update and the map stays
    // busy until it is answered.
    answerEvents(R"([{"event_id":1,"is_new":0}])");
    tap(tab(*scene, 3));
    frames(20);
    ASSERT_TRUE(frameUntil([&] { return scene->getState() == StoryMapBase::STATE_IDLE; }));
    ASSERT_EQ(eventUpdates(), 1u);
    EXPECT_NE(server_.last().body.find(R"("event_ids":"1")"), std::string::npos) << server_.last().body;
    EXPECT_EQ(scene->getShownEventIds(), "1");
    EXPECT_FALSE(GlobalData::getGlobalData()->isEventInfoNew(1)) << "the reply is merged";
    EXPECT_FALSE(tabBadge->isVisible()) << "the current tab's badge stays hidden";
    // The data already says that the event is seen, but its badge on the page stays for this
    // visit. It is gone when the tab is shown again, as checked below.
    EXPECT_TRUE(must(onPage(*scene, 3, "badge_event_1").get(), "badge_event_1").isVisible());

    // Away and back: the event is no longer new, nothing more is sent.
    tap(tab(*scene, 1));
    settle(*scene);
    tap(tab(*scene, 3));
    settle(*scene);
    EXPECT_EQ(eventUpdates(), 1u);
    EXPECT_FALSE(must(onPage(*scene, 3, "badge_event_1").get(), "badge_event_1").isVisible());
    EXPECT_TRUE(conditions_.empty());
}

TEST_F(StoryMapSceneTest, TheWrapAroundJumpSendsNoSecondEventUpdate) {
    auto scene = startDemo();
    answerEvents(R"([{"event_id":1,"is_new":0}])");
    // Right from tab 1 turns onto page 0 (the copy of tab 3) and jumps to page 3.
    scene->onSwipe(story_map::kSwipeRight);
    // 20 frames finish the turn and the jump; the wait after them is for the server's reply.
    frames(20);
    ASSERT_TRUE(frameUntil([&] { return scene->getState() == StoryMapBase::STATE_IDLE; }));
    EXPECT_EQ(currentPage(*scene), 3u);
    // Tab 3 comes into sight twice here, as a copy and as its own page. The extra frames give a
    // second report the chance to be sent before the count.
    frames(30);
    EXPECT_EQ(eventUpdates(), 1u);
}

TEST_F(StoryMapSceneTest, ARefusedEventUpdateLeavesTheEventsNewAndTheMapUsable) {
    auto scene = startDemo();
    // An error code other than 0 counts as refused: nothing is merged, event 1 remains new, and
    // the map must still get back to STATE_IDLE.
    server_.reply(200, R"({"service_status_code":200,"error_code":3,"body":{}})");
    tap(tab(*scene, 3));
    frames(20);
    ASSERT_TRUE(frameUntil([&] { return scene->getState() == StoryMapBase::STATE_IDLE; }));
    EXPECT_TRUE(GlobalData::getGlobalData()->isEventInfoNew(1));
}

TEST_F(StoryMapSceneTest, EachBlinkingBadgeHasOneRepeatingAction) {
    auto scene = startDemo();
    auto* tabBadge = &must(scene->getRootLayout()->findChildByNameRecursive("badge_003").get(), "badge_003");
    ASSERT_TRUE(tabBadge->isVisible());
    for (int i = 0; i < 5; ++i) {
        // Each refresh finds the badge already blinking. Starting another action every time would
        // leave several of them changing the opacity at once.
        scene->updateTabs(false);
    }
    EXPECT_EQ(tabBadge->getNumberOfRunningActions(), 1u);
    ASSERT_NE(tabBadge->getActionByTag(StoryMapBase::kBlinkActionTag), nullptr);
    // It blinks: 0.8 s out, 0.8 s in.
    int lowest = 255;
    int highest = 0;
    // 96 frames at 60 a second are 1.6 s, one full blink out and in. The limits of 30 and 225
    // leave room for the frames not falling exactly on the turning points.
    for (int i = 0; i < 96; ++i) {
        frames(1);
        lowest = std::min<int>(lowest, tabBadge->getOpacity());
        highest = std::max<int>(highest, tabBadge->getOpacity());
    }
    EXPECT_LT(lowest, 30);
    EXPECT_GT(highest, 225);
    // Hidden again, the action goes.
    GlobalData::getGlobalData()->eventInfoList.clear();
    addEvent(1, false);
    // Changing the data alone does not touch the badge; this call applies it.
    scene->updateTabs(false);
    EXPECT_FALSE(tabBadge->isVisible());
    EXPECT_EQ(tabBadge->getNumberOfRunningActions(), 0u);
    // The blink may be stopped half faded, so the opacity has to be put back to full for the next
    // time the badge is shown.
    EXPECT_EQ(tabBadge->getOpacity(), 255);
}

TEST_F(StoryMapSceneTest, BackLeavesForTheMyPageOnTheNextFrame) {
    auto scene = startDemo();
    host_->pressKey(engine::KeyCode::Back);
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_COUNTDOWN);
    EXPECT_EQ(buttonSounds(), 1u);
    frames(1);
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_MY_PAGE});
    // The switch has already been asked for, so this press must do nothing. 40 frames are more
    // than even a chapter start needs, which leaves time for a second request to show.
    host_->pressKey(engine::KeyCode::Back);
    frames(40);
    EXPECT_EQ(changes_.size(), 1u) << "one scene change at most";
}

TEST_F(StoryMapSceneTest, TheEventButtonOpensTheEventMapOnTheNextFrame) {
    auto scene = startDemo();
    // Reaching tab 3 reports the new event first, and the map takes the event button's press only
    // once that has been answered.
    answerEvents(R"([{"event_id":1,"is_new":0}])");
    tap(tab(*scene, 3));
    settle(*scene);
    tap(widgetOnPage(*scene, 3, "btn_event_1"));
    EXPECT_EQ(scene->getChosenEventId(), 1);
    frames(1);
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_EVENT_STORY_MAP});
    EXPECT_EQ(GlobalData::getGlobalData()->eventId, 1);
}

TEST_F(StoryMapSceneTest, AChapterStartsAfterTheFadeOnThe33rdFrame) {
    auto scene = startDemo();
    tap(widgetOnPage(*scene, 1, "btn_chapter_1"));
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_CHAPTER_CHOSEN);
    tap(widgetOnPage(*scene, 1, "btn_summary_1"));
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_CHAPTER_CHOSEN) << "a second press is ignored";
    // Counted from the press: frame 1 shows the fade layer and starts the countdown, the next 32
    // darken the screen, and frame 34 asks for the story. That is the 33rd frame of the countdown.
    frames(1);
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_COUNTDOWN);
    EXPECT_TRUE(scene->getFadeLayer()->isVisible());
    frames(32);
    EXPECT_TRUE(changes_.empty());
    EXPECT_GT(scene->getFadeLayer()->getOpacity(), 100);
    frames(1);
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_STORY_PLAY});
    EXPECT_EQ(GlobalData::getGlobalData()->chapterId, 1);
    EXPECT_EQ(GlobalData::getGlobalData()->branchNo, 1);
}

TEST_F(StoryMapSceneTest, ABranchButtonStartsItsRoute) {
    useFixtureTitle();
    writeFixtureRoot({1});
    writeFixturePage(1, 900, buttonNode("btn_chapter_12_3", 375, 450));
    // Branch 3 needs route 2, as routes count from 0.
    addChapterInfo(12, 2);
    auto scene = start(StoryMapScene::create());
    tap(widgetOnPage(*scene, 1, "btn_chapter_12_3"));
    // The 34 frames of a chapter start: one to begin the countdown and 33 to run it out.
    frames(34);
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_STORY_PLAY});
    EXPECT_EQ(GlobalData::getGlobalData()->chapterId, 12);
    EXPECT_EQ(GlobalData::getGlobalData()->branchNo, 3);
}

TEST_F(StoryMapSceneTest, TheStillButtonOpensTheViewerAndTheMapWaitsForIt) {
    auto scene = startDemo();
    // The server refuses the still: the viewer closes at once and reports.
    server_.reply(200, R"({"service_status_code":200,"error_code":8,"body":{}})");
    tap(widgetOnPage(*scene, 1, "btn_still_1"));
    EXPECT_EQ(scene->getState(), StoryMapBase::STATE_BUSY);
    bool opened = false;
    for (const auto& child : scene->getChildren())
        opened = opened || dynamic_cast<StillLayer*>(child.get()) != nullptr;
    EXPECT_TRUE(opened);
    ASSERT_TRUE(frameUntil([&] { return scene->getState() == StoryMapBase::STATE_IDLE; }));
    EXPECT_NE(server_.last().path.find("user/still"), std::string::npos);
}

TEST_F(StoryMapSceneTest, SwipesOnTheMapTurnBetweenTabs) {
    auto scene = startDemo();
    answerEvents(R"([{"event_id":1,"is_new":0}])");
    // The middle of the map area (above the footer, below the tabs).
    const engine::Vec2 middle{375, 500};
    struct Case {
        const char* what;
        engine::Vec2 from, by;
        int holdFrames;
        int tab;
    };
    const Case cases[] = {
        {"160 to the left: the next tab", middle, {-160, 0}, 0, 2},
        {"100 to the left: within the threshold", middle, {-100, 0}, 0, 2},
        {"160 to the right: back to tab 1", middle, {160, 0}, 0, 1},
        {"160 to the right from tab 1: round to tab 3", middle, {160, 0}, 0, 3},
        {"160 upwards: the page scrolls, no turn", middle, {0, 160}, 0, 3},
        {"120 left and 100 down: not along one axis far enough", middle, {-120, -100}, 0, 3},
        {"held a second first: a long tap, no swipe", middle, {-200, 0}, 66, 3},
        {"starting on the header: not the map's", {375, 1284}, {-200, 0}, 0, 3},
        {"160 to the left from tab 3: round to tab 1", middle, {-160, 0}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        host_->touchBegan(c.from);
        frames(c.holdFrames);
        for (int i = 1; i <= 8; ++i) {
            host_->touchMoved(c.from + c.by * (static_cast<float>(i) / 8));
            frames(1);
        }
        host_->touchEnded(c.from + c.by);
        settle(*scene);
        EXPECT_EQ(scene->getCurrentTab(), c.tab);
        EXPECT_EQ(scene->getState(), StoryMapBase::STATE_IDLE);
        EXPECT_TRUE(changes_.empty());
    }
}

} // namespace
