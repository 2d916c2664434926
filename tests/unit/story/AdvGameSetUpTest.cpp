// The story stage as prepare builds it: the letterbox, the story UI layout
// and its buttons, the restored settings and the settings panel's results.
#include "engine/audio/RecordingAudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/TextureCache.h"
#include "src/data/GlobalData.h"
#include "src/story/AdvGame.h"
#include "src/story/AudioHelper.h"
#include "src/story/BackLogLayer.h"
#include "src/story/ConfigLayer.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <gtest/gtest.h>

#include "tests/support/TestName.h"
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// The buttons where the demo layout has them, with sizes and no pictures.
constexpr const char* kLayout = R"({
  "version": 1,
  "root": {"kind": "node", "name": "AdvScene2", "size": [750, 1334], "children": [
    {"kind": "sprite", "name": "window_message", "position": [375, 222], "size": [700, 220]},
    {"kind": "sprite", "name": "window_name", "anchor": [0, 0.5], "position": [30, 353], "size": [240, 56]},
    {"kind": "sprite", "name": "prompt", "position": [690, 130], "size": [28, 28]},
    {"kind": "button", "name": "bt_log", "size": [130, 56], "position": [650, 370]},
    {"kind": "button", "name": "bt_skip", "size": [150, 64], "position": [470, 1250]},
    {"kind": "button", "name": "bt_stop", "size": [150, 64], "position": [470, 1250]},
    {"kind": "button", "name": "bt_setting", "size": [150, 64], "position": [640, 1250]}
  ]}
})";

// The three points repeat the button positions in kLayout, so moving a button there means changing
// its point here as well.
const engine::Vec2 kLogButton(650, 370);
// bt_skip and bt_stop lie on the same spot; which of them a touch here reaches depends on which
// one is visible.
const engine::Vec2 kAutoButton(470, 1250);
const engine::Vec2 kSettingButton(640, 1250);

