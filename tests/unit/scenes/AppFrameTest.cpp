// The app frame: how the design fits a screen, the search paths, background
// and foreground, the global server conditions and where each one takes the
// app, the return sequence, the scene switch and its transitions.
#include "SceneFixture.h"

#include "app/AppDelegate.h"
#include "engine/core/Trace.h"
#include "engine/core/TransitionFade.h"
#include "engine/core/TransitionSlideIn.h"
#include "engine/render/ColorLayer.h"
#include "engine/ui/WebView.h"
#include "src/data/LocalSettings.h"
#include "src/net/Config.h"
#include "src/platform/PlatformUtil.h"
#include "src/platform/ServiceSettings.h"
#include "src/platform/desktop/DesktopInstallAttribution.h"
#include "src/story/VibrateManager.h"

#include <algorithm>
#include <vector>

namespace {

using scenetest::SceneFixture;
using Call = engine::RecordingAudioEngine::Call;

// The limit is a height of 1.6 times the width. Above it the screen is filled and the device width
// stays at the design's 750. At 1.6 or below, the whole design is shown and the device width is
// 1334 * width / height, for example 1334 * 1536 / 2048 = 1000.5.
TEST(AppDelegateFit, TallScreensFillAndWiderOnesShowAll) {
    struct Case {
        float width, height;
        engine::ResolutionPolicy policy;
        float deviceWidth;
    };
    const Case cases[] = {
        {1080, 1920, engine::ResolutionPolicy::NoBorder, 750},    // 1.78
        {1536, 2048, engine::ResolutionPolicy::ShowAll, 1000.5f}, // 1.33
        {1000, 1600, engine::ResolutionPolicy::ShowAll, 833.75f}, // exactly 1.6
        {750, 1334, engine::ResolutionPolicy::NoBorder, 750},     // the design itself, 1.7787
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto fit = AppDelegate::fitScreen(c.width, c.height);
        EXPECT_EQ(fit.policy, c.policy);
        EXPECT_FLOAT_EQ(fit.deviceWidth, c.deviceWidth);
    }
}

TEST(AppDelegateSearchPaths, PackagedFoldersThenDownloadedOnes) {
    auto paths = AppDelegate::searchPaths("/app/", "/data/assets/");
    // 16 packaged folders take the indices 0 to 15 and two downloaded ones follow. The order
    // counts, because a search takes the first folder that has the file. The size is asserted
    // first so that the fixed indices below exist.
    ASSERT_EQ(paths.size(), 18u);
    EXPECT_EQ(paths.front(), "/app/fonts");
    EXPECT_EQ(paths[1], "/app/images");
    EXPECT_EQ(paths[10], "/app/images/loading");
    EXPECT_EQ(paths[15], "/app/images/summary");
    EXPECT_EQ(paths[16], "/data/assets/images/sub_loading");
    EXPECT_EQ(paths[17], "/data/assets/images/top");
}

class AppFrameTest : public SceneFixture {
protected:
    // The base fixture is set up first. The address points at the local machine, so requests made
    // by a scene do not leave it, and the handler is registered the way the app does at its start.
    void SetUp() override {
        SceneFixture::SetUp();
        std::string error;
        ASSERT_TRUE(Config::setAppUrl("http://127.0.0.1:9/application", error)) << error;
        NetAPI::setNetAPIErrorCallback(ServerConditionHandler::handle);
    }
    void TearDown() override {
        // The address is static and would otherwise carry over into the next test.
        Config::appUrl.clear();
        SceneFixture::TearDown();
    }

    // Looks through the calls recorded since the last clearCalls, so a test clears them just
    // before the step it wants to observe.
    bool called(Call call) const {
        for (const auto& record : audio_->calls()) {
            if (record.call == call) {
                return true;
            }
        }
        return false;
    }

