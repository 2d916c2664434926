// The title scene's state machine with the replies handed in by the test
// (no server answers): the open-time rule on the server clock, the "taken
// over" reply after registration, the values written before a title's
// loading, and presses that come while the scene is not idle.
#include "TitleFixture.h"

#include "engine/core/KeyCode.h"
#include "engine/render/ColorLayer.h"
#include "engine/ui/ScrollView.h"
#include "src/net/ReceiveDataBodyAllData.h"
#include "src/net/ReceiveDataBodyGetTitleInfoList.h"
#include "src/net/ReceiveDataBodyRegister.h"
#include "src/ui/InputBlockLayer.h"

#include <rapidjson/document.h>

namespace titletest {
namespace {

constexpr const char* kTermsTitle = "利用規約";
// Stands for the server's clock in SetUp and in the open-time table. The titles in kOpenTitles lie
// around it: title 1 runs from 2001 to the end of 2099 and is open, title 2 starts in 2099 and is
// not.
constexpr const char* kServerNow = "2030-06-01 12:00:00";

// A parse error is reported with EXPECT because ASSERT needs a function that returns void; the
// test is marked failed and goes on with whatever parseJson makes of the broken document.
template <class Body> Body bodyFrom(const std::string& json) {
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    EXPECT_FALSE(doc.HasParseError()) << json;
    Body body;
    body.parseJson(doc);
    // The document ends with this function, so the body has to stand on its own once it is
    // returned.
    return body;
}

// A reply as NetAPI hands it to a callback: status 200, `errorCode`, `body`.
template <class Body> ReceiveData replyWith(Body& body, int errorCode = 0) {
    ReceiveData data;
    data.init(&body);
    data.statusCode = 200;
    data.errorCode = errorCode;
    return data;
}

// The two times are pasted in as they are, without escaping, which is enough for plain "YYYY-MM-DD
// hh:mm:ss" text.
std::string titleJson(int id, const char* start, const char* end) {
    return std::string("{\"title_id\":") + std::to_string(id) +
           ",\"name\":\"t\",\"type\":1,\"start_time\":\"" + start + "\",\"end_time\":\"" + end + "\"}";
}

const std::string kOpenTitles = "[" + titleJson(1, "2001-01-01 00:00:00", "2099-12-31 23:59:59") + "," +
                                titleJson(2, "2099-01-01 00:00:00", "2099-12-31 23:59:59") + "]";

// An empty session makes the reply of a user the server gives no session to. `extra` goes in right
// before the closing brace, so it has to be empty or begin with a comma, as in
// ,"last_chapter":{...}.
ReceiveDataBodyGetTitleInfoList titleList(const std::string& session, const std::string& titles = kOpenTitles,
                                          const std::string& extra = "") {
    return bodyFrom<ReceiveDataBodyGetTitleInfoList>(
        "{\"session_id\":\"" + session + "\",\"title_list\":" + titles +
        ",\"title_info_list\":[],\"help_list\":[{\"help_id\":1,\"title_id\":0}]" + extra + "}");
}

// Drives a scene by calling its reply callbacks directly, in the order a server's answers would
// come, and steps the host in between so that the scene can move from state to state.
class TitleState : public TitleFixture {
protected:
    // The clock is set before a test makes its scene. A test that needs another time sets it again
    // before runTitle.
    void SetUp() override {
        TitleFixture::SetUp();
        useNoServer();
        CommonUtil::setCurrentNetworkTime(kServerNow);
    }

    // A scene that got a title list with a session: idle.
    std::shared_ptr<TitleScene> idleScene(const std::string& extra = "") {
        // A uid and the current terms version make this a known user with nothing left to agree
        // to. Both are in place before the scene runs.
        GlobalData::getGlobalData()->setUid("device-uid-1");
        GlobalData::getGlobalData()->setAgreementVersion(kTermsVersion);
        auto scene = runTitle();
        auto body = titleList("session-1", kOpenTitles, extra);
        auto reply = replyWith(body);
        // The reply and its body end with this helper, so the scene has to take over what it needs
        // during the call. The session in the reply is what leads straight to idle; with an empty
        // one the terms come first.
        scene->onFirstTitleList(&reply);
        EXPECT_EQ(scene->getState(), TitleScene::STATE_IDLE);
        return scene;
    }

    // Steps until the scene waits for the title's data.
    void stepToAllData(TitleScene& scene) {
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // it still run and may report errors that follow from this one.
        ASSERT_TRUE(host_->runUntil([&] { return scene.getState() == TitleScene::STATE_WAIT_ALL_DATA; }, 10));
    }

