// The story play scene's state machine against a loopback server: tickets
// in order with their progress reports, resuming, chained chapters, the
// chapter dialog and its results, refused reports and script downloads.
#include "SceneFixture.h"

#include "engine/render/ColorLayer.h"
#include "src/platform/InstallAttribution.h"
#include "src/scenes/ChapterDialogLayer.h"
#include "src/scenes/VelmontScene.h"
#include "src/story/AdvGame.h"

#include <limits>

namespace {

// A script that ends at once: no mask, END at the first instruction.
const std::string kEndScript = std::string(8, '\0') + std::string(1, '\x45');

// Keeps the tokens of sent events in order and ignores the service calls, so a test can count what
// would have been reported.
class RecordingAttribution : public platform::InstallAttribution {
public:
    void startService(const std::string&) override {}
    void pause() override {}
    void resume() override {}
    void sendEvent(const std::string& token) override { events.push_back(token); }
    std::vector<std::string> events;
};

// Fills route 0 only, which is why a play on another branch finds no tickets. `next` is the id of
// the chapter that follows on that route, 0 for none; `noEntrance` 1 marks a chapter that is
// entered straight from the one before, without a dialog.
Chapter chapter(int id, const std::vector<int>& tickets, int next = 0, short noEntrance = 0) {
    Chapter c;
    c.chapter_id = id;
    c.title_id = 1;
    c.character_id = id == 1 ? 0 : 1; // chapter 1: the prologue, no character
    c.no_entrance = noEntrance;
    for (size_t i = 0; i < tickets.size(); ++i)
        c.route[0][i] = tickets[i];
    c.next[0] = next;
    c.name[0] = "第" + std::to_string(id) + "話";
    return c;
}

// The player's record of a chapter. `status` is the id of the ticket to resume at, 0 when no play
// is in progress; `times` is the play count. User 7 matches the user in the global state.
ChapterInfo info(int chapterId, int status, int times = 0) {
    ChapterInfo i;
    i.user_id = 7;
    i.chapter_id = chapterId;
    i.status = status;
    i.times = times;
    return i;
}

// Starts each test with a finished prologue, an unplayed chapter 2 of three tickets and cached
// scripts that end at once, so a chapter runs through in a few frames per ticket. Tests change the
// global state or the server's answer first and then call play().
class VelmontSceneTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so it has to be asked for
        // here. Going on would use a host and scene that were never made.
        if (HasFatalFailure()) return;
        GlobalData& global = *GlobalData::getGlobalData();
        global.setTitleId(1);
        global.setCharacterId(1);
        global.userInfo.user_id = 7;
        global.userInfo.nicknames[1] = "ユイ";
        global.userFlagInfo.sflags[0] = 1;
        global.userFlagInfo.sflags[5] = 42;
        Character ren;
        ren.character_id = 1;
        ren.name = "アレン";
        global.characterMap[0] = ren;
        // Chapter 1 is the title's prologue.
        addChapter(chapter(1, {101}));
        addChapter(chapter(2, {201, 202, 203}));
        // The order counts: tests reach the record of chapter 2 as chapterInfoList[1], and a
        // record pushed later is at index 2.
        global.chapterInfoList = {info(1, 0, 1), info(2, 0)};
        // File names carry the chapter and the position of the ticket, not its id: ticket 203 is
        // the third of chapter 2 and plays chapter_02_03. With all of them in the cache, only a
        // test that removes one sees a download.
        for (const char* script : {"chapter_01_01", "chapter_02_01", "chapter_02_02", "chapter_02_03",
                                   "chapter_03_01", "chapter_03_02"}) {
            writeCache(std::string("c001/scripts/") + script + ".bin", kEndScript);
        }
        // Every report is answered with the user's records as the server keeps them.
        server_.answer("user/updateChapter",
                       StoryServer::ok(R"({"user_info":{"user_id":7,"nickname1":"ユイ"},)"
                                       R"("chapter_info_list":[],)"
                                       R"("user_flag_info":{"user_id":7,"sflags":"1,0,0,0,0,42"}})"));
        // The installed object is a member of this fixture, so TearDown must uninstall it before
        // the fixture is destroyed.
        platform::InstallAttribution::install(&attribution_);
    }
    void TearDown() override {
        // The test's reference to the layer goes before the base takes down the scene and the
        // host.
        layer_.reset();
        platform::InstallAttribution::install(nullptr);
        SceneFixture::TearDown();
    }

    static void addChapter(const Chapter& c) {
        // An entry with the same key is overwritten; tests use this to give chapter 2 another
        // successor.
        GlobalData::getGlobalData()->chapterMap[Chapter::mapKey(c.chapter_id)] = c;
    }

    // Branches count from 1 and routes from 0, so the default branch 1 is reported as route 0. The
    // chapter and branch are set before the layer is made, because the ticket to start at is
    // already settled when this returns, before any frame.
    void play(int chapterId, int branch = 1) {
        GlobalData::getGlobalData()->setChapterId(chapterId);
        GlobalData::getGlobalData()->setBranchNo(branch);
        layer_ = VelmontScene::create();
        scene_->addChild(layer_);
    }
    // Frames until the scene has a fresh stage (state playing).
    bool untilPlaying() {
        return frameUntil([this] { return layer_->state() == VelmontScene::STATE_PLAYING; }, 400);
    }
    bool untilState(int state) {
        return frameUntil([this, state] { return layer_->state() == state; }, 400);
    }
    // Returns the first dialog among the layer's children, or null while none is there. The layer
    // keeps ownership, so the pointer should be fetched anew after frames have run.
    ChapterDialogLayer* dialog() const {
        for (const auto& child : layer_->getChildren())
            if (auto* d = dynamic_cast<ChapterDialogLayer*>(child.get())) return d;
        return nullptr;
    }
    // Waits for the dialog to open and ends it with `result`.
    void answerDialog(int result) {
        // A dialog exists before it is ready for input, so this waits for the idle state and not
        // just for the child. The ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(frameUntil(
            [this] { return dialog() && dialog()->getState() == ChapterDialogLayer::STATE_IDLE; }));
        dialog()->close(result);
        // Closing takes frames of its own before the result has its effect.
        frame(18);
    }

    std::shared_ptr<VelmontScene> layer_;
    RecordingAttribution attribution_;
};