    // Needs at least one dialog. dialogs() also keeps the answered ones, while openDialogs()
    // counts those still waiting. The reference belongs to the current host and must not be kept
    // when a test rebuilds host_.
    const engine::HeadlessServices::Dialog& lastBox() { return host_->services().dialogs().back(); }
    // Presses the first button, then runs one frame so that the app can act on the answer.
    void answerOk() {
        host_->services().answerDialog(0);
        host_->step(1);
    }
};

// The start: a wide screen gets the show-all policy and its device width,
// 60 frames a second, the packaged folders first on the search paths, the
// stored settings in the global state and the vibration switch, the
// condition handler with the server client, the loading scene directly.
TEST_F(AppFrameTest, TheStartAppliesTheScreenTheSettingsAndRunsTheLoadingScene) {
    // Stored before the delegate starts, because the launch copies these values into the global
    // state.
    LocalSettings stored;
    ASSERT_TRUE(stored.setUid("player-7"));
    ASSERT_TRUE(stored.setDataVersion(7));
    ASSERT_TRUE(stored.setAgreementVersion(3));
    ASSERT_TRUE(stored.setAgreementFileVersion(2));
    ASSERT_TRUE(stored.setVibration(false));
    // Set to the opposite of the stored value, so the check below proves that the launch applied
    // the setting.
    VibrateManager::getInstance()->setVibrateSwitch(true);
    // SetUp has already registered the handler; removing it shows that the launch registers it
    // again.
    NetAPI::setNetAPIErrorCallback(nullptr);
    // A ratio of 1.33 leads to the show-all policy and a device width of 1000.5.
    host_->director().setFrameSize({1536, 2048});

    AppDelegate delegate("/packaged/");
    ASSERT_TRUE(delegate.applicationDidFinishLaunching());

    auto& director = host_->director();
    EXPECT_EQ(director.getResolutionPolicy(), engine::ResolutionPolicy::ShowAll);
    EXPECT_FLOAT_EQ(director.getDesignResolutionSize().width, 750);
    EXPECT_FLOAT_EQ(director.getDesignResolutionSize().height, 1334);
    EXPECT_DOUBLE_EQ(director.getAnimationInterval(), 1.0 / 60);
    const auto& paths = engine::FileUtils::instance().searchPaths();
    ASSERT_FALSE(paths.empty());
    // Here the paths end in a slash, which searchPaths itself does not add, so the file utilities
    // complete them.
    EXPECT_EQ(paths.front(), "/packaged/fonts/");
    EXPECT_EQ(paths.back(), PlatformUtil::getCachePath() + "images/top/");
    const GlobalData* data = GlobalData::getGlobalData();
    EXPECT_EQ(data->uid, "player-7");
    EXPECT_EQ(data->dataVersion, 7);
    EXPECT_EQ(data->agreementVersion, 3);
    EXPECT_EQ(data->agreementFileVersion, 2);
    EXPECT_FLOAT_EQ(data->deviceWidth, 1000.5f);
    EXPECT_FALSE(VibrateManager::getInstance()->getVibrateSwitch());
    EXPECT_TRUE(static_cast<bool>(NetAPI::getNetAPIErrorCallback()));
    // The phase changes at once, but the scene runs only after the next frame, hence the step
    // before its name is checked.
    EXPECT_EQ(data->phase, GlobalData::PHASE_LOADING);
    host_->step(1);
    EXPECT_EQ(runningSceneName(), "LoadingScene");
    const auto attribution = platform::DesktopInstallAttribution::host().records();
    // Further records may follow; only the first two and their order are fixed.
    ASSERT_GE(attribution.size(), 2u);
    EXPECT_EQ(attribution[0].rfind("start ", 0), 0u) << "started first";
    EXPECT_EQ(attribution[1].rfind("event ", 0), 0u) << "then the launch event";
}

TEST_F(AppFrameTest, MusicPausesAndResumesFromTheTitleOn) {
    AppDelegate delegate;
    int pauses = 0;
    int resumes = 0;
    AppUtil::setOnPauseCallback([&] { ++pauses; });
    AppUtil::setOnResumeCallback([&] { ++resumes; });
    // Phases on both sides of the limit: in 0, 1 and 2 the music is left alone, from 3 on it is
    // paused and resumed. The animation stops and the callbacks run in all six phases, which is
    // why both counters end at 6.
    for (int phase : {0, 1, 2, 3, 5, 8}) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        GlobalData::getGlobalData()->setPhase(phase);
        // Without this, a pause recorded in an earlier phase would be found again by called().
        audio_->clearCalls();
        delegate.applicationDidEnterBackground();
        EXPECT_FALSE(host_->director().isAnimating());
        EXPECT_EQ(called(Call::PauseMusic), phase > 2);
        delegate.applicationWillEnterForeground();
        EXPECT_TRUE(host_->director().isAnimating());
        EXPECT_EQ(called(Call::ResumeMusic), phase > 2);
    }
    EXPECT_EQ(pauses, 6);
    EXPECT_EQ(resumes, 6);
}

