#pragma once

#include "src/data/Chapter.h"
#include "src/data/ChapterInfo.h"
#include "src/data/Character.h"
#include "src/data/EventInfo.h"
#include "src/data/Help.h"
#include "src/data/LetterInfo.h"
#include "src/data/News.h"
#include "src/data/StillInfo.h"
#include "src/data/Title.h"
#include "src/data/TitleInfo.h"
#include "src/data/TutorialInfo.h"
#include "src/data/UserFlagInfo.h"
#include "src/data/UserInfo.h"

#include <map>
#include <string>
#include <vector>

// The one process-wide state that scenes hand to each other: the phase on
// screen, the user's identity and session, content and terms versions, the
// ids the next scene shows, and the master data and progress lists the
// server sent. Main thread only. Fields are public; the setters exist for
// the fields other code writes and only store their argument.
class GlobalData {
public:
    // The scene on screen; AppUtil::changeScene stores the number it gets,
    // so a field may hold any int (unknown values mean the development scene).
    enum _GLOBAL_DATA_PHASE : int { // NOLINT(bugprone-reserved-identifier): the name the game uses
        PHASE_NONE = 0,
        PHASE_LOADING = 1,
        PHASE_DEVELOP = 2,
        PHASE_TITLE = 3,
        PHASE_TAKE_OVER = 4,
        PHASE_MY_PAGE = 5,
        PHASE_MENU = 6,
        PHASE_SUB_LOADING = 7,
        PHASE_STORY_PLAY = 8,
        PHASE_STORY_MAP = 9,
        PHASE_EVENT_STORY_MAP = 10,
        PHASE_HELP_TOP = 11,
        PHASE_HELP_ITEM = 12,
        PHASE_HELP_DETAIL = 13,
        PHASE_NEWS_TOP = 14,
        PHASE_WEB_VIEW = 15,
        PHASE_TUTORIAL = 16,
        PHASE_CACHE_CLEAR = 17,
    };

    static GlobalData* getGlobalData();
    // restart() on the instance.
    static void restartGlobalData();

    GlobalData() = default;

    // Clears the session part: ids, tabs, return phases, sub-loading values,
    // the maps and every info list except eventInfoList. Keeps phase, uid,
    // versions, deviceWidth, userInfo, userFlagInfo and eventInfoList.
    void restart();

    void setPhase(int value) { phase = value; }
    void setUid(const std::string& value) { uid = value; }
    void setDataVersion(int value) { dataVersion = value; }
    void setAgreementVersion(int value) { agreementVersion = value; }
    void setAgreementFileVersion(int value) { agreementFileVersion = value; }
    void setSessionId(const std::string& value) { sessionId = value; }
    void setFirstDownload(bool value) { firstDownload = value; }
    void setDeviceWidth(float value) { deviceWidth = value; }
    void setTitleId(int value) { titleId = value; }
    void setChapterId(int value) { chapterId = value; }
    void setSearchId(int value) { searchId = value; }
    void setAdvId(int value) { advId = value; }
    void setSummaryId(int value) { summaryId = value; }
    void setQuestionId(int value) { questionId = value; }
    void setResearchScriptId(int value) { researchScriptId = value; }
    void setFlashId(int value) { flashId = value; }
    void setTicketId(int value) { ticketId = value; }
    void setTicketNo(int value) { ticketNo = value; }
    void setBranchNo(int value) { branchNo = value; }
    void setNewsId(int value) { newsId = value; }
    void setHelpId(int value) { helpId = value; }
    void setLetterId(int value) { letterId = value; }
    void setCharacterId(int value) { characterId = value; }
    void setMyPageTabNo(int value) { myPageTabNo = value; }
    void setStoryMapTabNo(int value) { storyMapTabNo = value; }
    void setHelpItemReturnPhase(int value) { helpItemReturnPhase = value; }
    void setNewsDetailReturnPhase(int value) { newsDetailReturnPhase = value; }
    void setNumNews(int value) { numNews = value; }
    void setSubLoadingSceneName(const std::string& value) { subLoadingSceneName = value; }
    void setSubLoadingManifest(const std::string& value) { subLoadingManifest = value; }
    void setSubLoadingAssets(const std::string& value) { subLoadingAssets = value; }
    void setAfterSubLoadingPhase(int value) { afterSubLoadingPhase = value; }
    void setEventId(int value) { eventId = value; }

    // Positions in the lists (first match from the front), or -1.
    int getChapterInfoIndex(int chapter, int route) const;
    int getStillInfoIndex(int stillId) const;
    int getLetterInfoIndex(int letter) const;
    int getTutorialInfoIndex(int tutorialId) const;
    int getEventInfoIndex(int event) const;
    // The tutorial's status; 0 when the list has no entry for it.
    int getTutorialInfoStatus(int tutorialId) const;
    // The event's new mark; an event missing from the list counts as new.
    bool isEventInfoNew(int event) const;

    // Folding of the changed entries a reply carries into the lists, and the
    // queries on the maps (GlobalDataMerge.cpp, GlobalDataQueries.cpp).
    void mergeChapterInfoList(const std::vector<ChapterInfo>& incoming);
    void mergeStillInfoList(const std::vector<StillInfo>& incoming);
    void mergeLetterInfoList(const std::vector<LetterInfo>& incoming);
    void mergeEventInfoList(const std::vector<EventInfo>& incoming);
    static int getRootHelpId(int title);
    static int getMinChapterIdByCharacterId(int character);
    static int getMinChapterIdByTitleId(int title);
    static int getMinCharacterIdByTitleId(int title);
    static bool isNewEventByCharacterId(int character);
    static int getPrologueEndChapterId(int title);

    int phase = PHASE_LOADING;
    std::string uid;
    int dataVersion = 0;
    int agreementVersion = 0;
    int agreementFileVersion = 0;
    std::string sessionId;
    bool firstDownload = false;
    float deviceWidth = 750.0f;
    int titleId = 1;
    int chapterId = 1;
    // Script ids of the six script kinds (the four digits of their file names).
    int searchId = 1;
    int advId = 1;
    int summaryId = 1;
    int questionId = 1;
    int researchScriptId = 1;
    int flashId = 1;
    int ticketId = 1;
    int ticketNo = 1;
    int branchNo = 1; // 1-based route number
    int newsId = 0;
    int helpId = 0;
    int letterId = 0;
    int characterId = 0;
    int myPageTabNo = 0;
    int storyMapTabNo = 2;
    int helpItemReturnPhase = PHASE_NONE;
    int newsDetailReturnPhase = PHASE_NONE;
    int numNews = 0;
    std::string subLoadingSceneName;
    std::string subLoadingManifest;
    std::string subLoadingAssets;
    int afterSubLoadingPhase = PHASE_NONE;
    int eventId = 0;

    // Master data keyed by the record's id minus 1.
    std::map<int, Chapter> chapterMap;
    std::map<int, Character> characterMap;
    std::map<int, Title> titleMap;
    std::map<int, Help> helpMap;
    std::map<int, News> newsMap;

    UserInfo userInfo;
    UserFlagInfo userFlagInfo;
    std::vector<StillInfo> stillInfoList;
    std::vector<LetterInfo> letterInfoList;
    std::vector<ChapterInfo> chapterInfoList;
    std::vector<TutorialInfo> tutorialInfoList;
    std::vector<TitleInfo> titleInfoList;
    std::vector<EventInfo> eventInfoList;
};