// Runs a real AdvGame in a scene of its own, with its files in a temporary directory. A test first
// stores settings, rewrites the layout or picks a screen, then calls start, because prepare reads
// those while it builds the stage. After that, step moves time on and touch sends input through
// the engine's dispatcher.
class StorySetUpTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("velmont-setup-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        // Process ids come round again, so a directory left by an earlier run may carry this name.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "images/adv");
        writeLayout(kLayout);
        // The height of 300 matters: the letterbox test expects picture centres 150 away from the
        // edge of the content area.
        ASSERT_TRUE(engine::Image(750, 300, {20, 10, 16, 255})
                        .writePng((dir_ / "images/adv/adv_footer.png").string()));
        ASSERT_TRUE(engine::Image(750, 300, {20, 10, 16, 255})
                        .writePng((dir_ / "images/adv/adv_header.png").string()));
        engine::FileUtils::instance().setSearchPaths({dir_.string() + "/"});
        engine::FileUtils::instance().setWritablePath(dir_.string() + "/");
        // A new database file in the emptied directory, so the stored settings are those the test
        // itself writes.
        engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
        // The cache outlives a test; without this a picture loaded by an earlier one could stand
        // in for the file just written.
        engine::TextureCache::instance().removeAllTextures();
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        // The pointer is taken before the move, since the unique_ptr is empty afterwards. The
        // audio engine slot owns the object.
        audio_ = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
        *AudioHelper::getInstance() = AudioHelper();
        *GlobalData::getGlobalData() = GlobalData();
        engine::Director::instance().reset();
    }

    void TearDown() override {
        // The game goes first, while scene_ still keeps alive the scene that the game was prepared
        // in.
        game_.reset();
        engine::Director::instance().reset();
        engine::FileUtils::instance().setSearchPaths({});
        engine::TextureCache::instance().removeAllTextures();
        // The error_code overload reports a failed removal without throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void writeLayout(const std::string& json) {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // prepare opens it. An earlier layout is cut away by trunc.
        std::ofstream(dir_ / "images/adv/AdvScene2.csb", std::ios::trunc) << json;
    }

    // A visible area of `visible` design units (the frame's shape decides
    // what is cut off of the 750 x 1334 design with NoBorder).
    void useScreen(engine::Size design, engine::Size frame, engine::ResolutionPolicy policy) {
        auto& d = engine::Director::instance();
        d.setFrameSize(frame);
        d.setDesignResolutionSize(design.width, design.height, policy);
    }

    // Builds the stage and loads the script, but leaves running it to the test's own calls of
    // step. Tests use the gap in between to look at the stage as prepare left it. The return type
    // has to be void because ASSERT_TRUE returns from the function it stands in.
    void start(const std::string& source, int kind = AdvGame::KIND_CHAPTER) {
        scene_ = engine::Scene::create();
        engine::Director::instance().runWithScene(scene_);
        // game_ is still null here, so this ticks the director alone, once with the new scene,
        // before the stage is built.
        step();
        game_ = std::make_unique<AdvGame>();
        game_->prepare(scene_.get(), kind);
        scenario::AsmOptions options;
        auto result = scenario::assemble(source, options);
        ASSERT_TRUE(result.ok());
        game_->loadScriptBuffer(result.bytes);
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // The director's tick comes before the game's update, both with the same sixtieth of a
            // second; step(20) is a third of a second.
            engine::Director::instance().tick(1.0f / 60);
            if (game_) game_->update(1.0f / 60);
        }
    }

    // Began and Ended carry the same touch id and point with no frame between them, which makes a
    // tap. Going through the dispatcher lets the buttons and the story compete for the touch as
    // they do in play.
    void touch(engine::Vec2 at) {
        auto& d = engine::Director::instance().getEventDispatcher();
        d.dispatchTouch(engine::EventDispatcher::TouchPhase::Began, 1, at);
        d.dispatchTouch(engine::EventDispatcher::TouchPhase::Ended, 1, at);
    }

    // Gives a borrowed pointer, or null when the layout has no node of that name. start must have
    // run, since uiRoot is read without a check.
    engine::Node* node(const char* name) { return game_->uiRoot->findChildByNameRecursive(name).get(); }

    // Looks among the scene's direct children, so null means that no settings panel is open. The
    // scene owns the result.
    ConfigLayer* panel() {
        for (const auto& child : scene_->getChildren())
            if (auto* p = dynamic_cast<ConfigLayer*>(child.get())) return p;
        return nullptr;
    }

    std::filesystem::path dir_;
    engine::RecordingAudioEngine* audio_ = nullptr;
    std::shared_ptr<engine::Scene> scene_;
    std::unique_ptr<AdvGame> game_;
};

TEST(StoryLetterbox, BandIsWhatIsLeftOfA320By430Area) {
    // The 320 x 430 area is scaled to the screen's width and the height left over is split in two:
    // 640 / 320 = 2, 430 * 2 = 860, (1136 - 860) / 2 = 138.
    EXPECT_FLOAT_EQ(AdvGame::letterboxBand({640, 1136}), 138.0f);
    // 750 / 320 = 2.34375 makes the area 1007.81 high, and (1334 - 1007.81) / 2 = 163.09.
    EXPECT_NEAR(AdvGame::letterboxBand({750, 1334}), 163.09f, 0.01f);
    EXPECT_FLOAT_EQ(AdvGame::letterboxBand({320, 430}), 0.0f);
}

TEST_F(StorySetUpTest, LetterboxPicturesBorderTheContentArea) {
    // Frame and design have the same size, so nothing is cut off and the visible origin is 0.
    useScreen({640, 1136}, {640, 1136}, engine::ResolutionPolicy::ShowAll);
    start("END");
    ASSERT_TRUE(game_->letterboxFooter && game_->letterboxHeader);
    // 300 high: the footer's top edge and the header's bottom edge lie 138 from the screen's edges.
    EXPECT_FLOAT_EQ(game_->letterboxFooter->getPositionY(), 138.0f - 150.0f);
    EXPECT_FLOAT_EQ(game_->letterboxHeader->getPositionY(), 1136.0f - 138.0f + 150.0f);
    // 375 is half of the picture's width of 750; the middle of this 640 wide screen would be 320.
    EXPECT_FLOAT_EQ(game_->letterboxFooter->getPositionX(), 375.0f);
    // Footer and UI share depth 40, so the depth alone does not decide which lies on top.
    EXPECT_EQ(game_->letterboxFooter->getLocalZOrder(), 40);
    EXPECT_EQ(game_->uiRoot->getLocalZOrder(), 40);
    EXPECT_EQ(game_->backLog->getLocalZOrder(), BackLogLayer::kStageDepth);
    EXPECT_FLOAT_EQ(game_->backLog->getPositionY(), 80.0f);
}