// The front scenes' per-frame hook drives the music's fade-out: after its
// frames the music stops.
TEST_F(AppFrameTest, TheFrameHookRunsTheMusicFade) {
    AudioHelper::getInstance()->fadeOutBGM(3);
    // Cleared after the fade has begun, so that a stop found below comes from the updates.
    audio_->clearCalls();
    // A fade of 3 frames uses up three updates, and the fourth one stops the music.
    for (int i = 0; i < 3; ++i) {
        AppUtil::update(1.0f / 60);
    }
    EXPECT_FALSE(called(Call::StopMusic)) << "still fading";
    AppUtil::update(1.0f / 60);
    EXPECT_TRUE(called(Call::StopMusic));
}

TEST_F(AppFrameTest, EveryUserGetsTheOneSharedWebView) {
    auto first = WebViewFactory::create();
    // create() gives null in a build without a web view, so there is nothing to compare.
    if (!first) {
        GTEST_SKIP() << "no web view in this build";
    }
    auto second = WebViewFactory::create();
    EXPECT_EQ(first, second);
    // Counted with two users already holding the view; a third adds exactly one reference, which
    // means no second view was made.
    const long before = first.use_count();
    auto third = WebViewFactory::create();
    EXPECT_EQ(first.use_count(), before + 1) << "each user holds its own reference";
}

TEST_F(AppFrameTest, PauseAndResumeCallbacksAreOptionalAndReplaceable) {
    AppUtil::onPause(); // none registered: nothing happens
    AppUtil::onResume();
    std::vector<std::string> heard;
    AppUtil::setOnPauseCallback([&] { heard.push_back("first"); });
    // A new callback replaces the earlier one; they are not collected in a list, so only "second"
    // is heard.
    AppUtil::setOnPauseCallback([&] { heard.push_back("second"); });
    AppUtil::onPause();
    EXPECT_EQ(heard, std::vector<std::string>{"second"});
}