// Follows one whole chapter: each ticket is prepared, played for a single frame and left again,
// and after the last one the dialog takes over.
TEST_F(VelmontSceneTest, ThreeTicketsPlayInOrderEachReportedThenTheChapterEndsWithItsDialog) {
    play(2);
    EXPECT_EQ(layer_->state(), VelmontScene::STATE_PREPARING);
    std::vector<int> ticketNumbers;
    std::vector<int> uFlag2;
    for (int ticket = 0; ticket < 3; ++ticket) {
        ASSERT_TRUE(untilPlaying()) << "ticket " << ticket + 1;
        ticketNumbers.push_back(GlobalData::getGlobalData()->ticketNo);
        // User flag 2 holds the id of the ticket being played, as the comparison with 201, 202 and
        // 203 below shows.
        uFlag2.push_back(layer_->game()->uFlag[2]);
        // The new stage starts under the cover, which fades out in 20 frames.
        ASSERT_NE(layer_->cover(), nullptr);
        EXPECT_TRUE(layer_->cover()->isVisible());
        EXPECT_EQ(layer_->game()->sFlag[5], 42) << "S flags from the global state";
        // The single frame in which the script reaches its END.
        frame(1);
        // The third ticket is left out, because after it the chapter end follows and not another
        // preparation.
        if (ticket < 2) {
            // The script ended at once: back to preparing, the cover fading in.
            ASSERT_EQ(layer_->state(), VelmontScene::STATE_PREPARING);
            // The fade has only just begun, so the cover must still be nearly transparent; a cover
            // that jumped to opaque would fail here.
            EXPECT_LT(layer_->cover()->getOpacity(), 40);
        }
    }
    EXPECT_EQ(ticketNumbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(uFlag2, (std::vector<int>{201, 202, 203}));
    ASSERT_TRUE(frameUntil([this] { return dialog() != nullptr; }));
    EXPECT_EQ(layer_->state(), VelmontScene::STATE_DIALOG);
    EXPECT_EQ(dialog()->kind(), ChapterDialogLayer::kKindLast);
    // Status names the ticket that starts. Times is 1 only in the first report, which counts the
    // new play, and the closing report with status 0 marks the chapter as no longer in progress.
    EXPECT_EQ(server_.progressReports(),
              (std::vector<std::string>{"2,0,201,1,0,0", "2,0,202,0,0,0", "2,0,203,0,0,0", "2,0,0,0,0,0"}));
}

TEST_F(VelmontSceneTest, TheCoverFadesInBetweenTicketsAndOutOverTheNewStage) {
    play(2);
    ASSERT_TRUE(untilPlaying());
    frame(1); // ticket 1 ends
    ASSERT_EQ(layer_->state(), VelmontScene::STATE_PREPARING);
    frame(30);
    // Half of 255 is about 127. The bounds of 90 and 170 show that the cover is on its way without
    // tying the test to an exact frame.
    const int halfway = layer_->cover()->getOpacity();
    EXPECT_GT(halfway, 90);
    EXPECT_LT(halfway, 170);
    ASSERT_TRUE(untilPlaying());
    // At the first playing frame the cover is still almost opaque and the counter stands at its
    // full count, so the new stage is not seen before the fade-out.
    EXPECT_GT(layer_->cover()->getOpacity(), 240);
    EXPECT_EQ(layer_->frameCounter(), VelmontScene::kCoverOutFrames);
}

TEST_F(VelmontSceneTest, ResumingAtTheSecondTicketStartsThereAndReportsNoNewPlay) {
    // The status is a ticket id: 202 is the second entry of 201, 202, 203, which gives index 1 and
    // ticket number 2.
    GlobalData::getGlobalData()->chapterInfoList[1].status = 202;
    play(2);
    // Checked before any frame runs, since play() alone has to settle the starting ticket.
    EXPECT_EQ(GlobalData::getGlobalData()->ticketNo, 2);
    EXPECT_EQ(GlobalData::getGlobalData()->ticketId, 202);
    EXPECT_EQ(layer_->ticketIndex(), 1);
    ASSERT_TRUE(untilPlaying());
    ASSERT_TRUE(frameUntil([this] { return dialog() != nullptr; }));
    // Times stays 0 even in the first report; a 1 there would count the resumed play a second
    // time.
    EXPECT_EQ(server_.progressReports(),
              (std::vector<std::string>{"2,0,202,0,0,0", "2,0,203,0,0,0", "2,0,0,0,0,0"}));
}

TEST_F(VelmontSceneTest, AStatusNotOnTheRouteStartsAtTheFirstTicket) {
    // 999 is none of the chapter's ticket ids, so the search finds nothing and play falls back to
    // index 0.
    GlobalData::getGlobalData()->chapterInfoList[1].status = 999;
    play(2);
    EXPECT_EQ(layer_->ticketIndex(), 0);
    EXPECT_EQ(GlobalData::getGlobalData()->ticketId, 201);
    ASSERT_TRUE(untilPlaying());
}

TEST_F(VelmontSceneTest, AChapterWithoutEntranceFollowsWithoutADialogAndReportsWhereItCameFrom) {
    // Chapter 2 now leads to chapter 3, which is flagged as having no entrance. Both conditions
    // are needed for play to run on.
    addChapter(chapter(2, {201, 202, 203}, 3));
    addChapter(chapter(3, {301, 302}, 0, 1));
    GlobalData::getGlobalData()->chapterInfoList.push_back(info(3, 0));
    play(2);
    // The first frame that shows chapter 3; a dialog in between would stop play before this point.
    ASSERT_TRUE(frameUntil([] { return GlobalData::getGlobalData()->chapterId == 3; }));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(GlobalData::getGlobalData()->branchNo, 1);
    EXPECT_EQ(GlobalData::getGlobalData()->ticketNo, 1);
    ASSERT_TRUE(frameUntil([this] { return dialog() != nullptr; }));
    // No "2,0,0,0,0,0" stands between the chapters: the first report of chapter 3 names chapter 2,
    // route 0 as its origin instead and counts a new play. The next one has 0 for the origin
    // again.
    EXPECT_EQ(server_.progressReports(),
              (std::vector<std::string>{"2,0,201,1,0,0", "2,0,202,0,0,0", "2,0,203,0,0,0", "3,0,301,1,2,0",
                                        "3,0,302,0,0,0", "3,0,0,0,0,0"}));
}

TEST_F(VelmontSceneTest, PlayResumesInTheChainedChapterLeftInProgress) {
    addChapter(chapter(2, {201, 202, 203}, 3));
    addChapter(chapter(3, {301, 302}, 0, 1));
    // Chapter 2 has status 0 while the chained chapter stands at ticket 302, so asking for chapter
    // 2 has to lead to chapter 3.
    GlobalData::getGlobalData()->chapterInfoList.push_back(info(3, 302));
    play(2);
    EXPECT_EQ(GlobalData::getGlobalData()->chapterId, 3);
    EXPECT_EQ(GlobalData::getGlobalData()->ticketNo, 2);
    // Addresses are compared: the lookup returns the list's own record and not a copy of it.
    EXPECT_EQ(&VelmontScene::getLastChapterInfo(2, 0), &GlobalData::getGlobalData()->chapterInfoList[2]);
    ASSERT_TRUE(untilPlaying());
    // Only the first report matters here: it continues ticket 302 with times 0 and no origin.
    EXPECT_EQ(server_.progressReports().front(), "3,0,302,0,0,0");
}

TEST_F(VelmontSceneTest, AChainThatLeadsRoundInACircleEnds) {
    // Chapters 2 and 3 name each other as next, and neither is in progress. Following the links
    // without remembering the visited ones would not end; here the lookup comes back with the
    // record it started from.
    addChapter(chapter(2, {201}, 3, 1));
    addChapter(chapter(3, {301}, 2, 1));
    GlobalData::getGlobalData()->chapterInfoList.push_back(info(3, 0));
    const ChapterInfo& found = VelmontScene::getLastChapterInfo(2, 0);
    EXPECT_EQ(found.chapter_id, 2);
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(VelmontScene::getLastChapterInfo(9, 0).chapter_id, 0) << "no record: the empty one";
    // The empty record still carries the current user's id.
    EXPECT_EQ(VelmontScene::getLastChapterInfo(9, 0).user_id, 7);
}

// Only the lookup runs, nothing is played. The chain goes from the lowest to the highest int, and
// status 21 marks the second chapter as in progress, so its record is the one expected. An id
// reserved as a marker for "none" or "visited" would break the chain at one of its ends.
TEST_F(VelmontSceneTest, AChainThroughTheLowestAndHighestChapterIdsIsFollowed) {
    // Ids come from the server; the lowest one is a key like any other.
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    addChapter(chapter(lowest, {11}, highest));
    addChapter(chapter(highest, {21}, 0, 1));
    GlobalData::getGlobalData()->chapterInfoList.push_back(info(lowest, 0));
    GlobalData::getGlobalData()->chapterInfoList.push_back(info(highest, 21));
    const ChapterInfo& found = VelmontScene::getLastChapterInfo(lowest, 0);
    EXPECT_EQ(found.chapter_id, highest);
    EXPECT_EQ(found.status, 21);
}

TEST_F(VelmontSceneTest, TheDialogsResultsLeadToTheNextChapterTheStoryMapsOrTheMyPage) {
    // One row per way out of the dialog. `nextOpen` decides whether the player has a record for
    // chapter 3, and `eventId` whether the story map is that of an event.
    struct Case {
        const char* name;
        int result;
        bool nextOpen;
        int eventId;
        int phase; // 0: the next chapter plays
    };
    const Case cases[] = {
        {"ok", ChapterDialogLayer::kOk, true, 0, GlobalData::PHASE_MY_PAGE},
        {"story map", ChapterDialogLayer::kStoryMap, true, 0, GlobalData::PHASE_STORY_MAP},
        {"story map of an event", ChapterDialogLayer::kStoryMap, true, 4, GlobalData::PHASE_EVENT_STORY_MAP},
        {"close", ChapterDialogLayer::kClose, true, 0, GlobalData::PHASE_STORY_MAP},
        {"next, locked", ChapterDialogLayer::kNext, false, 0, GlobalData::PHASE_STORY_MAP},
        {"next, open", ChapterDialogLayer::kNext, true, 0, 0},
        {"continue, open", ChapterDialogLayer::kContinue, true, 0, 0},
    };
    // The rows share one fixture, so each round sets chapters, records and event anew; the round
    // before has changed them by playing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GlobalData& global = *GlobalData::getGlobalData();
        addChapter(chapter(2, {201}, 3));
        addChapter(chapter(3, {301, 302}));
        global.chapterInfoList = {info(1, 0, 1), info(2, 0)};
        // The record alone opens the next chapter; its master data is there in each row.
        if (c.nextOpen) global.chapterInfoList.push_back(info(3, 0));
        global.setEventId(c.eventId);
        changes_.clear();
        // The layer of the previous row must leave the scene, or it would go on running beside the
        // new one.
        if (layer_) layer_->removeFromParent();
        // The server's list grows over all rows, so only the difference counts.
        const size_t reportsBefore = server_.progressReports().size();
        play(2);
        ASSERT_TRUE(frameUntil([this] { return dialog() != nullptr; }));
        EXPECT_EQ(dialog()->kind(),
                  c.nextOpen ? ChapterDialogLayer::kKindNextOpen : ChapterDialogLayer::kKindNextLocked);
        answerDialog(c.result);
        if (c.phase != 0) {
            frame(2);
            // Exactly one switch is expected; a second entry would mean that the scene asked
            // twice.
            EXPECT_EQ(changes_, std::vector<int>{c.phase});
            continue;
        }
        EXPECT_EQ(global.chapterId, 3);
        EXPECT_EQ(global.ticketNo, 1);
        ASSERT_TRUE(untilPlaying());
        const auto reports = server_.progressReports();
        // The three are the start of ticket 201, the end of chapter 2 and the start of ticket 301.
        ASSERT_EQ(reports.size(), reportsBefore + 3);
        // The origin is 0,0 although chapter 2 came before: a chapter chosen in the dialog is a
        // play of its own, unlike one that follows without an entrance.
        EXPECT_EQ(reports.back(), "3,0,301,1,0,0");
        EXPECT_TRUE(changes_.empty());
    }
}