TEST_F(StorySetUpTest, TopButtonsMoveHalfTheVisibleOriginDown) {
    // 750 x 1100 of the design is visible: the origin is 117 up.
    useScreen({750, 1334}, {750, 1100}, engine::ResolutionPolicy::NoBorder);
    start("END");
    const float oy = engine::Director::instance().getVisibleOrigin().y;
    // NoBorder takes the larger scale, here 750 / 750 = 1. The 1334 - 1100 = 234 units that do not
    // fit are cut off in equal halves, 117 at the bottom.
    ASSERT_FLOAT_EQ(oy, 117.0f);
    // The visible area ends at 117 + 1100 = 1217, so a button centre left at 1250 would be off the
    // screen; moved by 58.5 it lies at 1191.5.
    EXPECT_FLOAT_EQ(node("bt_skip")->getPositionY(), 1250.0f - oy / 2);
    EXPECT_FLOAT_EQ(node("bt_stop")->getPositionY(), 1250.0f - oy / 2);
    EXPECT_FLOAT_EQ(node("bt_setting")->getPositionY(), 1250.0f - oy / 2);
    // The log button belongs to the message window near the bottom and keeps its layout position.
    EXPECT_FLOAT_EQ(node("bt_log")->getPositionY(), 370.0f);
    EXPECT_FLOAT_EQ(game_->backLog->getPositionY(), oy + 80.0f);
}

TEST_F(StorySetUpTest, StoredWindowOpacityFadesBothWindowsAndOutlinesTheText) {
    // 296 in binary ends in the eight bits of 40. It is stored before start because prepare
    // applies it.
    engine::SettingsStore::instance().setInt("text_window", 256 + 40); // the low 8 bits count
    start("TEXT \"a\"\nPF\nEND");
    EXPECT_EQ(node("window_message")->getOpacity(), 40);
    EXPECT_EQ(node("window_name")->getOpacity(), 40);
    // The opacity is restored at once, but the window stays hidden until the first TEXT has run.
    EXPECT_FALSE(node("window_message")->isVisible());
    EXPECT_FALSE(node("window_name")->isVisible());
    EXPECT_FALSE(node("prompt")->isVisible());
    step();
    EXPECT_TRUE(node("window_message")->isVisible());
    EXPECT_TRUE(game_->msgCtrl.outline);
}

TEST_F(StorySetUpTest, FlashScriptStartsWithAutoPlayOffAndTheButtonsToggleIt) {
    // Stored as on, so that the off state below can come from the script's kind and not from the
    // setting.
    engine::SettingsStore::instance().setBool("auto_play", true);
    start("WAIT 100, 0\nEND", AdvGame::KIND_FLASH);
    EXPECT_FALSE(game_->autoPlay);
    // bt_stop stands for auto-play being off and bt_skip for it being on; one of the two is
    // visible at a time.
    EXPECT_TRUE(node("bt_stop")->isVisible());
    EXPECT_FALSE(node("bt_skip")->isVisible());
    step();
    touch(kAutoButton); // "bt_stop": auto-play on
    EXPECT_TRUE(game_->autoPlay);
    // The fallback is the opposite of what is expected, here and below, so a key that was not
    // written fails the test.
    EXPECT_TRUE(engine::SettingsStore::instance().getBool("auto_play", false));
    EXPECT_TRUE(node("bt_skip")->isVisible());
    EXPECT_FALSE(node("bt_stop")->isVisible());
    touch(kAutoButton); // "bt_skip": off again
    EXPECT_FALSE(game_->autoPlay);
    EXPECT_FALSE(engine::SettingsStore::instance().getBool("auto_play", true));
    EXPECT_TRUE(node("bt_stop")->isVisible());
    EXPECT_EQ(game_->touched, 0); // the story heard none of it
}