    void answerAllData(TitleScene& scene) {
        // The numbers come back in the tests: user 7, one chapter and one chapter info are what
        // GlobalData must hold afterwards.
        auto body = bodyFrom<ReceiveDataBodyAllData>(
            R"({"chapter_list":[{"chapter_id":1,"title_id":1}],"character_list":[{"character_id":1}],)"
            R"("user_info":{"user_id":7},"chapter_info_list":[{"chapter_id":1,"route":0}]})");
        auto reply = replyWith(body);
        scene.onAllData(&reply);
    }
};

// A title's period and whether it counts as open at kServerNow.
struct OpenCase {
    const char* start;
    const char* end;
    bool open;
};

// The start belongs to the period and the end does not: start <= now < end. With now at 12:00:00,
// a start at 12:00:00 is open, while an end at 12:00:00 is already closed. An empty or reversed
// period can therefore never be open.
TEST(TitleOpenTime, FromTheStartTimeUpToTheEndTime) {
    // Zeroed first because strptime need not fill every field, tm_isdst for one.
    std::tm now{};
    ASSERT_TRUE(strptime(kServerNow, "%Y-%m-%d %H:%M:%S", &now));
    const OpenCase cases[] = {
        {"2030-06-01 12:00:00", "2030-06-02 00:00:00", true},  // starts now
        {"2030-06-01 12:00:01", "2030-06-02 00:00:00", false}, // a second ahead
        {"2030-01-01 00:00:00", "2030-06-01 12:00:00", false}, // ended now
        {"2030-01-01 00:00:00", "2030-06-01 12:00:01", true},  // ends in a second
        {"2001-01-01 00:00:00", "2001-01-01 00:00:00", false}, // record defaults
        {"2031-01-01 00:00:00", "2030-01-01 00:00:00", false}, // ends before it starts
    };
    for (const auto& c : cases) {
        auto body = titleList("", "[" + titleJson(1, c.start, c.end) + "]");
        // The list's only title has id 1 but is looked up under 0: titleMap goes by the place in
        // the list, not by the title's id. The count is checked first because at() throws on a
        // missing key.
        ASSERT_EQ(body.titleMap.count(0), 1u);
        EXPECT_EQ(TitleScene::isTitleOpen(body.titleMap.at(0), now), c.open) << c.start << " .. " << c.end;
    }
}

TEST_F(TitleState, TitleButtonsFollowTheServerClockNotTheLocalOne) {
    // The server says 2050: title 2 has opened, title 1 has closed, whatever
    // this machine's clock says.
    CommonUtil::setCurrentNetworkTime("2050-01-01 00:00:00");
    auto scene = runTitle();
    // The periods are chosen so that SetUp's 2030 would give the opposite answer: title 1 (2001 to
    // 2045) open and title 2 (from 2040) closed. A scene that missed the new time fails on both
    // buttons.
    auto body =
        titleList("session-1", "[" + titleJson(1, "2001-01-01 00:00:00", "2045-01-01 00:00:00") + "," +
                                   titleJson(2, "2040-01-01 00:00:00", "2099-01-01 00:00:00") + "]");
    auto reply = replyWith(body);
    scene->onFirstTitleList(&reply);
    ASSERT_EQ(scene->titleButtons().size(), 2u);
    // These keys are the title ids, unlike those of the reply's titleMap.
    const auto& first = *scene->titleButtons().at(1);
    const auto& second = *scene->titleButtons().at(2);
    EXPECT_FALSE(first.isEnabled());
    EXPECT_FALSE(first.isBright());
    EXPECT_TRUE(second.isEnabled());
    EXPECT_TRUE(second.isBright());
    EXPECT_FALSE(second.isSwallowTouches()) << "the page still scrolls under a title";
}

TEST_F(TitleState, ADimmedTitleCannotBePressed) {
    auto scene = idleScene();
    tap(*scene->titleButtons().at(2)); // starts in 2099
    // A few steps give a wrongly accepted press time to show itself before the state is checked.
    host_->step(3);
    EXPECT_EQ(scene->getState(), TitleScene::STATE_IDLE);
    // An accepted title press plays one effect, so zero shows that the press was not taken at all.
    EXPECT_EQ(effectsPlayed(), 0);
}

TEST_F(TitleState, APageButtonUnderTheHeaderCannotBePressed) {
    auto scene = idleScene();
    // The page's bottom in view: title 1 runs on under the header.
    scene->scrollView()->setContentOffset({0, 0});
    const auto& button = *scene->titleButtons().at(1);
    // A position is given in the parent's space, so it is the parent that converts it to the
    // world, not the button itself.
    const engine::Vec2 centre = button.getParent()->convertToWorldSpace(button.getPosition());
    // The header's lower edge, as the height of the screen less that of the header. The two touch
    // points lie 20 above and 20 below it.
    const float header = engine::Director::instance().getVisibleSize().height -
                         scene->rootLayout()->findChildByNameRecursive("header")->getContentSize().height;
    const engine::Vec2 underHeader{200, header + 20};
    const engine::Vec2 inView{200, header - 20};
    // The button must reach over both points. Otherwise a press that does nothing could simply
    // have missed it, and the test would prove nothing about the header.
    ASSERT_LT(centre.y - button.getContentSize().height / 2, inView.y);
    ASSERT_GT(centre.y + button.getContentSize().height / 2, underHeader.y);

    // The covered point goes first: the press in view takes the scene out of idle, after which no
    // press would count.
    host_->touchBegan(underHeader);
    host_->touchEnded(underHeader);
    EXPECT_EQ(scene->getState(), TitleScene::STATE_IDLE) << "the header hides it";
    host_->touchBegan(inView);
    host_->touchEnded(inView);
    EXPECT_EQ(scene->getState(), TitleScene::STATE_TITLE_CHOSEN);
}

TEST_F(TitleState, TitleListWithoutSessionSendsAKnownUserThroughTheTerms) {
    GlobalData::getGlobalData()->setUid("device-uid-1");
    GlobalData::getGlobalData()->setAgreementVersion(kTermsVersion);
    auto scene = runTitle();
    auto body = titleList("");
    // The error code with an empty session does not end the flow. The state changes inside the
    // callback, and the terms box is looked for one step later.
    auto reply = replyWith(body, 3);
    scene->onFirstTitleList(&reply);
    EXPECT_EQ(scene->getState(), TitleScene::STATE_AGREEMENT);
    host_->step(1);
    EXPECT_TRUE(scene->isAgreementShown());
    EXPECT_EQ(boxesTitled(kTermsTitle), 1);
    // Agreed with the terms unchanged: a registration, not an agreement update.
    services().answerDialog(0);
    // The answer is acted on while the scene steps, so the state is read after that and not right
    // after answerDialog.
    host_->step(2);
    EXPECT_EQ(scene->getState(), TitleScene::STATE_REGISTER);
    EXPECT_FALSE(scene->isAgreementShown());
}

TEST_F(TitleState, TakenOverAfterRegistrationStartsAgainFromTheTerms) {
    // No uid is set here, unlike in idleScene, so the scene has to register before it can get a
    // session.
    auto scene = runTitle();
    auto first = titleList("");
    auto firstReply = replyWith(first, 3); // an unknown device
    scene->onFirstTitleList(&firstReply);
    services().answerDialog(0);
    // Sub step 1 is the point where the scene is ready for the reply. Entering a state is not
    // enough; the title list below also needs one more step after its state is set.
    ASSERT_TRUE(host_->runUntil(
        [&] { return scene->getState() == TitleScene::STATE_REGISTER && scene->getSubStep() == 1; }, 10))
        << "state " << scene->getState();
    EXPECT_TRUE(scene->inputBlock()->isBlocking());

    auto registered =
        bodyFrom<ReceiveDataBodyRegister>(R"({"user_id":4,"uid":"device-uid-9","agreement_version":1})");
    auto registeredReply = replyWith(registered);
    // A registration brings a uid but no titles, so the scene goes on to ask for the list a second
    // time, and that answer comes in through onTitleList instead of onFirstTitleList.
    scene->onRegist(&registeredReply);
    // Each check makes its own LocalSettings, so it reads what was stored and not an object the
    // scene may hold.
    EXPECT_EQ(LocalSettings().uid(), "device-uid-9");
    EXPECT_EQ(LocalSettings().agreementVersion(), 1);
    ASSERT_EQ(scene->getState(), TitleScene::STATE_TITLE_LIST);
    host_->step(1);
    ASSERT_EQ(scene->getSubStep(), 1);

    auto takenOver = titleList("");
    auto takenOverReply = replyWith(takenOver, TitleScene::kErrorTakenOver);
    scene->onTitleList(&takenOverReply);
    EXPECT_FALSE(scene->inputBlock()->isBlocking());
    ASSERT_EQ(boxesTitled(TitleScene::kTakenOverTitle), 1);
    EXPECT_EQ(services().dialogs().back().message, TitleScene::kTakenOverRestart);
    // The scene stays here until the box is answered; the restart and the emptied uid are checked
    // after that.
    EXPECT_EQ(scene->getState(), TitleScene::STATE_WAITING);

    services().answerDialog(0);
    host_->step(2);
    // The uid must go from the stored settings and from memory alike, since the scene starts over
    // as a device that has none.
    EXPECT_TRUE(LocalSettings().uid().empty());
    EXPECT_TRUE(GlobalData::getGlobalData()->uid.empty());
    EXPECT_EQ(scene->getState(), TitleScene::STATE_AGREEMENT);
    // Answered boxes stay in the count: one from the first round of the terms and one from the
    // restart.
    EXPECT_EQ(boxesTitled(kTermsTitle), 2);
}

TEST_F(TitleState, ATitleButtonWritesAFreshStartBeforeTheTitlesLoading) {
    GlobalData& global = *GlobalData::getGlobalData();
    auto scene = idleScene();
    // Left over from an earlier visit to another title.
    global.setChapterId(9);
    // Each leftover differs from the value expected below (chapter 9 to 1, branch 2 to 1,
    // character 3 to 0, tabs 1 to 0 and 3 to 1, event 4 to 0), so a field the scene forgets to
    // write is noticed.
    global.setBranchNo(2);
    global.setCharacterId(3);
    global.setMyPageTabNo(1);
    global.setStoryMapTabNo(3);
    global.setEventId(4);

    tap(*scene->titleButtons().at(1));
    EXPECT_EQ(scene->getState(), TitleScene::STATE_TITLE_CHOSEN);
    EXPECT_TRUE(scene->titleButtons().at(1)->isHighlighted());
    EXPECT_EQ(effectsPlayed(), 1);
    stepToAllData(*scene);
    // Read before answerAllData, so these values come from the press and not from the reply.
    EXPECT_EQ(global.titleId, 1);
    EXPECT_EQ(global.chapterId, 1);
    EXPECT_EQ(global.branchNo, 1);
    EXPECT_EQ(global.characterId, 0);
    EXPECT_EQ(global.myPageTabNo, 0);
    EXPECT_EQ(global.storyMapTabNo, 1);
    EXPECT_EQ(global.eventId, 0);
    EXPECT_FALSE(scene->isContinue());
    EXPECT_TRUE(scene->whiteLayer()->isVisible());

    answerAllData(*scene);
    EXPECT_EQ(global.userInfo.user_id, 7);
    EXPECT_EQ(global.chapterMap.size(), 1u);
    EXPECT_EQ(global.chapterInfoList.size(), 1u);
    host_->step(3);
    // A single change, to the sub loading. The my page comes after it and is only noted in
    // afterSubLoadingPhase.
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_EQ(changes_[0].phase, GlobalData::PHASE_SUB_LOADING);
    EXPECT_EQ(changes_[0].type, AppUtil::SCENE_CHANGE_FADE_BLACK);
    EXPECT_EQ(scene->getState(), TitleScene::STATE_LEFT);
    const std::string root = PlatformUtil::getCachePath();
    // The three paths start at the cache path and carry the number 1 padded to three digits, as
    // 001.
    EXPECT_EQ(global.subLoadingSceneName, root + "images/sub_loading/SubLoadingScene001.csb");
    EXPECT_EQ(global.subLoadingManifest, root + "manifest/manifest_a_001.json");
    EXPECT_EQ(global.subLoadingAssets, root + "c001/");
    EXPECT_EQ(global.afterSubLoadingPhase, GlobalData::PHASE_MY_PAGE);
}

// characterId and route go into the reply; the other three are the values expected from them.
struct LastCase {
    int characterId;
    int route;
    int branchNo;
    int myPageTab;
    int storyMapTab;
};

TEST_F(TitleState, TheLastChapterButtonContinuesThatChapter) {
    // The branch is the route plus one, so 7 gives 8. The story map tab is the reply's tab_no of
    // that route: 2 for route 0 and 3 for route 1. There is no tab_no7, so route 7 falls back to
    // 1. The my page tab is 1 for character 0 and otherwise 0.
    const LastCase cases[] = {
        {1, 0, 1, 0, 2},
        {1, 1, 2, 0, 3},
        {0, 1, 2, 1, 3}, // a chapter of no character opens the my page on its second tab
        {1, 7, 8, 0, 1}, // a route the chapter lacks: the first tab
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("route " + std::to_string(c.route));
        // The list of changes outlives a pass, and each pass expects exactly one.
        changes_.clear();
        const std::string extra =
            R"(,"last_chapter":{"chapter_id":3,"title_id":1,"character_id":)" +
            std::to_string(c.characterId) +
            R"(,"event_id":2,"tab_no0":2,"tab_no1":3},"last_chapter_info":{"chapter_id":3,"route":)" +
            std::to_string(c.route) + "}";
        auto scene = idleScene(extra);
        auto last = scene->rootLayout()->findChildByNameRecursive<engine::ui::Widget>("bt_last");
        ASSERT_TRUE(last);
        ASSERT_TRUE(last->isEnabled());
        tap(*last);
        // This button goes straight to the loading state, without the TITLE_CHOSEN that a title
        // button passes through.
        EXPECT_EQ(scene->getState(), TitleScene::STATE_LOAD);
        EXPECT_TRUE(scene->isContinue());
        stepToAllData(*scene);
        // A reference to the one shared object, so afterSubLoadingPhase below shows what the later
        // steps wrote.
        const GlobalData& global = *GlobalData::getGlobalData();
        EXPECT_EQ(global.titleId, 1);
        EXPECT_EQ(global.chapterId, 3);
        EXPECT_EQ(global.branchNo, c.branchNo);
        EXPECT_EQ(global.characterId, c.characterId);
        EXPECT_EQ(global.myPageTabNo, c.myPageTab);
        EXPECT_EQ(global.storyMapTabNo, c.storyMapTab);
        EXPECT_EQ(global.eventId, 2);
        answerAllData(*scene);
        host_->step(3);
        ASSERT_EQ(changes_.size(), 1u);
        EXPECT_EQ(changes_[0].phase, GlobalData::PHASE_SUB_LOADING);
        // Continuing leads into the story after the sub loading, where a freshly chosen title
        // leads to the my page.
        EXPECT_EQ(global.afterSubLoadingPhase, GlobalData::PHASE_STORY_PLAY);
        // Clears away this pass's scene before the next idleScene runs another.
        host_->director().reset();
    }
}

TEST_F(TitleState, PressingATitleTwiceStartsOneFlow) {
    auto scene = idleScene();
    // The first two presses come with no step between them and the third after one, so the guard
    // has to hold both inside a frame and across frames.
    tap(*scene->titleButtons().at(1));
    tap(*scene->titleButtons().at(1));
    host_->step(1);
    tap(*scene->titleButtons().at(1));
    stepToAllData(*scene);
    answerAllData(*scene);
    // Steps beyond what one change needs, so that a second one would be counted too.
    host_->step(5);
    EXPECT_EQ(effectsPlayed(), 1);
    EXPECT_EQ(changes_.size(), 1u);
}

TEST_F(TitleState, AllDataRefusedForAnotherReasonKeepsTheTitleScreen) {
    auto scene = idleScene();
    tap(*scene->titleButtons().at(1));
    stepToAllData(*scene);
    ReceiveDataBodyAllData body;
    // A code other than kErrorTakenOver: no restart, no taken-over box, just back to idle.
    auto reply = replyWith(body, 8);
    scene->onAllData(&reply);
    // The layer shown while loading has to be hidden again, or the titles would stay behind it.
    EXPECT_FALSE(scene->whiteLayer()->isVisible());
    EXPECT_EQ(scene->getState(), TitleScene::STATE_IDLE);
    host_->step(3);
    EXPECT_TRUE(changes_.empty());
    EXPECT_EQ(boxesTitled(TitleScene::kTakenOverTitle), 0);
    // The titles answer again.
    tap(*scene->titleButtons().at(1));
    EXPECT_EQ(scene->getState(), TitleScene::STATE_TITLE_CHOSEN);
}

TEST_F(TitleState, BackKeyAsksOnceAndOkEndsTheApp) {
    auto scene = idleScene();
    // Both key presses arrive before the scene steps, so the second must be refused without
    // waiting for a frame.
    host_->pressKey(engine::KeyCode::Back);
    host_->pressKey(engine::KeyCode::Back);
    host_->step(1);
    ASSERT_EQ(boxesTitled(TitleScene::kExitTitle), 1) << "one exit box at a time";
    EXPECT_EQ(services().dialogs().back().message, TitleScene::kExitMessage);
    // The order matters to answerDialog, which picks a button by its place: 0 is OK and 1 is
    // cancel.
    EXPECT_EQ(services().dialogs().back().buttons, (std::vector<std::string>{"OK", "キャンセル"}));
    // A title pressed under the box does nothing.
    tap(*scene->titleButtons().at(1));
    host_->step(3);
    EXPECT_EQ(scene->getState(), TitleScene::STATE_WAITING);

    services().answerDialog(1); // キャンセル
    host_->step(1);
    EXPECT_EQ(scene->getState(), TitleScene::STATE_IDLE);
    EXPECT_FALSE(host_->director().isEndRequested());

    host_->pressKey(engine::KeyCode::Back);
    // Answered without a step in between: the box is already up when the key press returns.
    services().answerDialog(0);
    host_->step(1);
    // The cancelled box still counts, so two means one new box.
    EXPECT_EQ(boxesTitled(TitleScene::kExitTitle), 2);
    EXPECT_TRUE(host_->director().isEndRequested());
}

// inPage tells whether the button scrolls with the page or is looked up in the fixed layout.
struct LeaveCase {
    const char* button;
    bool inPage;
    int phase;
};

TEST_F(TitleState, MenuAndTutorialSlideInFromTheRight) {
    const LeaveCase cases[] = {{"bt_menu", false, GlobalData::PHASE_MENU},
                               {"bt_tutorial", true, GlobalData::PHASE_TUTORIAL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        changes_.clear();
        auto scene = idleScene();
        engine::Node* holder = c.inPage ? scene->scrollView()->getContainer() : scene->rootLayout();
        auto button = holder->findChildByNameRecursive<engine::ui::Widget>(c.button);
        ASSERT_TRUE(button);
        tap(*button);
        // The first press already leaves the state in which buttons answer, so the second must add
        // no change. The change is there without a step, since nothing has to be loaded for it.
        tap(*button);
        ASSERT_EQ(changes_.size(), 1u);
        EXPECT_EQ(changes_[0].phase, c.phase);
        EXPECT_EQ(changes_[0].type, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT);
        EXPECT_EQ(scene->getState(), TitleScene::STATE_LEFT);
        host_->director().reset();
    }
}

TEST_F(TitleState, ButtonsWaitForTheFirstTitleList) {
    auto scene = runTitle();
    EXPECT_TRUE(scene->inputBlock()->isBlocking());
    EXPECT_TRUE(scene->titleButtons().empty());
    // The back key is no touch, so a layer that blocks touches is not enough; the scene itself has
    // to ignore the key until the first list has come.
    host_->pressKey(engine::KeyCode::Back);
    host_->step(2);
    EXPECT_EQ(boxesTitled(TitleScene::kExitTitle), 0);
}

// Replies to one API share the data that receiveDataOf returns, so whatever a later reply leaves
// out must be reset and not kept.
TEST(TitleListReply, AReplyWithoutAPlayedChapterShowsNoneFromAnEarlierReply) {
    NetAPI::DecodedReply first;
    ASSERT_TRUE(NetAPI::decodeReply(
        "getTitleInfoList", true,
        R"({"service_status_code":200,"error_code":0,"body":{"session_id":"a","title_list":[{"title_id":1}],)"
        R"("help_list":[{"help_id":1}],"last_chapter":{"chapter_id":3},"last_chapter_info":{"chapter_id":3}}})",
        first));
    // Leaves out help_list and both last-chapter objects. Its error code does not keep the body
    // from being decoded.
    NetAPI::DecodedReply second;
    ASSERT_TRUE(NetAPI::decodeReply(
        "getTitleInfoList", true,
        R"({"service_status_code":200,"error_code":5,"body":{"session_id":"","title_list":[{"title_id":2}]}})",
        second));
    const auto* body = NetAPI::receiveDataOf("getTitleInfoList")->getBody<ReceiveDataBodyGetTitleInfoList>();
    ASSERT_TRUE(body);
    // Zero is the value for no chapter; a 3 here would be the first reply's.
    EXPECT_EQ(body->lastChapterInfo.chapter_id, 0);
    EXPECT_EQ(body->lastChapter.chapter_id, 0);
    EXPECT_EQ(body->titleMap.size(), 1u);
    EXPECT_TRUE(body->helpMap.empty());
}

} // namespace
} // namespace titletest
