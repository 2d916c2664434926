/*
 * Runs a WebViewScene under the headless host and checks the address it opens, the addresses it
 * lets the browser load, and what the "flwk:" commands and the Back key lead to. openNews() fills
 * GlobalData, builds the scene and runs its first frame, which takes it from CHANGE_NEW to
 * CHANGE_READY. The tests then pass strings to onShouldStartLoading() and step the host, because a
 * requested scene change is carried out in a later frame. What came of it is read from the
 * fixture's changes_, conditions_ and audio call lists.
 */
#include "tests/unit/menu/MenuFixture.h"

#include "src/scenes/WebViewScene.h"
#include "src/ui/InputBlockLayer.h"

#include <string>
#include <vector>

namespace {

using menutest::Change;

class WebViewSceneTest : public menutest::MenuFixture {
protected:
    // A news page (phase 15) opened from `returnPhase`, after its first frame.
    std::shared_ptr<WebViewScene> openNews(int newsId, int returnPhase, bool firstFrame = true) {
        GlobalData& global = *GlobalData::getGlobalData();
        global.setNewsId(newsId);
        global.setNewsDetailReturnPhase(returnPhase);
        // The space here and the ampersand in the session id are reserved in a query, so they must
        // come out as %20 and %26 in the page address.
        global.setUid("user 1");
        global.setSessionId("sess&1");
        global.setDataVersion(12);
        // As the scene switch does it: the scene is built before the phase is written.
        global.setPhase(GlobalData::PHASE_NEWS_TOP);
        // While create() runs the phase is still PHASE_NEWS_TOP, so a scene that picked its page
        // in there from the phase would end up on the maintenance page.
        auto scene = WebViewScene::create();
        global.setPhase(GlobalData::PHASE_WEB_VIEW);
        host_->director().runWithScene(scene);
        if (firstFrame) {
            host_->step(1);
        }
        return scene;
    }
};

TEST_F(WebViewSceneTest, NewsPageAddressCarriesTheNewsAndTheIds) {
    auto scene = openNews(7, GlobalData::PHASE_NEWS_TOP);
    const std::string& url = scene->getLastURL();
    // rfind() with start position 0 can match only at index 0, which makes this a "starts with"
    // check. The value after "device=" is left open and the end of the address is checked
    // separately.
    EXPECT_EQ(url.rfind("http://127.0.0.1:9/application/news/detail?app_version=1020&data_version=12"
                        "&uid=user%201&session_id=sess%261&x=0&y=0&w=750&h=1334&dw=750&device=",
                        0),
              0u)
        << url;
    // The expected tail has 19 characters: 9 for "&screen=0" and 10 for "&news_id=7". A news id of
    // two digits would need 20 here.
    EXPECT_EQ(url.substr(url.size() - 19), "&screen=0&news_id=7");
    EXPECT_TRUE(scene->isLastURL("news", "detail", "&screen=0&news_id=7"));
    EXPECT_FALSE(scene->isLastURL("news", "detail", "&screen=0&news_id=8"));
}

TEST_F(WebViewSceneTest, OutsideThePagePhaseItIsTheMaintenancePage) {
    // With a phase other than PHASE_WEB_VIEW the scene falls back to the maintenance page, and no
    // news id is added.
    GlobalData::getGlobalData()->setPhase(GlobalData::PHASE_MENU);
    auto scene = WebViewScene::create();
    host_->director().runWithScene(scene);
    host_->step(1);
    EXPECT_EQ(
        scene->getLastURL().rfind("http://127.0.0.1:9/application/index/maintenance?app_version=1020&", 0),
        0u)
        << scene->getLastURL();
    EXPECT_EQ(scene->getLastURL().find("news_id"), std::string::npos);
}

TEST_F(WebViewSceneTest, OnlyItsOwnPageLoads) {
    auto scene = openNews(3, GlobalData::PHASE_NEWS_TOP);
    const std::string own = scene->getLastURL();
    EXPECT_TRUE(scene->onShouldStartLoading(own));
    // The browser spells the host in lower case and may write escapes in either case.
    std::string respelled = own;
    // Swaps the four letters of the scheme and leaves the rest, so this covers a scheme in another
    // case.
    respelled.replace(0, 4, "HTTP");
    EXPECT_TRUE(scene->onShouldStartLoading(respelled));
    // Same host and path as the scene's own page but another query, so comparing the path alone
    // would wrongly let it through.
    EXPECT_FALSE(scene->onShouldStartLoading("http://127.0.0.1:9/application/news/detail?news_id=4"));
    EXPECT_FALSE(scene->onShouldStartLoading("http://127.0.0.1:9/application/index/maintenance"));
    EXPECT_FALSE(scene->onShouldStartLoading("https://example.com/"));
    // A change started by a refused address would show up only after a frame, so the lists are
    // checked after stepping.
    host_->step(2);
    EXPECT_TRUE(changes_.empty());
    EXPECT_TRUE(conditions_.empty());
    EXPECT_EQ(scene->getChangeState(), WebViewScene::CHANGE_READY);
}

TEST_F(WebViewSceneTest, SoundCommands) {
    // One command with the helper calls it must cause and the music number the helper holds
    // afterwards, where -1 means unchanged from the reset in the loop.
    struct Case {
        const char* command;
        std::vector<std::string> calls;
        int currentBgm;
    };
    // The number is what follows the last underscore. Nothing there counts as 0 and still reaches
    // the helper, while 12345678901 does not fit a 32-bit int and causes no call at all.
    const Case cases[] = {
        {"flwk:play_bgm_512", {"playBGM 512"}, 512},
        // Music numbers are above 500: the helper is asked and ignores it.
        {"flwk:play_bgm_12", {"playBGM 12"}, -1},
        {"flwk:play_bgm_", {"playBGM 0"}, -1},
        {"flwk:play_bgm_12345678901", {}, -1},
        {"flwk:play_se_3", {"playSE 3"}, -1},
        {"flwk:play_se_", {"playSE 0"}, -1},
        {"flwk:stop_bgm", {"stopBGM"}, -1},
        {"flwk:pause_bgm", {"pauseBGM"}, -1},
        {"flwk:resume_bgm", {"resumeBGM"}, -1},
    };
    auto scene = openNews(1, GlobalData::PHASE_MENU);
    for (const Case& c : cases) {
        audio_calls_.clear();
        // Without this reset the 512 of the first row would still be there for the rows that
        // expect -1.
        AudioHelper::getInstance()->currentBGM = -1;
        // A command is answered with false even when it is carried out, since the browser must not
        // try to open it as a page.
        EXPECT_FALSE(scene->onShouldStartLoading(c.command)) << c.command;
        EXPECT_EQ(audioCalls(), c.calls) << c.command;
        EXPECT_EQ(AudioHelper::getInstance()->currentBGM, c.currentBgm) << c.command;
    }
    EXPECT_EQ(scene->getChangeState(), WebViewScene::CHANGE_READY);
}

TEST_F(WebViewSceneTest, ServerConditionCommandsGoToTheGlobalHandler) {
    auto scene = openNews(1, GlobalData::PHASE_MENU);
    for (const char* command : {"flwk:error", "flwk:maintenance", "flwk:version", "flwk:data_version"}) {
        EXPECT_FALSE(scene->onShouldStartLoading(command));
    }
    // In the order sent: error gives 4, maintenance 3, version 1 and data_version 2.
    EXPECT_EQ(conditions_, (std::vector<int>{4, 3, 1, 2}));
    EXPECT_TRUE(changes_.empty());
}

TEST_F(WebViewSceneTest, UnknownCommandsAndExitCommand) {
    auto scene = openNews(1, GlobalData::PHASE_MENU);
    // "flwk:returns" begins with a known command, so matching by prefix would wrongly start a
    // return here.
    EXPECT_FALSE(scene->onShouldStartLoading("flwk:returns"));
    EXPECT_FALSE(scene->onShouldStartLoading("flwk:"));
    host_->step(1);
    EXPECT_TRUE(changes_.empty());
    EXPECT_FALSE(host_->director().isEndRequested());
    EXPECT_FALSE(scene->onShouldStartLoading("flwk:exit"));
    // Exit takes effect inside the call; no frame is stepped in between.
    EXPECT_TRUE(host_->director().isEndRequested());
}

TEST_F(WebViewSceneTest, ReturnGoesToTheReturnPhaseOnce) {
    auto scene = openNews(1, GlobalData::PHASE_NEWS_TOP);
    EXPECT_FALSE(scene->onShouldStartLoading("flwk:return"));
    EXPECT_EQ(scene->getChangeState(), WebViewScene::CHANGE_REQUESTED);
    // A second way out before the change is made starts nothing.
    EXPECT_FALSE(scene->onShouldStartLoading("flwk:return"));
    // The change is already requested, so neither Back nor the loading command may replace its
    // target or add a second one.
    scene->onKeyReleased(engine::KeyCode::Back);
    EXPECT_FALSE(scene->onShouldStartLoading("flwk:loading"));
    // One frame is enough to make the change; the others would reveal a repeat.
    host_->step(3);
    EXPECT_EQ(changes_,
              (std::vector<Change>{{GlobalData::PHASE_NEWS_TOP, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT}}));
    EXPECT_EQ(scene->getChangeState(), WebViewScene::CHANGE_CHANGING);
}

TEST_F(WebViewSceneTest, ReturnWithoutAReturnPhaseGoesToTheMenu) {
    // PHASE_NONE stands for "no return phase stored", for which the scene uses PHASE_MENU.
    auto scene = openNews(1, GlobalData::PHASE_NONE);
    scene->onShouldStartLoading("flwk:return");
    host_->step(1);
    EXPECT_EQ(changes_, (std::vector<Change>{{GlobalData::PHASE_MENU, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT}}));
}

TEST_F(WebViewSceneTest, ReturnOutsideThePagePhaseDoesNothing) {
    auto scene = openNews(1, GlobalData::PHASE_NEWS_TOP);
    // The scene is already CHANGE_READY, so it is the phase alone that makes it ignore both ways
    // out.
    GlobalData::getGlobalData()->setPhase(GlobalData::PHASE_MENU);
    scene->onShouldStartLoading("flwk:return");
    scene->onKeyReleased(engine::KeyCode::Back);
    host_->step(2);
    EXPECT_EQ(scene->getChangeState(), WebViewScene::CHANGE_READY);
    EXPECT_TRUE(changes_.empty());
    // Back is turned down before its button sound, not just before the change.
    EXPECT_TRUE(audioCalls().empty());
}

TEST_F(WebViewSceneTest, ReturnBeforeTheFirstFrameDoesNothing) {
    auto scene = openNews(1, GlobalData::PHASE_NEWS_TOP, false);
    // Confirms that the page phase is set but the first frame has not run, so the state is what
    // refuses the return.
    ASSERT_EQ(scene->getChangeState(), WebViewScene::CHANGE_NEW);
    scene->onShouldStartLoading("flwk:return");
    EXPECT_EQ(scene->getChangeState(), WebViewScene::CHANGE_NEW);
}

TEST_F(WebViewSceneTest, BackKeyPlaysTheButtonSoundAndReturns) {
    auto scene = openNews(1, GlobalData::PHASE_MENU);
    // Goes through the host's key handling, unlike the tests that call onKeyReleased() directly.
    host_->pressKey(engine::KeyCode::Back);
    host_->step(1);
    EXPECT_EQ(audioCalls(), (std::vector<std::string>{"playSE 1"}));
    EXPECT_EQ(changes_, (std::vector<Change>{{GlobalData::PHASE_MENU, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT}}));
    host_->pressKey(engine::KeyCode::Back);
    host_->step(1);
    EXPECT_EQ(changes_.size(), 1u);
}

TEST_F(WebViewSceneTest, LoadingIsTakenOnlyBeforeAChangeHasStarted) {
    struct Case {
        const char* name;
        int stateBefore;
        bool taken;
    };
    const Case cases[] = {
        {"new", WebViewScene::CHANGE_NEW, true},
        {"ready", WebViewScene::CHANGE_READY, true},
        {"requested", WebViewScene::CHANGE_REQUESTED, false},
        {"changing", WebViewScene::CHANGE_CHANGING, false},
    };
    for (const Case& c : cases) {
        changes_.clear();
        auto scene = openNews(1, GlobalData::PHASE_NEWS_TOP, false);
        // Walks the scene forward to the wanted state. This relies on the states being numbered in
        // the order NEW, READY, REQUESTED, CHANGING; the "changing" row, for example, passes
        // through all three steps.
        if (c.stateBefore >= WebViewScene::CHANGE_READY) host_->step(1);
        if (c.stateBefore >= WebViewScene::CHANGE_REQUESTED) scene->onShouldStartLoading("flwk:return");
        if (c.stateBefore >= WebViewScene::CHANGE_CHANGING) host_->step(1);
        ASSERT_EQ(scene->getChangeState(), c.stateBefore) << c.name;
        scene->onShouldStartLoading("flwk:loading");
        if (c.taken) {
            EXPECT_EQ(scene->getTargetPhase(), GlobalData::PHASE_LOADING) << c.name;
            EXPECT_EQ(scene->getTargetTransition(), AppUtil::SCENE_CHANGE_FADE_BLACK) << c.name;
        } else {
            // The earlier return keeps its target, so the loading command is dropped and not
            // queued.
            EXPECT_EQ(scene->getTargetPhase(), GlobalData::PHASE_NEWS_TOP) << c.name;
        }
        host_->step(2);
        const Change expected = c.taken
                                    ? Change{GlobalData::PHASE_LOADING, AppUtil::SCENE_CHANGE_FADE_BLACK}
                                    : Change{GlobalData::PHASE_NEWS_TOP, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT};
        EXPECT_EQ(changes_, (std::vector<Change>{expected})) << c.name;
    }
}

TEST_F(WebViewSceneTest, LoadingResetsTheSessionAndStopsTheMusic) {
    auto scene = openNews(1, GlobalData::PHASE_NEWS_TOP);
    // Gives the command some music to stop; the list is then cleared so that this playBGM call is
    // not counted.
    AudioHelper::getInstance()->playBGM(501, 1);
    audio_calls_.clear();
    scene->onShouldStartLoading("flwk:loading");
    // The command only requests the change. The session is dropped in the frame that makes it, and
    // the uid outlives it.
    EXPECT_EQ(GlobalData::getGlobalData()->sessionId, "sess&1");
    host_->step(1);
    EXPECT_EQ(GlobalData::getGlobalData()->sessionId, "");
    EXPECT_EQ(GlobalData::getGlobalData()->uid, "user 1");
    EXPECT_EQ(audioCalls(), (std::vector<std::string>{"stopBGM"}));
    EXPECT_EQ(changes_, (std::vector<Change>{{GlobalData::PHASE_LOADING, AppUtil::SCENE_CHANGE_FADE_BLACK}}));
}

TEST_F(WebViewSceneTest, WithoutABrowserTheSceneStillLeaves) {
    auto scene = openNews(1, GlobalData::PHASE_NEWS_TOP);
    // There is no browser under this host, so the calls below must cope with a null web view.
    EXPECT_EQ(scene->webView(), nullptr);
    scene->webViewMove(0.5f, {1, 2}, {3, 4});
    scene->setWebViewVisible(true);
    scene->onKeyReleased(engine::KeyCode::Back);
    host_->step(1);
    EXPECT_EQ(changes_.size(), 1u);
    ASSERT_NE(scene->inputBlock(), nullptr);
    // The input block must be released even though there was no browser to close.
    EXPECT_FALSE(scene->inputBlock()->isBlocking());
}

} // namespace