TEST_F(StorySetUpTest, LogButtonOpensTheBacklogOnlyInItsPhases) {
    start("END");
    struct Case {
        int phase;
        bool opens;
    } cases[] = {
        {AdvGame::PHASE_RUN, false},           {AdvGame::PHASE_PAGE_FEED, true},
        {AdvGame::PHASE_GRAPHICS_WAIT, false}, {AdvGame::PHASE_WAIT, true},
        {AdvGame::PHASE_SELECT, true},         {AdvGame::PHASE_SELECT3, true},
        {AdvGame::PHASE_MAPSEL, true},         {AdvGame::PHASE_HOLD, true},
        {AdvGame::PHASE_CUTIN, false},         {AdvGame::PHASE_END, false},
    };
    // The phase is set by hand and the button touched without an update in between, so the script
    // cannot change the phase first.
    for (const auto& c : cases) {
        game_->gamePhase = c.phase;
        touch(kLogButton);
        EXPECT_EQ(game_->gamePhase == AdvGame::PHASE_BACKLOG, c.opens) << c.phase;
        EXPECT_EQ(game_->backLog->isActive(), c.opens) << c.phase;
        if (!c.opens) continue;
        step(20); // opened
        EXPECT_EQ(game_->gamePhase, AdvGame::PHASE_BACKLOG) << c.phase;
        game_->backLog->menuCloseCallback();
        // Closing takes some frames. The loop stops with the update that leaves PHASE_BACKLOG,
        // before a further update could act on the restored phase, and 40 rounds keep a backlog
        // that stays open from hanging the test.
        for (int i = 0; i < 40 && game_->gamePhase == AdvGame::PHASE_BACKLOG; ++i)
            engine::Director::instance().tick(1.0f / 60), game_->update(0);
        EXPECT_EQ(game_->gamePhase, c.phase) << "the phase comes back when the backlog has closed";
    }
}

TEST_F(StorySetUpTest, LayoutWithoutTheLogButtonStillPlays) {
    std::string layout = kLayout;
    const auto at = layout.find(R"({"kind": "button", "name": "bt_log")");
    // Erases from the entry's brace through its line end. The entry carries its own comma and has
    // others after it, so the JSON stays valid.
    layout.erase(at, layout.find('\n', at) - at + 1);
    writeLayout(layout);
    start("TEXT \"a\"\nPF\nEND");
    EXPECT_EQ(node("bt_log"), nullptr);
    step(3);
    touch(kLogButton);
    // No update follows the touch, so what this shows is that the empty spot opened no backlog.
    EXPECT_EQ(game_->gamePhase, AdvGame::PHASE_PAGE_FEED);
}

TEST_F(StorySetUpTest, SettingButtonOpensThePanelAndItsOkClosesIt) {
    start("TEXT \"a\"\nPF\nEND");
    step(3);
    ASSERT_EQ(game_->gamePhase, AdvGame::PHASE_PAGE_FEED);
    touch(kSettingButton);
    EXPECT_EQ(game_->gamePhase, AdvGame::PHASE_CONFIG);
    ConfigLayer* p = panel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getLocalZOrder(), ConfigLayer::kStageDepth);
    touch(kSettingButton); // already in the panel's phase: no second panel
    step(20);
    p->close(ConfigLayer::RESULT_OK);
    step(20);
    EXPECT_EQ(game_->gamePhase, AdvGame::PHASE_PAGE_FEED);
    // The scene has let go of the panel, so p must not be used from here on.
    EXPECT_EQ(panel(), nullptr);
}