TEST_F(VelmontSceneTest, FinishingThePrologueTheFirstTimeOpensTheCharacterTabAndSendsTheTutorialEvent) {
    GlobalData& global = *GlobalData::getGlobalData();
    // Starts on another tab, so that the change to 2 can be seen.
    global.setStoryMapTabNo(1);
    // A times of 0 makes this the first play of the prologue, where SetUp has it finished once.
    // The reply then returns the record with times 1.
    global.chapterInfoList = {info(1, 0, 0)};
    server_.answer("user/updateChapter",
                   StoryServer::ok(R"({"user_info":{"user_id":7},"chapter_info_list":[)"
                                   R"({"user_id":7,"chapter_id":1,"route":0,"status":0,"times":1}],)"
                                   R"("user_flag_info":{"user_id":7,"sflags":"1"}})"));
    play(1);
    ASSERT_TRUE(frameUntil([this] { return dialog() != nullptr; }));
    EXPECT_EQ(dialog()->kind(), ChapterDialogLayer::kKindPrologueEnd);
    EXPECT_EQ(global.storyMapTabNo, 2);
    // Only the number of events is checked, so the token may differ between configurations.
    EXPECT_EQ(attribution_.events.size(), 1u);
}

TEST_F(VelmontSceneTest, AReplyWithAnErrorCodeMergesNothingAndPlayGoesOn) {
    GlobalData& global = *GlobalData::getGlobalData();
    // The envelope still says 200 and only error_code is 9. The body holds user 0 and no flags,
    // values that would be noticed at once if they were merged.
    server_.answer("user/updateChapter",
                   StoryServer::ok(R"({"user_info":{"user_id":0},"chapter_info_list":[],)"
                                   R"("user_flag_info":{"user_id":0,"sflags":""}})",
                                   9));
    play(2);
    ASSERT_TRUE(untilPlaying());
    // The refused request must not stay pending, or play would wait for it forever.
    EXPECT_FALSE(layer_->requestPending());
    EXPECT_EQ(global.userInfo.user_id, 7);
    EXPECT_EQ(global.userInfo.nicknames[1], "ユイ");
    EXPECT_EQ(global.userFlagInfo.sflags[5], 42);
    EXPECT_EQ(global.chapterInfoList.size(), 2u);
    ASSERT_TRUE(frameUntil([this] { return dialog() != nullptr; }))
        << "the chapter end still shows its dialog";
}

