/*
 * Checks the process-wide game state: its starting values, its searches through the lists of
 * progress records, and what a restart clears or keeps. Most tests work on a GlobalData of their
 * own, so they do not disturb each other. Those that go through getGlobalData() share one instance
 * whose values last beyond the test, so they set what they check. The searches return a position
 * in a list or -1, and the restart resets the object in place.
 */
#include "src/data/GlobalData.h"

#include <gtest/gtest.h>

namespace {

// Sets only the fields the search and its cases need; the others keep their defaults.
ChapterInfo chapterInfo(int chapter, int route, int status) {
    ChapterInfo info;
    info.chapter_id = chapter;
    info.route = route;
    info.status = status;
    return info;
}

// The plain ids and numbers fall into two groups: those that start at 1 and those that start at 0.
// storyMapTabNo belongs to neither and starts at 2. The restart test below expects the same values
// again.
TEST(GlobalData, FreshInstallDefaults) {
    GlobalData data;
    EXPECT_EQ(data.phase, GlobalData::PHASE_LOADING);
    EXPECT_EQ(data.uid, "");
    EXPECT_EQ(data.dataVersion, 0);
    EXPECT_EQ(data.agreementVersion, 0);
    EXPECT_EQ(data.agreementFileVersion, 0);
    EXPECT_EQ(data.storyMapTabNo, 2);
    EXPECT_FLOAT_EQ(data.deviceWidth, 750.0f);
    for (int id : {data.titleId, data.chapterId, data.searchId, data.advId, data.summaryId, data.questionId,
                   data.researchScriptId, data.flashId, data.ticketId, data.ticketNo, data.branchNo}) {
        EXPECT_EQ(id, 1);
    }
    for (int v : {data.newsId, data.helpId, data.letterId, data.characterId, data.myPageTabNo,
                  data.helpItemReturnPhase, data.newsDetailReturnPhase, data.numNews,
                  data.afterSubLoadingPhase, data.eventId}) {
        EXPECT_EQ(v, 0);
    }
    EXPECT_FALSE(data.firstDownload);
}

TEST(GlobalData, OneInstanceForTheProcess) {
    EXPECT_EQ(GlobalData::getGlobalData(), GlobalData::getGlobalData());
    GlobalData::getGlobalData()->setTicketNo(4);
    // Read through a fresh call, so the value must have gone into the shared object and not into a
    // copy.
    EXPECT_EQ(GlobalData::getGlobalData()->ticketNo, 4);
}

// Both chapter and route must match. Chapter 3 with route 1 stands at positions 2 and 3, and the
// search gives 2; chapter 5 exists, but asking for its route 0 gives -1.
TEST(GlobalData, ChapterInfoIndexMatchesChapterAndRoute) {
    GlobalData data;
    data.chapterInfoList = {chapterInfo(3, 0, 1), chapterInfo(5, 1, 1), chapterInfo(3, 1, 2),
                            chapterInfo(3, 1, 9)};
    EXPECT_EQ(data.getChapterInfoIndex(3, 0), 0);
    EXPECT_EQ(data.getChapterInfoIndex(3, 1), 2);  // the first match wins
    EXPECT_EQ(data.getChapterInfoIndex(5, 0), -1); // present only for route 1
    EXPECT_EQ(data.getChapterInfoIndex(7, 0), -1);
}

TEST(GlobalData, IdLookups) {
    GlobalData data;
    StillInfo still;
    still.still_id = 8;
    // A default record comes first, so the wanted one is at position 1 and a search that gave 0
    // for everything would fail.
    data.stillInfoList = {StillInfo(), still};
    LetterInfo letter;
    letter.letter_id = 2;
    data.letterInfoList = {letter};
    TutorialInfo tutorial;
    tutorial.tutorial_id = 6;
    tutorial.status = 3;
    data.tutorialInfoList = {tutorial};
    EventInfo seen, fresh;
    seen.event_id = 1;
    fresh.event_id = 2;
    // The other event leaves is_new at its default 0, which marks it as already seen.
    fresh.is_new = 1;
    data.eventInfoList = {seen, fresh};

    EXPECT_EQ(data.getStillInfoIndex(8), 1);
    EXPECT_EQ(data.getStillInfoIndex(9), -1);
    EXPECT_EQ(data.getLetterInfoIndex(2), 0);
    EXPECT_EQ(data.getLetterInfoIndex(3), -1);
    EXPECT_EQ(data.getTutorialInfoIndex(6), 0);
    EXPECT_EQ(data.getTutorialInfoStatus(6), 3);
    // The status of an unknown tutorial is 0 rather than -1, so a caller cannot tell it from a
    // listed tutorial with status 0. Use getTutorialInfoIndex where the difference matters.
    EXPECT_EQ(data.getTutorialInfoStatus(7), 0);
    EXPECT_EQ(data.getEventInfoIndex(2), 1);
    EXPECT_EQ(data.getEventInfoIndex(3), -1);
    EXPECT_FALSE(data.isEventInfoNew(1));
    EXPECT_TRUE(data.isEventInfoNew(2));
    EXPECT_TRUE(data.isEventInfoNew(3)); // unknown events count as new
}

// Gives each field a value other than its default before the restart, so that both a forgotten
// reset and a wrongly cleared field show up. When a field is added to GlobalData, decide which of
// the two groups below it belongs to and add it in both places.
TEST(GlobalData, RestartClearsTheSessionAndKeepsTheIdentity) {
    GlobalData data;
    data.setPhase(GlobalData::PHASE_STORY_MAP);
    data.setUid("u-1");
    data.setDataVersion(4);
    data.setAgreementVersion(2);
    data.setAgreementFileVersion(3);
    data.setDeviceWidth(820.0f);
    data.setSessionId("secret");
    data.setFirstDownload(true);
    data.setTitleId(2);
    data.setChapterId(3);
    data.setSearchId(4);
    data.setAdvId(5);
    data.setSummaryId(6);
    data.setQuestionId(7);
    data.setResearchScriptId(8);
    data.setFlashId(9);
    data.setTicketId(10);
    data.setTicketNo(11);
    data.setBranchNo(2);
    data.setNewsId(1);
    data.setHelpId(2);
    data.setLetterId(3);
    data.setCharacterId(4);
    data.setMyPageTabNo(1);
    // Zero is the changed value here, because the default of this tab is 2.
    data.setStoryMapTabNo(0);
    data.setHelpItemReturnPhase(5);
    data.setNewsDetailReturnPhase(6);
    data.setNumNews(7);
    data.setSubLoadingSceneName("a");
    data.setSubLoadingManifest("b");
    data.setSubLoadingAssets("c");
    data.setAfterSubLoadingPhase(8);
    data.setEventId(9);
    data.chapterMap[0] = Chapter();
    data.characterMap[0] = Character();
    data.titleMap[0] = Title();
    data.helpMap[0] = Help();
    data.newsMap[0] = News();
    data.userInfo.user_id = 77;
    data.userFlagInfo.sflags[5] = 1;
    data.stillInfoList.resize(1);
    data.letterInfoList.resize(1);
    data.chapterInfoList.resize(1);
    data.tutorialInfoList.resize(1);
    data.titleInfoList.resize(1);
    // Two entries are added, and both must still be there after the restart, unlike those of the
    // other info lists.
    data.eventInfoList.resize(2);

    data.restart();

    // What survives: the phase, the uid, the data and agreement versions, the device width, the
    // user's own record and flags, and the event list. A restart must not lose who the user is or
    // which versions have been accepted.
    EXPECT_EQ(data.phase, GlobalData::PHASE_STORY_MAP);
    EXPECT_EQ(data.uid, "u-1");
    EXPECT_EQ(data.dataVersion, 4);
    EXPECT_EQ(data.agreementVersion, 2);
    EXPECT_EQ(data.agreementFileVersion, 3);
    EXPECT_FLOAT_EQ(data.deviceWidth, 820.0f);
    EXPECT_EQ(data.userInfo.user_id, 77);
    EXPECT_EQ(data.userFlagInfo.sflags[5], 1);
    EXPECT_EQ(data.eventInfoList.size(), 2u);

    // From here on everything belongs to the session and must be back at the value of a fresh
    // object, including the session id and the master data maps, which have to be filled again
    // afterwards.
    EXPECT_EQ(data.sessionId, "");
    EXPECT_FALSE(data.firstDownload);
    for (int id : {data.titleId, data.chapterId, data.searchId, data.advId, data.summaryId, data.questionId,
                   data.researchScriptId, data.flashId, data.ticketId, data.ticketNo, data.branchNo}) {
        EXPECT_EQ(id, 1);
    }
    for (int v : {data.newsId, data.helpId, data.letterId, data.characterId, data.myPageTabNo,
                  data.helpItemReturnPhase, data.newsDetailReturnPhase, data.numNews,
                  data.afterSubLoadingPhase, data.eventId}) {
        EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(data.storyMapTabNo, 2);
    EXPECT_EQ(data.subLoadingSceneName, "");
    EXPECT_EQ(data.subLoadingManifest, "");
    EXPECT_EQ(data.subLoadingAssets, "");
    EXPECT_TRUE(data.chapterMap.empty());
    EXPECT_TRUE(data.characterMap.empty());
    EXPECT_TRUE(data.titleMap.empty());
    EXPECT_TRUE(data.helpMap.empty());
    EXPECT_TRUE(data.newsMap.empty());
    EXPECT_TRUE(data.stillInfoList.empty());
    EXPECT_TRUE(data.letterInfoList.empty());
    EXPECT_TRUE(data.chapterInfoList.empty());
    EXPECT_TRUE(data.tutorialInfoList.empty());
    EXPECT_TRUE(data.titleInfoList.empty());
}

// The pointer is taken before the restart and used after it, so the static call must reset the
// existing object; replacing it would leave callers with a dangling pointer. The uid shows that
// the same rules hold as for restart() on a local object.
TEST(GlobalData, RestartGlobalDataActsOnTheInstance) {
    auto* data = GlobalData::getGlobalData();
    data->setUid("keep");
    data->setChapterId(42);
    GlobalData::restartGlobalData();
    EXPECT_EQ(data->chapterId, 1);
    EXPECT_EQ(data->uid, "keep");
}

} // namespace