// Each condition in the loading phase and in the my page: the box, then
// where the app goes when it is closed.
TEST_F(AppFrameTest, EachConditionShowsItsBoxAndTakesTheAppWhereItBelongs) {
    enum class Then { Ends, Loading, Title, StoreThenEnds };
    struct Case {
        int code;
        int phase;
        const char* title;
        const char* message;
        Then then;
    };
    // Codes 1, 2 and 99 lead to the same place in both phases tried. Code 4 depends on the phase:
    // it ends the app in 1, goes back to loading from the title phase 3, and to the title from 5.
    const Case cases[] = {
        {1, 1, "新しいバージョンでないと動作しません", "バージョンアップをお願いします", Then::StoreThenEnds},
        {1, 5, "新しいバージョンでないと動作しません", "バージョンアップをお願いします", Then::StoreThenEnds},
        {2, 1, "新しいデータでないと動作しません", "データをダウンロードします", Then::Loading},
        {2, 5, "新しいデータでないと動作しません", "データをダウンロードします", Then::Loading},
        {4, 1, "サーバーに接続できません", "アプリを終了します", Then::Ends},
        {4, 5, "サーバーに接続できません", "ネットワーク接続を確認してください", Then::Title},
        {4, 3, "サーバーに接続できません", "ネットワーク接続を確認してください", Then::Loading},
        {99, 1, "不明なエラーです", "アプリを終了します", Then::Ends},
        {99, 5, "不明なエラーです", "アプリを終了します", Then::Ends},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " in phase " + std::to_string(c.phase));
        // The old host is destroyed before the new one is made; assigning directly would have both
        // alive for a moment. A new host starts without dialogs and opened pages, which the counts
        // below need.
        host_.reset();
        host_ = std::make_unique<engine::HeadlessHost>();
        host_->director().reset();
        // The handler's state is static, so a guard held by the case before would swallow the next
        // condition.
        ServerConditionHandler::reset();
        // A loading scene would ask the server; the switch is kept to the phase only.
        AppUtil::setChangeSceneHook([](int phase, int) {
            // The hook runs in place of the first part of the change, so it has to set the phase
            // itself for the check further down.
            GlobalData::getGlobalData()->setPhase(phase);
            // True lets the normal scene change go on, false stops it there. Titles are therefore
            // really built, while loading is seen from the phase alone.
            return phase != GlobalData::PHASE_LOADING;
        });
        runPlainScene(c.phase);
        // Any non-empty value will do; it shows later whether the global state was reset.
        GlobalData::getGlobalData()->sessionId = "session";
        audio_->clearCalls();

        ServerConditionHandler::handle(c.code);
        host_->step(1);
        ASSERT_EQ(host_->services().openDialogs(), 1u);
        EXPECT_EQ(lastBox().title, c.title);
        EXPECT_EQ(lastBox().message, c.message);
        EXPECT_EQ(lastBox().buttons, std::vector<std::string>{"OK"});
        answerOk();
        // Lets a scene change and its transition finish before the result is checked.
        settleScene();

        switch (c.then) {
        case Then::Ends:
            EXPECT_TRUE(host_->director().isEndRequested());
            // Ending alone must not open the store; that belongs to the version condition.
            EXPECT_TRUE(host_->services().openedUrls().empty());
            break;
        case Then::StoreThenEnds:
            // Asserted, as the next check reads the first element.
            ASSERT_EQ(host_->services().openedUrls().size(), 1u);
            EXPECT_EQ(host_->services().openedUrls()[0],
                      platform::ServiceSettings::instance().storePageAddress(Config::appUrl));
            EXPECT_TRUE(host_->director().isEndRequested());
            break;
        case Then::Loading:
        case Then::Title:
            EXPECT_FALSE(host_->director().isEndRequested());
            EXPECT_EQ(GlobalData::getGlobalData()->phase,
                      c.then == Then::Loading ? GlobalData::PHASE_LOADING : GlobalData::PHASE_TITLE);
            EXPECT_TRUE(called(Call::StopMusic)) << "music stops on the way";
            EXPECT_TRUE(GlobalData::getGlobalData()->sessionId.empty()) << "the global state is reset";
            // For loading the hook has stopped the scene change, so neither the running scene nor
            // the release of the guard can be checked there.
            if (c.then == Then::Title) {
                EXPECT_EQ(runningSceneName(), "TitleScene");
                EXPECT_EQ(ServerConditionHandler::state(), ServerConditionHandler::State::Idle);
            }
            break;
        }
    }
}