TEST_F(VelmontSceneTest, AGoodReplyIsMergedIntoTheGlobalState) {
    // Each part of the body differs from the state in SetUp, so each merge leaves a trace:
    // nickname1 goes to entry 1, status 201 into the existing record of chapter 2, and of the
    // flags "5,6" the 6 to index 1.
    server_.answer("user/updateChapter",
                   StoryServer::ok(R"({"user_info":{"user_id":7,"nickname1":"ミオ"},"chapter_info_list":[)"
                                   R"({"user_id":7,"chapter_id":2,"route":0,"status":201,"times":1}],)"
                                   R"("still_info_list":[{"user_id":7,"still_id":3,"status":1}],)"
                                   R"("user_flag_info":{"user_id":7,"sflags":"5,6"}})"));
    play(2);
    ASSERT_TRUE(untilPlaying());
    const GlobalData& global = *GlobalData::getGlobalData();
    EXPECT_EQ(global.userInfo.nicknames.at(1), "ミオ");
    EXPECT_EQ(global.chapterInfoList[1].status, 201);
    // The size is asserted as fatal before the test goes on: the picture record was new to the
    // list.
    ASSERT_EQ(global.stillInfoList.size(), 1u);
    EXPECT_EQ(global.userFlagInfo.sflags[1], 6);
}

