#include "src/scenes/StoryMapRules.h"

#include "src/data/GlobalData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace story_map;

TEST(StoryMapRulesTest, PagesCarryTheTabsWithACopyAtEachEnd) {
    struct Case {
        int tabs;
        std::vector<int> tags;
    };
    const Case cases[] = {
        {0, {1}},          // no tab: one page, shown as tab 1
        {1, {1, 1, 1}},    // the copies are the one tab again
        {2, {2, 1, 2, 1}}, // page 0 stands for the last tab, the last page for the first
        {3, {3, 1, 2, 3, 1}},
        {9, {9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pageTags(c.tabs), c.tags) << c.tabs << " tabs";
    }
}

TEST(StoryMapRulesTest, TurnsOntoACopySettleOnTheTabItStandsFor) {
    struct Case {
        int tabs, page, settled;
    };
    const Case cases[] = {
        {3, 0, 3}, {3, 4, 1}, {3, 1, 1}, {3, 2, 2}, {3, 3, 3}, //
        {2, 0, 2}, {2, 3, 1}, {2, 1, 1},                       //
        {1, 0, 1}, {1, 2, 1}, {1, 1, 1},                       //
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settledPage(c.page, c.tabs), c.settled) << c.tabs << " tabs, page " << c.page;
        // The settled page always shows the same tab as the page the turn ended on.
        if (c.tabs > 0) {
            EXPECT_EQ(pageTags(c.tabs)[static_cast<size_t>(c.settled)],
                      pageTags(c.tabs)[static_cast<size_t>(c.page)]);
        }
    }
}

TEST(StoryMapRulesTest, TheStoredTabIsKeptToTheTabsTheMapHas) {
    EXPECT_EQ(clampTab(2, 1), 1); // the default of 2 on a one-tab map
    EXPECT_EQ(clampTab(2, 3), 2);
    EXPECT_EQ(clampTab(7, 3), 3);
    EXPECT_EQ(clampTab(0, 3), 1);
    EXPECT_EQ(clampTab(-4, 2), 1);
    EXPECT_EQ(clampTab(2, 0), 1);
}

TEST(StoryMapRulesTest, SwipesTurnOnePageWithinThePageView) {
    struct Case {
        int direction, page, pages, target;
    };
    const Case cases[] = {
        {kSwipeLeft, 1, 5, 2},  {kSwipeLeft, 3, 5, 4},   {kSwipeLeft, 4, 5, -1}, // not past the last
        {kSwipeRight, 1, 5, 0}, {kSwipeRight, 0, 5, -1},                         // not before the first
        {kSwipeUp, 2, 5, -1},   {kSwipeDown, 2, 5, -1},                          // vertical swipes scroll
        {kSwipeLeft, 0, 1, -1}, {kSwipeRight, 0, 1, -1},                         // a lone page
    };
    for (const auto& c : cases) {
        EXPECT_EQ(swipeTarget(c.direction, c.page, c.pages), c.target)
            << "direction " << c.direction << " from page " << c.page;
    }
}

TEST(StoryMapRulesTest, ATabPressTurnsOnlyWhenItsPageIsNotInSight) {
    EXPECT_EQ(tabPress(2, 2, 2, 5), TabPress::Ignore); // the current tab
    EXPECT_EQ(tabPress(3, 1, 1, 5), TabPress::Turn);
    EXPECT_EQ(tabPress(1, 0, 0, 3), TabPress::Turn); // the event map before its first turn
    // A tab beyond the run of tabs on a map that shows only one page: no turn.
    EXPECT_EQ(tabPress(2, 1, 0, 1), TabPress::Settle);
    // Beyond the run on a map with pages: the last page (a copy) is turned to.
    EXPECT_EQ(tabPress(3, 1, 1, 3), TabPress::Turn);
}