TEST_F(AppFrameTest, OneConditionAtATime) {
    runPlainScene(GlobalData::PHASE_MY_PAGE);
    // The first condition takes the guard and opens a box. The data condition, a repeat of the
    // first and a download error then arrive before it is answered, and none of them may add
    // another.
    ServerConditionHandler::handle(NetAPI::kConditionNoConnection);
    ServerConditionHandler::handle(NetAPI::kConditionDataTooOld);
    ServerConditionHandler::handle(NetAPI::kConditionNoConnection);
    AppUtil::onDownloadError("c001/images/bg/x.png");
    host_->step(1);
    EXPECT_EQ(host_->services().dialogs().size(), 1u) << "the later ones are ignored";
    EXPECT_EQ(ServerConditionHandler::state(), ServerConditionHandler::State::Boxed);

    answerOk();
    // Until the scene change has taken place, the guard holds.
    ServerConditionHandler::handle(NetAPI::kConditionDataTooOld);
    EXPECT_EQ(host_->services().dialogs().size(), 1u);
    settleScene();
    EXPECT_EQ(runningSceneName(), "TitleScene");
    EXPECT_EQ(ServerConditionHandler::state(), ServerConditionHandler::State::Idle);

    ServerConditionHandler::handle(NetAPI::kConditionNoConnection);
    // The count is 2 because the answered box is still in the list.
    host_->step(1);
    EXPECT_EQ(host_->services().dialogs().size(), 2u) << "released: the next condition is heard";
}

// Code 3 in the loading phase and in the my page: no box, the music stops,
// the shared page is laid over the whole screen of the running scene (even
// when it still hangs under a node of a scene that went) and asks for the
// server's maintenance page; the guard holds until "flwk:exit" ends the app.
TEST_F(AppFrameTest, MaintenanceShowsThePageAndHoldsTheGuardUntilExit) {
    for (int phase : {GlobalData::PHASE_LOADING, GlobalData::PHASE_MY_PAGE}) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        // The first pass leaves the handler in its maintenance state and the director ending, so
        // the second phase needs a new host and a reset.
        host_.reset();
        host_ = std::make_unique<engine::HeadlessHost>();
        host_->director().reset();
        ServerConditionHandler::reset();
        std::vector<std::string> asked;
        // Collects what the web view is asked to load, taken from the first field of each "web"
        // event. The sink refers to the local list, so it is removed before the list goes out of
        // scope and before the test can be skipped.
        engine::Trace::setSink([&](const engine::TraceEvent& event) {
            if (event.kind() == "web") asked.push_back(event.fields().front().second);
        });
        auto scene = runPlainScene(phase);
        auto view = WebViewFactory::create();
        auto formerScene = engine::Node::create(); // what a scene that went leaves behind
        if (view) {
            // The view is shared and may still have a parent. It is moved under a node outside the
            // running scene, so the test shows that the handler takes it from there.
            view->removeFromParent();
            formerScene->addChild(view);
        }
        audio_->clearCalls();

        ServerConditionHandler::handle(NetAPI::kConditionMaintenance);
        host_->step(1);
        EXPECT_TRUE(called(Call::StopMusic));
        // The music stops and the state changes even in a build without a web view; these checks
        // therefore stand before the skip.
        EXPECT_EQ(host_->services().openDialogs(), 0u) << "no box: the page says it";
        EXPECT_EQ(ServerConditionHandler::state(), ServerConditionHandler::State::Maintenance);
        ServerConditionHandler::handle(NetAPI::kConditionNoConnection);
        host_->step(1);
        EXPECT_EQ(host_->services().openDialogs(), 0u) << "held until the app ends";
        engine::Trace::setSink(nullptr);
        if (!view) {
            GTEST_SKIP() << "no web view in this build: the page's commands are not reachable";
        }

        EXPECT_EQ(view->getParent(), scene.get()) << "the page is on the running scene";
        const auto visible = host_->director().getVisibleSize();
        EXPECT_FLOAT_EQ(view->getContentSize().width, visible.width);
        EXPECT_FLOAT_EQ(view->getContentSize().height, visible.height);
        // The position is the centre of the visible area, counted from its origin, not its corner.
        EXPECT_FLOAT_EQ(view->getPosition().x, host_->director().getVisibleOrigin().x + visible.width / 2);
        EXPECT_FALSE(view->isVisible()) << "shown once the page has loaded";
        const std::string address = Config::appUrl + ServerConditionHandler::kMaintenancePath;
        // Trace values are quoted, so the address is quoted in the same way before it is looked
        // up.
        EXPECT_NE(std::find(asked.begin(), asked.end(), engine::TraceEvent::quote(address)), asked.end());

        // True lets the view load the address. The exit command returns false, so it is not loaded
        // as a page, and ends the app instead.
        EXPECT_TRUE(ServerConditionHandler::onMaintenanceShouldStart(*view, "http://127.0.0.1:9/other"));
        EXPECT_FALSE(host_->director().isEndRequested());
        EXPECT_FALSE(ServerConditionHandler::onMaintenanceShouldStart(*view, "flwk:exit"));
        EXPECT_TRUE(host_->director().isEndRequested());
        // The shared view outlives this scene and must not stay attached to it for the next pass.
        view->removeFromParent();
    }
}