TEST_F(VelmontSceneTest, AMissingScriptIsDownloadedBeforeThePlayStarts) {
    // SetUp has put this script into the cache, so it is taken away and offered by the content
    // server instead.
    std::filesystem::remove(std::filesystem::path(PlatformUtil::getCachePath()) /
                            "c001/scripts/chapter_02_01.bin");
    server_.serve("c001/scripts/chapter_02_01.bin", kEndScript);
    play(2);
    // The download is already under way when play() returns, before the first frame.
    EXPECT_TRUE(layer_->downloadPending());
    ASSERT_TRUE(untilPlaying());
    EXPECT_TRUE(cached("c001/scripts/chapter_02_01.bin"));
    // The whole list is compared, so a request for a script that is in the cache would fail too.
    EXPECT_EQ(server_.contentRequests(), std::vector<std::string>{"/content/c001/scripts/chapter_02_01.bin"});
    frame(1);
    ASSERT_TRUE(untilPlaying()); // ticket 2 was in the cache
    EXPECT_EQ(server_.contentRequests().size(), 1u);
}

TEST_F(VelmontSceneTest, AFailedScriptDownloadEndsInTheDownloadErrorSequence) {
    // The script is removed but not served, so the server answers 404.
    std::filesystem::remove(std::filesystem::path(PlatformUtil::getCachePath()) /
                            "c001/scripts/chapter_02_01.bin");
    play(2);
    // Time enough for the reply to come and for the scene to start wrongly if it meant to.
    frame(120);
    EXPECT_EQ(layer_->state(), VelmontScene::STATE_PREPARING) << "no play without its script";
    // The download stays pending behind the error box, which is what keeps the scene in its
    // preparing state.
    EXPECT_TRUE(layer_->downloadPending());
    EXPECT_EQ(ServerConditionHandler::state(), ServerConditionHandler::State::Boxed);
    EXPECT_FALSE(cached("c001/scripts/chapter_02_01.bin"));
}

