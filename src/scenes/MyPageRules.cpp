#include "src/scenes/MyPageRules.h"

#include "src/data/GlobalData.h"
#include "src/platform/CommonUtil.h"
#include "src/scenes/StoryMapRules.h"

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <optional>

namespace my_page {

namespace {
// Record times are server clock texts: read as UTC, no zone applies.
std::time_t secondsOf(std::tm time) {
    time.tm_isdst = 0;
    return timegm(&time);
}
} // namespace

bool isNicknameAcceptable(const std::string& text) {
    if (CommonUtil::isBlankOnly(text) || CommonUtil::isEmoji(text) ||
        !CommonUtil::isConvertibleUtf8ToSjis(text)) {
        return false;
    }
    const int length = CommonUtil::utf8Strlen(text);
    return length >= 1 && length <= kMaxNicknameLength;
}

int Carousel::settled(int page) const {
    if (!wraps()) {
        return page;
    }
    if (page <= 0) {
        return lastReal();
    }
    if (page >= pageCount - 1) {
        return firstReal();
    }
    return page;
}

int Carousel::startPage(const std::vector<int>& tags, int characterId) const {
    for (int page = firstReal(); page <= lastReal() && page < static_cast<int>(tags.size()); ++page) {
        if (tags[static_cast<size_t>(page)] == characterId) {
            return page;
        }
    }
    return pageCount > 0 ? firstReal() : 0;
}

const Chapter* findChapter(const std::map<int, Chapter>& chapters, int chapterId) {
    auto it = chapters.find(Chapter::mapKey(chapterId));
    return it == chapters.end() ? nullptr : &it->second;
}

std::string routeName(const Chapter& chapter, int route) {
    auto it = chapter.name.find(route);
    return it == chapter.name.end() ? std::string() : it->second;
}

ContinueChoice continueChoice(const std::vector<ChapterInfo>& infos, const std::map<int, Chapter>& chapters,
                              int characterId) {
    ContinueChoice choice;
    const ChapterInfo* best = nullptr;
    for (const ChapterInfo& info : infos) {
        const Chapter* chapter = findChapter(chapters, info.chapter_id);
        if (!chapter || chapter->character_id != characterId) {
            continue;
        }
        ++choice.chapterCount;
        if (info.times == 0) {
            continue;
        }
        if (!best) {
            best = &info;
            continue;
        }
        const std::time_t at = secondsOf(info.updated);
        const std::time_t bestAt = secondsOf(best->updated);
        if (at > bestAt || (at == bestAt && info.status > best->status)) {
            best = &info;
        }
    }
    if (best) {
        choice.chapterId = best->chapter_id;
        choice.route = best->route;
        choice.label = routeName(*findChapter(chapters, best->chapter_id), best->route);
    }
    return choice;
}

bool isPrologueUnfinished(const GlobalData& data, int titleId) {
    const int prologueEnd = GlobalData::getPrologueEndChapterId(titleId);
    if (prologueEnd == 0) {
        return false;
    }
    const int index = data.getChapterInfoIndex(prologueEnd, 0);
    if (index < 0) {
        return true;
    }
    const ChapterInfo& info = data.chapterInfoList[static_cast<size_t>(index)];
    return info.times == 0 || (info.times == 1 && info.status != 0);
}

int clampTab(int stored) {
    return stored == 1 ? 1 : 0;
}

std::vector<std::string> eventUpdateBatches(const std::vector<int>& ids, size_t perRequest) {
    std::vector<std::string> batches;
    if (perRequest == 0) {
        perRequest = 1;
    }
    for (size_t start = 0; start < ids.size(); start += perRequest) {
        const size_t end = std::min(ids.size(), start + perRequest);
        batches.push_back(
            story_map::joinIds(std::vector<int>(ids.begin() + static_cast<std::ptrdiff_t>(start),
                                                ids.begin() + static_cast<std::ptrdiff_t>(end))));
    }
    return batches;
}

} // namespace my_page
