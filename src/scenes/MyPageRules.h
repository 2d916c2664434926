#pragma once

#include "src/data/Chapter.h"
#include "src/data/ChapterInfo.h"

#include <map>
#include <string>
#include <vector>

class GlobalData;

// The my page's decisions that depend only on records and numbers, kept
// apart from the scene so that they can be checked as tables.
namespace my_page {

// The server keeps nicknames of 1 to 5 characters.
constexpr int kMaxNicknameLength = 5;
// The most event ids the server takes in one event update.
constexpr size_t kMaxEventIdsPerUpdate = 200;

// Whether `text` may be sent as a nickname: not only blanks, no emoji,
// convertible to Shift_JIS (the stories show it through the script text),
// and 1 to 5 characters.
bool isNicknameAcceptable(const std::string& text);

// The character carousel's page view. With three pages or more, the first
// and the last page are wrap-around copies and the real pages are 1 .. n - 2;
// with fewer there is nothing to copy, every page is real and it does not wrap.
struct Carousel {
    int pageCount = 0;

    bool wraps() const { return pageCount >= 3; }
    int firstReal() const { return wraps() ? 1 : 0; }
    int lastReal() const { return wraps() ? pageCount - 2 : pageCount - 1; }
    // The page a turn that ended on `page` settles on: a copy gives way to
    // the real page it stands for.
    int settled(int page) const;
    // The page to open on: the first real page whose tag is `characterId`,
    // else the first real page. `tags` are the pages' tags in order.
    int startPage(const std::vector<int>& tags, int characterId) const;
    // The indicator "button%02d" of a real page (1 for the first real page).
    int indicatorOf(int page) const { return page - firstReal() + 1; }
    int indicatorCount() const { return pageCount <= 0 ? 0 : lastReal() - firstReal() + 1; }
};

// What the continue button of one character offers.
struct ContinueChoice {
    int chapterId = 0; // 0: nothing played yet
    int route = 0;
    int chapterCount = 0; // progress records of the character's chapters
    std::string label;    // the chapter's name for that route
};
// The character's most recently played chapter: of the progress records of
// its chapters with `times` != 0, the latest `updated`, on a tie the higher
// `status`, on a full tie the first in the list. Records of chapters the
// master data lacks belong to nobody.
ContinueChoice continueChoice(const std::vector<ChapterInfo>& infos, const std::map<int, Chapter>& chapters,
                              int characterId);

// The chapter record of `chapterId`, or null (the map is not changed).
const Chapter* findChapter(const std::map<int, Chapter>& chapters, int chapterId);
// The name of a chapter's route; empty when it has none.
std::string routeName(const Chapter& chapter, int route);

// Whether the player still has to read the prologue of `titleId`: the
// progress record (route 0) of its last prologue chapter has `times` 0, or
// `times` 1 with a non-zero `status` (the first reading is under way). A
// missing record counts as never read; a title without prologue has
// nothing to read.
bool isPrologueUnfinished(const GlobalData& data, int titleId);

// The my-page tab to start on: 0 (characters) or 1 (events); anything else is 0.
int clampTab(int stored);

// `ids` joined with "," in runs of at most `perRequest` ids: one text per
// event update to send.
std::vector<std::string> eventUpdateBatches(const std::vector<int>& ids,
                                            size_t perRequest = kMaxEventIdsPerUpdate);

} // namespace my_page
