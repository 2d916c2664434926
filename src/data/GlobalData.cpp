/*
 * Owns the single shared instance, resets its session part and finds entries in its lists. The
 * list lookups share one linear search that yields a position or -1; the status and new-mark
 * queries turn -1 into a default answer.
 */
#include "src/data/GlobalData.h"

namespace {
template <typename List, typename Match> int indexOf(const List& list, Match match) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (match(list[i])) return static_cast<int>(i);
    }
    return -1;
}
} // namespace

GlobalData* GlobalData::getGlobalData() {
    // Built on the first call and kept until the program ends; callers must not delete it.
    static GlobalData instance;
    return &instance;
}

void GlobalData::restartGlobalData() {
    getGlobalData()->restart();
}

void GlobalData::restart() {
    // The values repeat the initialisers in the class, so a changed default must be changed in
    // both places, and a new session field needs a line here.
    sessionId.clear();
    firstDownload = false;
    titleId = 1;
    chapterId = 1;
    searchId = 1;
    advId = 1;
    summaryId = 1;
    questionId = 1;
    researchScriptId = 1;
    flashId = 1;
    ticketId = 1;
    ticketNo = 1;
    branchNo = 1;
    newsId = 0;
    helpId = 0;
    letterId = 0;
    characterId = 0;
    myPageTabNo = 0;
    storyMapTabNo = 2;
    helpItemReturnPhase = PHASE_NONE;
    newsDetailReturnPhase = PHASE_NONE;
    numNews = 0;
    subLoadingSceneName.clear();
    subLoadingManifest.clear();
    subLoadingAssets.clear();
    afterSubLoadingPhase = PHASE_NONE;
    eventId = 0;
    chapterMap.clear();
    characterMap.clear();
    titleMap.clear();
    helpMap.clear();
    newsMap.clear();
    stillInfoList.clear();
    letterInfoList.clear();
    chapterInfoList.clear();
    tutorialInfoList.clear();
    titleInfoList.clear();
}

// Both numbers are needed, because one chapter can have an entry for each route.
int GlobalData::getChapterInfoIndex(int chapter, int route) const {
    return indexOf(chapterInfoList, [&](const ChapterInfo& info) {
        return info.chapter_id == chapter && info.route == route;
    });
}

int GlobalData::getStillInfoIndex(int stillId) const {
    return indexOf(stillInfoList, [&](const StillInfo& info) { return info.still_id == stillId; });
}

int GlobalData::getLetterInfoIndex(int letter) const {
    return indexOf(letterInfoList, [&](const LetterInfo& info) { return info.letter_id == letter; });
}

int GlobalData::getTutorialInfoIndex(int tutorialId) const {
    return indexOf(tutorialInfoList,
                   [&](const TutorialInfo& info) { return info.tutorial_id == tutorialId; });
}

int GlobalData::getEventInfoIndex(int event) const {
    return indexOf(eventInfoList, [&](const EventInfo& info) { return info.event_id == event; });
}

int GlobalData::getTutorialInfoStatus(int tutorialId) const {
    int index = getTutorialInfoIndex(tutorialId);
    // A missing entry and a stored status of 0 look the same here; getTutorialInfoIndex tells them
    // apart.
    return index < 0 ? 0 : tutorialInfoList[static_cast<size_t>(index)].status;
}

bool GlobalData::isEventInfoNew(int event) const {
    int index = getEventInfoIndex(event);
    // The test for -1 must stay first, as it keeps a negative index from reaching the list.
    return index < 0 || eventInfoList[static_cast<size_t>(index)].is_new != 0;
}