TEST(StoryMapRulesTest, ChapterButtonNamesGiveChapterAndBranch) {
    struct Case {
        const char* name;
        int chapter, branch;
    };
    const Case cases[] = {
        {"btn_chapter_12", 12, 1},   {"btn_chapter_12_3", 12, 3}, {"btn_chapter_7_", 7, 1},
        {"btn_chapter_7_x", 7, 1},   {"btn_chapter_", 0, 1},      {"btn_chapter_x", 0, 1},
        {"btn_chapter_-3", 0, 1},    {"btn_chapte_12", 0, 1},     {"btn_chapter_99999999999", 0, 1},
        {"btn_chapter_5_2_1", 5, 2},
    };
    for (const auto& c : cases) {
        auto button = parseChapterButton(c.name);
        EXPECT_EQ(button.chapterId, c.chapter) << c.name;
        EXPECT_EQ(button.branchNo, c.branch) << c.name;
    }
}

TEST(StoryMapRulesTest, NumbersAfterAPrefix) {
    EXPECT_EQ(parseNumberAfter("btn_still_4", "btn_still_"), 4);
    EXPECT_EQ(parseNumberAfter("btn_event_12", "btn_event_"), 12);
    EXPECT_EQ(parseNumberAfter("tab_003", "tab_"), 3);
    EXPECT_EQ(parseNumberAfter("btn_still_", "btn_still_"), 0);
    EXPECT_EQ(parseNumberAfter("btn_letter_4", "btn_still_"), 0);
    EXPECT_EQ(parseNumberAfter("btn_summary_abc", "btn_summary_"), 0);
}

TEST(StoryMapRulesTest, TheLockRuleFollowsTheProgressRecords) {
    GlobalData data;
    auto record = [&](int chapter, int route, int status, int times) {
        ChapterInfo info;
        info.chapter_id = chapter;
        info.route = route;
        info.status = status;
        info.times = times;
        data.chapterInfoList.push_back(info);
    };
    record(1, 0, 0, 1);   // finished
    record(2, 0, 0, 0);   // open, never played
    record(3, 0, 301, 1); // in progress
    record(5, 0, 0, 0);   // an event chapter, open at registration
    record(6, 0, 0, 0);   // route 1 of chapter 6 open, route 2 not
    struct Case {
        const char* what;
        int chapter, branch;
        bool open;
    };
    const Case cases[] = {
        {"finished", 1, 1, true},
        {"open", 2, 1, true},
        {"in progress", 3, 1, true},
        {"locked: no record", 4, 1, false},
        {"event chapter with its record", 5, 1, true},
        {"event chapter without one", 7, 1, false},
        {"other route's record only", 6, 2, false},
        {"its own route", 6, 1, true},
        {"chapter 0", 0, 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isChapterOpen(data, c.chapter, c.branch), c.open) << c.what;
    }

    StillInfo still;
    still.still_id = 2;
    data.stillInfoList.push_back(still);
    LetterInfo letter;
    letter.letter_id = 1;
    data.letterInfoList.push_back(letter);
    EXPECT_TRUE(isStillOwned(data, 2));
    EXPECT_FALSE(isStillOwned(data, 1));
    EXPECT_FALSE(isStillOwned(data, 0));
    EXPECT_TRUE(isLetterOwned(data, 1));
    EXPECT_FALSE(isLetterOwned(data, 3));
    EXPECT_FALSE(isLetterOwned(data, 0));
}

TEST(StoryMapRulesTest, TheScrollIntoViewStaysWithinTheContent) {
    struct Case {
        const char* what;
        float view, content, buttonY, offset;
    };
    const Case cases[] = {
        {"lower half: to the middle of the view", 916, 1700, 760, 458 - 760},
        {"near the bottom: the bottom stays", 916, 1700, 300, 0},
        {"near the top: no further than the top", 916, 1700, 1600, -(1700 - 916)},
        {"content shorter than the view", 916, 900, 700, 0},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(scrollIntoViewOffset(c.view, c.content, c.buttonY), c.offset) << c.what;
    }
}

TEST(StoryMapRulesTest, EventIdsJoinWithCommas) {
    EXPECT_EQ(joinIds({}), "");
    EXPECT_EQ(joinIds({3}), "3");
    EXPECT_EQ(joinIds({3, 5, 12}), "3,5,12");
}

} // namespace