TEST_F(StorySetUpTest, SettingsResultsApplyTheirEffect) {
    start("END");
    std::vector<int> scenes;
    // Replaces the real change of scene with a record of the requested phases.
    game_->sceneChanger = [&](int phase) { scenes.push_back(phase); };
    // Recreates what the settings button leaves behind: PAGE_FEED underneath and CONFIG on top, so
    // popping one phase shows as PAGE_FEED.
    const auto inPanel = [&] {
        game_->gamePhase = AdvGame::PHASE_PAGE_FEED;
        game_->pushGamePhase(AdvGame::PHASE_CONFIG);
    };

    inPanel();
    // Music has to be playing for the -1 below, which stands for none, to prove that leaving for
    // the my page stopped it.
    AudioHelper::getInstance()->playBGM(501, 0);
    game_->onConfigResult(ConfigLayer::RESULT_MYPAGE, 0);
    EXPECT_EQ(game_->gamePhase, AdvGame::PHASE_PAGE_FEED);
    EXPECT_EQ(AudioHelper::getInstance()->currentBGM, -1);
    inPanel();
    game_->onConfigResult(ConfigLayer::RESULT_STORYMAP, 0);
    // With an event id set, the same result leads to the event's story map.
    GlobalData::getGlobalData()->setEventId(1);
    inPanel();
    game_->onConfigResult(ConfigLayer::RESULT_STORYMAP, 0);
    EXPECT_EQ(scenes, (std::vector<int>{GlobalData::PHASE_MY_PAGE, GlobalData::PHASE_STORY_MAP,
                                        GlobalData::PHASE_EVENT_STORY_MAP}));

    inPanel();
    game_->onConfigResult(ConfigLayer::RESULT_LOG, 0);
    EXPECT_EQ(game_->gamePhase, AdvGame::PHASE_BACKLOG);
    EXPECT_TRUE(game_->backLog->isActive());
    // Takes the backlog's phase off by hand, since its closing animation is not run here.
    game_->popGamePhase();

    inPanel();
    // These results carry a new value: 0 switches a sound kind off, and the text speed is taken
    // over as it is.
    game_->onConfigResult(ConfigLayer::RESULT_BGM, 0);
    game_->onConfigResult(ConfigLayer::RESULT_SE, 0);
    game_->onConfigResult(ConfigLayer::RESULT_TEXT_SPEED, 254);
    game_->onConfigResult(ConfigLayer::RESULT_NOTIFICATION, 1);
    EXPECT_EQ(game_->gamePhase, AdvGame::PHASE_CONFIG) << "value reports leave the panel open";
    EXPECT_FALSE(AudioHelper::getInstance()->getSoundSwitchBGM());
    EXPECT_FALSE(AudioHelper::getInstance()->getSoundSwitchSE());
    EXPECT_EQ(game_->textSpeed, 254);
    game_->onConfigResult(ConfigLayer::RESULT_OK, 0);
    EXPECT_EQ(game_->gamePhase, AdvGame::PHASE_PAGE_FEED);
    EXPECT_TRUE(scenes.size() == 3) << "closing with OK stays in the story";
}

TEST_F(StorySetUpTest, WindowOpacityResultSwitchesTheOutlineAt49) {
    start("END");
    struct Case {
        int value;
        int opacity;
        bool outline;
    } cases[] = {{50, 50, false}, {49, 49, true}, {255, 255, false}, {0, 0, true}, {256 + 60, 60, false}};
    // The rows alternate between no outline and outline, so each has to switch the state left by
    // the row before it. 49 and 50 mark the border, and 316 keeps its low 8 bits, 60.
    for (const auto& c : cases) {
        game_->onConfigResult(ConfigLayer::RESULT_TEXT_WINDOW, c.value);
        EXPECT_EQ(node("window_message")->getOpacity(), c.opacity) << c.value;
        EXPECT_EQ(node("window_name")->getOpacity(), c.opacity) << c.value;
        EXPECT_EQ(game_->msgCtrl.outline, c.outline) << c.value;
        EXPECT_EQ(game_->select1.outline, c.outline) << c.value;
        // Outlined names use the smaller size, 30 in place of 34.
        EXPECT_FLOAT_EQ(game_->nameLabel->getTTFConfig().fontSize, c.outline ? 30.0f : 34.0f) << c.value;
    }
}

} // namespace