TEST_F(VelmontSceneTest, ARouteThatTheChapterDoesNotHaveGoesBackToTheStoryMap) {
    // Branch 3 is route 2, and the chapter has tickets on route 0 only.
    play(2, 3);
    // The decision falls before the first frame; the switch itself is seen after the frames that
    // follow.
    EXPECT_EQ(layer_->state(), VelmontScene::STATE_TO_STORY_MAP);
    frame(2);
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_STORY_MAP});
    // Nothing was played, so the server must not hear of it.
    EXPECT_TRUE(server_.progressReports().empty());
}

TEST_F(VelmontSceneTest, AChapterWithoutTicketsOrMasterDataGoesBackToTheStoryMap) {
    addChapter(chapter(6, {}));
    // Chapter 6 exists but has no tickets, chapter 9 has no master data at all. Both have to end
    // the same way.
    for (int chapterId : {6, 9}) {
        SCOPED_TRACE(chapterId);
        changes_.clear();
        if (layer_) layer_->removeFromParent();
        play(chapterId);
        EXPECT_EQ(layer_->state(), VelmontScene::STATE_TO_STORY_MAP);
        frame(2);
        EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_STORY_MAP});
    }
    EXPECT_TRUE(server_.progressReports().empty());
}

TEST_F(VelmontSceneTest, LeavingThroughTheStoryGoesThroughTheSceneSwitchOnce) {
    play(2);
    ASSERT_TRUE(untilPlaying());
    ASSERT_TRUE(static_cast<bool>(layer_->game()->sceneChanger));
    // Two requests in a row before a frame runs: the first one wins and the second is dropped, so
    // only the first phase is recorded.
    layer_->game()->sceneChanger(GlobalData::PHASE_MY_PAGE);
    layer_->game()->sceneChanger(GlobalData::PHASE_STORY_MAP);
    frame(5);
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_MY_PAGE});
    EXPECT_EQ(layer_->state(), VelmontScene::STATE_LEFT);
}

TEST_F(VelmontSceneTest, ThePhaseTableBuildsTheSceneByItsName) {
    // The chapter is set first because building the scene creates the layer, which reads it.
    GlobalData::getGlobalData()->setChapterId(2);
    auto scene = AppUtil::createScene(GlobalData::PHASE_STORY_PLAY);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getName(), "VelmontScene");
    // The layer is expected as the first child; at(0) throws on a scene without children and so
    // fails the test.
    EXPECT_NE(dynamic_cast<VelmontScene*>(scene->getChildren().at(0).get()), nullptr);
}

} // namespace