TEST_F(AppFrameTest, TheReturnSequenceByPhase) {
    struct Case {
        int phase;
        int then; // 0: the app ends
    };
    // The sequence goes one stage back: loading ends the app, the title goes to loading, and the
    // later phases listed go to the title.
    const Case cases[] = {{1, 0}, {3, 1}, {4, 3}, {5, 3}, {9, 3}, {17, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("phase " + std::to_string(c.phase));
        host_.reset();
        host_ = std::make_unique<engine::HeadlessHost>();
        host_->director().reset();
        ServerConditionHandler::reset();
        std::vector<int> changes;
        AppUtil::setChangeSceneHook([&](int phase, int) {
            changes.push_back(phase);
            // False keeps the scene from being built; only the requested phase is noted.
            return false;
        });
        runPlainScene(c.phase);
        // A title other than the default 1, so that the reset can be seen.
        GlobalData::getGlobalData()->setTitleId(4);
        ServerConditionHandler::runReturnSequence();
        EXPECT_EQ(GlobalData::getGlobalData()->titleId, 1) << "reset";
        EXPECT_EQ(GlobalData::getGlobalData()->phase, c.phase) << "the reset keeps the phase";
        if (c.then == 0) {
            EXPECT_TRUE(host_->director().isEndRequested());
            EXPECT_TRUE(changes.empty());
        } else {
            EXPECT_FALSE(host_->director().isEndRequested());
            // Comparing the whole list also proves that the change was asked for just once.
            EXPECT_EQ(changes, std::vector<int>{c.then});
        }
    }
}

TEST_F(AppFrameTest, ADownloadErrorShowsItsBoxThenReturns) {
    runPlainScene(GlobalData::PHASE_STORY_PLAY);
    // The path and status passed in must not appear in the box; the message is the fixed one.
    AppUtil::onDownloadError("c001/images/bg/x.png: HTTP 404");
    host_->step(1);
    ASSERT_EQ(host_->services().openDialogs(), 1u);
    EXPECT_EQ(lastBox().title, "ファイルのダウンロードに失敗しました");
    EXPECT_EQ(lastBox().message, "アプリを終了します") << "the reason is for the log only";
    answerOk();
    settleScene();
    // Closing the box runs the return sequence, which leads from story play to the title.
    EXPECT_EQ(runningSceneName(), "TitleScene");
}

TEST_F(AppFrameTest, AnUnknownPhaseGoesToTheTitle) {
    // Values below the table, in its gap at 2, just above its end at 17 and far outside it.
    for (int phase : {0, 2, 18, -1, 1000}) {
        SCOPED_TRACE("phase " + std::to_string(phase));
        runPlainScene(GlobalData::PHASE_MY_PAGE);
        AppUtil::changeScene(phase, AppUtil::SCENE_CHANGE_FADE_BLACK);
        // The phase is corrected to the title right away, before the transition has finished.
        EXPECT_EQ(GlobalData::getGlobalData()->phase, GlobalData::PHASE_TITLE);
        settleScene();
        EXPECT_EQ(runningSceneName(), "TitleScene");
    }
}

TEST_F(AppFrameTest, EveryPhaseOfTheTableBuildsItsScene) {
    // Phases 1, 7 and 8 are left out of the loop; for them only the class name is looked up and no
    // scene is built.
    for (int phase : {3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17}) {
        auto scene = AppUtil::createScene(phase);
        ASSERT_NE(scene, nullptr) << phase;
        EXPECT_EQ(scene->getName(), AppUtil::sceneClassName(phase));
    }
    EXPECT_EQ(AppUtil::sceneClassName(1), "LoadingScene");
    EXPECT_EQ(AppUtil::sceneClassName(7), "SubLoadingScene");
    EXPECT_EQ(AppUtil::sceneClassName(8), "VelmontScene");
}

// The four transitions, seen on the screen half way through: a fade is
// the colour it goes through, a slide has the new (red) scene coming in from
// its side over the old (black) one.
TEST_F(AppFrameTest, TheFourTransitions) {
    struct Case {
        int type;
        bool fade;
        engine::Color3B through;
        float seconds;
        bool fromLeft;
    };
    // Type 7 is no known transition and falls back to the black fade of type 0. The colour of the
    // slides is not read.
    const Case cases[] = {
        {0, true, engine::Color3B::BLACK, 0.5f, false},
        {1, true, engine::Color3B::WHITE, 0.5f, false},
        {2, false, {}, 0.25f, true},
        {3, false, {}, 0.25f, false},
        {7, true, engine::Color3B::BLACK, 0.5f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        runPlainScene(GlobalData::PHASE_MY_PAGE);
        auto incoming = engine::Scene::create();
        // Opaque red, so a red value above 128 at a pixel means the new scene covers it.
        incoming->addChild(engine::ColorLayer::create(engine::Color4B{255, 0, 0, 255}));
        auto transition = AppUtil::createTransition(c.type, incoming);
        auto* base = dynamic_cast<engine::TransitionScene*>(transition.get());
        ASSERT_NE(base, nullptr);
        EXPECT_FLOAT_EQ(base->getDuration(), c.seconds);
        EXPECT_EQ(base->getIncomingScene(), incoming.get());
        EXPECT_EQ(dynamic_cast<engine::TransitionFade*>(transition.get()) != nullptr, c.fade);
        EXPECT_EQ(dynamic_cast<engine::TransitionSlideIn*>(transition.get()) != nullptr, !c.fade);
        host_->director().replaceScene(transition);
        // Half the duration at 60 frames a second: 15 frames for a fade; for a slide 7.5 is cut to
        // 7.
        host_->step(static_cast<int>(c.seconds * 60 / 2));
        host_->render();
        if (c.fade) {
            // The middle of the 750 x 1334 design. The tolerance of 40 allows for a frame that is
            // not exactly at the turning point of the fade.
            auto pixel = host_->pixel(375, 667);
            EXPECT_NEAR(pixel.r, c.through.r, 40);
            EXPECT_NEAR(pixel.g, c.through.g, 40);
            EXPECT_NEAR(pixel.b, c.through.b, 40);
        } else {
            // The right edge is taken from the rendered image, 10 pixels in, so the check follows
            // the actual width.
            const int width = static_cast<int>(host_->frameImage().width());
            auto left = host_->pixel(10, 667);
            auto right = host_->pixel(width - 10, 667);
            // Half way, the new scene covers the side it enters from and the old one still shows
            // on the other, so exactly one edge is red.
            EXPECT_EQ(left.r > 128, c.fromLeft) << "the left edge";
            EXPECT_EQ(right.r > 128, !c.fromLeft) << "the right edge";
        }
        settleScene();
        // Once it is over, the incoming scene itself runs and the transition that wrapped it is
        // gone.
        EXPECT_EQ(host_->director().getRunningScene(), incoming.get());
    }
}

} // namespace
