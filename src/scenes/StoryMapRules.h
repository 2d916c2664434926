#pragma once

#include <string>
#include <string_view>
#include <vector>

class GlobalData;

// The decisions of the two chapter maps that depend on nothing but numbers
// and names, kept apart from the scenes so that they can be read (and
// checked) as tables.
namespace story_map {

// Tabs are "tab_001" ... "tab_009"; the map has the run from 1 up to the
// first missing number.
constexpr int kMaxTabs = 9;

// Swipe directions of the gesture listener.
constexpr int kSwipeUp = 1;
constexpr int kSwipeDown = 2;
constexpr int kSwipeLeft = 3;
constexpr int kSwipeRight = 4;

// The tab number shown on each page of the page view. With n tabs there are
// n + 2 pages: page 0 is a copy of tab n, pages 1 .. n are the tabs, page
// n + 1 is a copy of tab 1, so that turning past either end wraps around. A
// map without tabs has one page, shown as tab 1.
std::vector<int> pageTags(int tabCount);
// The page a turn that ended on `page` settles on: the copies give way to
// the real pages they stand for; every other page stays.
int settledPage(int page, int tabCount);
// The tab to start on: `stored` kept within 1 .. n (1 without tabs).
int clampTab(int stored, int tabCount);
// The page a swipe turns to, or -1 when it turns none (up and down swipes,
// and left past the last or right before the first page).
int swipeTarget(int direction, int currentPage, int pageCount);

// What a press on tab `number` does.
enum class TabPress {
    Ignore, // the tab shown now, or not idle
    Settle, // the page is already in sight: no turn, idle at once
    Turn,   // turn the page view to the tab's page
};
// `number` may name a tab beyond the run of tabs (a layout with a gap); its
// page is then the last one.
TabPress tabPress(int number, int currentTab, int currentPage, int pageCount);

// "btn_chapter_12" is chapter 12 on branch 1, "btn_chapter_12_3" chapter 12
// on branch 3. Anything else after the prefix gives chapter 0 (never open).
struct ChapterButton {
    int chapterId = 0;
    int branchNo = 1;
};
ChapterButton parseChapterButton(std::string_view name);
// The number after `prefix` ("btn_still_4" with "btn_still_" is 4); 0 when
// `name` does not start with it or no number follows.
int parseNumberAfter(std::string_view name, std::string_view prefix);

// The lock rule: a chapter is open on a branch when the server has created
// its progress record for that route (route index = branch - 1). Chapter 0
// is never open.
bool isChapterOpen(const GlobalData& data, int chapterId, int branchNo);
bool isLetterOwned(const GlobalData& data, int letterId);
bool isStillOwned(const GlobalData& data, int stillId);

// The vertical content offset that brings a button at `buttonY` (in the
// content) to the middle of a view of `viewHeight`, kept between the top
// (-(contentHeight - viewHeight)) and the bottom (0) of the content.
float scrollIntoViewOffset(float viewHeight, float contentHeight, float buttonY);

// The event ids joined with "," for the event update.
std::string joinIds(const std::vector<int>& ids);

} // namespace story_map
