/*
 * Drives the settings panel through a running scene, with simulated frames, touches and key
 * events, and compares what it reports, stores and plays. The fixture builds fresh global state
 * for each test, and its helpers open the panel, press controls by layout name and step the frames
 * until an animation has ended. Results come back along three paths: the callback given to disp
 * fills reports_, the settings store holds the written values, and the recording audio engine
 * lists the sounds. The director, store, audio engine and GlobalData are shared by the whole
 * process, so SetUp replaces or resets them before a panel is created. A panel must be idle before
 * it takes touches or a close, which is why most tests start with open().
 */
#include "src/story/ConfigLayer.h"

#include "engine/audio/RecordingAudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "src/data/GlobalData.h"
#include "src/story/AudioHelper.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

using Report = std::pair<int, int>;
using Reports = std::vector<Report>;
using Phase = engine::EventDispatcher::TouchPhase;

constexpr int kTitle = 1;
// SetUp gives this chapter to the title's map and setPrologue writes its progress, so both must
// use the same id for the exit buttons to see the progress.
constexpr int kPrologueEnd = 2;

// A running scene on the demo content's layouts (their pictures are not
// needed: the buttons have designed sizes), a fresh settings store, a
// recording audio engine and a title whose prologue ends with chapter 2.
class ConfigLayerTest : public testing::Test {
protected:
    // The order matters: search paths and stores must be in place before the scene runs, and the
    // scene must be running before a test adds a panel to it. If the ASSERT fails, googletest
    // skips the test body but still calls TearDown.
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("velmont-config-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "override/images/adv");
        const char* source = std::getenv("VELMONT_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        // The override directory comes first, so a layout written by writeLayout is found before
        // the demo file of the same name.
        engine::FileUtils::instance().setSearchPaths(
            {(dir_ / "override").string() + "/", std::string(source) + "/content/demo/files/"});
        engine::FileUtils::instance().setWritablePath(dir_.string() + "/");
        engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
        engine::TextureCache::instance().removeAllTextures();
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        // The raw pointer is taken before ownership moves to the AudioEngine singleton; it stays
        // usable as long as that instance is not replaced.
        audio_ = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
        *AudioHelper::getInstance() = AudioHelper();

        GlobalData& data = *GlobalData::getGlobalData();
        data = GlobalData();
        data.setTitleId(kTitle);
        // Map keys are one below the chapter ids, so chapter 2 lies under key 1. Chapters 1 and 2
        // have character 0 and chapter 3 has character 10, which is what makes chapter 2 the last
        // one of the prologue.
        for (int id : {1, kPrologueEnd, 3}) {
            Chapter chapter;
            chapter.chapter_id = id;
            chapter.title_id = kTitle;
            chapter.character_id = id == 3 ? 10 : 0;
            data.chapterMap[id - 1] = chapter;
        }
        setPrologue(1, 0); // finished

        engine::Director::instance().reset();
        scene_ = engine::Scene::create();
        engine::Director::instance().runWithScene(scene_);
        // One frame lets the scene start running before the first panel is added.
        step();
    }
    // The scene goes first, while its files still exist. The error_code form of remove_all keeps a
    // failed cleanup from throwing.
    void TearDown() override {
        engine::Director::instance().reset();
        engine::FileUtils::instance().setSearchPaths({});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    static engine::SettingsStore& store() { return engine::SettingsStore::instance(); }

    // The progress of the prologue's last chapter; nullopt: no entry.
    void setPrologue(std::optional<int> times, int status) {
        // Clearing first leaves at most one entry, so a call replaces the progress set by SetUp
        // instead of adding a second entry for the same chapter.
        auto& list = GlobalData::getGlobalData()->chapterInfoList;
        list.clear();
        if (!times) return;
        ChapterInfo info;
        info.chapter_id = kPrologueEnd;
        info.route = 0;
        info.times = *times;
        info.status = status;
        list.push_back(info);
    }

    // Ticks have a fixed length of 1/60 s, which makes animation times countable: 15 ticks are
    // 0.25 s.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine::Director::instance().tick(1.0f / 60);
    }

    // Opens the panel and waits until it has finished opening.
    void open(int variant = ConfigLayer::VARIANT_STORY) {
        panel_ = ConfigLayer::create();
        scene_->addChild(panel_, ConfigLayer::kStageDepth);
        panel_->disp([this](int code, int value) { reports_.emplace_back(code, value); }, variant);
        // The zoom fills 15 ticks and the state turns idle on the 16th. With fewer steps the
        // touches that follow would be ignored.
        step(16);
        ASSERT_EQ(panel_->getState(), ConfigLayer::STATE_IDLE);
    }
    std::shared_ptr<engine::Node> node(const char* name) const {
        return panel_->getLayoutRoot()->findChildByNameRecursive(name);
    }
    // Gives null both for a missing node and for a node that is not a button. The pointer is not
    // owning; the panel's tree keeps the button alive.
    engine::ui::Button* button(const char* name) const {
        return dynamic_cast<engine::ui::Button*>(node(name).get());
    }
    // Goes through the parent's current transform, so the point is right even while the panel is
    // still zooming. A missing node fails the test and gives a point outside the stage, so the
    // touch that follows presses nothing.
    engine::Vec2 centreOf(const char* name) const {
        auto n = node(name);
        EXPECT_NE(n, nullptr) << name;
        if (!n) return {-100, -100};
        return n->getParent()->convertToWorldSpace(n->getPosition());
    }
    // The touch id is the same for every phase, so that the dispatcher sees Began, Moved and Ended
    // as one finger.
    void touch(Phase phase, engine::Vec2 at) {
        engine::Director::instance().getEventDispatcher().dispatchTouch(phase, 1, at);
    }
    void tap(const char* name) {
        touch(Phase::Began, centreOf(name));
        touch(Phase::Ended, centreOf(name));
    }
    // A touch that begins on the button and ends off it.
    void slideOff(const char* name) {
        touch(Phase::Began, centreOf(name));
        touch(Phase::Moved, {5, 5});
        touch(Phase::Ended, {5, 5});
    }
    // Closes with the button and runs the closing to its end.
    void closeWith(const char* name) {
        // A failed ASSERT here leaves only this helper; the calling test goes on with its own
        // checks. The 17 steps cover the closing animation and the frame on which the panel
        // reports and leaves the scene.
        tap(name);
        ASSERT_EQ(panel_->getState(), ConfigLayer::STATE_CLOSING) << name;
        step(17);
    }
    // Sets the value directly instead of dragging, so it adds no button press to the sound count.
    void setSlider(int percent) {
        auto* slider = dynamic_cast<engine::ui::Slider*>(node("slider_msgwnd").get());
        ASSERT_NE(slider, nullptr);
        slider->setPercent(percent);
    }
    // The look is inverted: the selected button of a group is the one that is not highlighted, and
    // the others are. A missing button fails the test and counts as not selected.
    bool selected(const char* name) const {
        auto* b = button(name);
        EXPECT_NE(b, nullptr) << name;
        return b && !b->isHighlighted();
    }
    // Call it before the panel is created. The temporary stream is closed at the end of the
    // statement, so the file is complete when the layout is read.
    void writeLayout(const std::string& json) {
        std::ofstream(dir_ / "override" / ConfigLayer::kStoryLayout) << json;
    }

    std::filesystem::path dir_;
    engine::RecordingAudioEngine* audio_ = nullptr;
    std::shared_ptr<engine::Scene> scene_;
    std::shared_ptr<ConfigLayer> panel_;
    // Grows over all panels opened in one test; tests that loop over cases clear it before each
    // one.
    Reports reports_;
};

// Serves as both the starting state and the expected result of a case. An empty field means no key
// is written before, or no change is expected after; it is different from a stored false or 0.
struct StoredValues {
    std::optional<bool> bgm = std::nullopt;
    std::optional<bool> se = std::nullopt;
    std::optional<bool> notification = std::nullopt;
    std::optional<int> textWindow = std::nullopt;
    std::optional<int> textSpeed = std::nullopt;
};

// Writes only the fields that are set and removes nothing, so keys left from an earlier case must
// be removed by the caller.
void storeValues(const StoredValues& v) {
    auto& s = engine::SettingsStore::instance();
    if (v.bgm) s.setBool("bgm", *v.bgm);
    if (v.se) s.setBool("se", *v.se);
    if (v.notification) s.setBool("notification", *v.notification);
    if (v.textWindow) s.setInt("text_window", *v.textWindow);
    if (v.textSpeed) s.setInt("text_speed", *v.textSpeed);
}

// A report is a code with a value. The table uses 4 for BGM, 5 for sound effects, 8 for
// notification, 6 for opacity and 7 for text speed, followed by one close code: 1 my page, 2 story
// map, 3 log, 99 OK. Only values that differ from those shown at opening are reported and stored.
// Opacity runs from 0 to 255 while the slider works in percent, so 20 percent gives 255 * 20 / 100
// = 51. The speed buttons stand for 0, 128, 254 and 255.
TEST_F(ConfigLayerTest, ReportsWhatChangedThenTheCloseCode) {
    struct Case {
        const char* what;
        StoredValues before;
        std::vector<const char*> taps;
        std::optional<int> slider;
        const char* closeButton;
        Reports reports;
        StoredValues after; // keys that must hold these values; others absent unless in `before`
    } cases[] = {
        {"nothing touched", {}, {}, {}, "bt_ok", {{99, 0}}, {}},
        {"BGM off, to the my page", {}, {"bt_off_bgm"}, {}, "bt_mypage", {{4, 0}, {1, 0}}, {.bgm = false}},
        {"everything changed, to the story map",
         {},
         {"bt_txt_fast", "bt_off_notification", "bt_off_se", "bt_off_bgm"},
         20,
         "bt_storymap",
         // Always BGM, SE, notification, opacity, speed, whatever the order of the touches.
         {{4, 0}, {5, 0}, {8, 0}, {6, 51}, {7, 254}, {2, 0}},
         {.bgm = false, .se = false, .notification = false, .textWindow = 51, .textSpeed = 254}},
        {"switches turned back on",
         {.bgm = false, .se = false, .notification = false},
         {"bt_on_se", "bt_on_bgm", "bt_on_notification"},
         {},
         "bt_ok",
         {{4, 1}, {5, 1}, {8, 1}, {99, 0}},
         {.bgm = true, .se = true, .notification = true}},
        {"off and on again is no change", {}, {"bt_off_bgm", "bt_on_bgm"}, {}, "bt_ok", {{99, 0}}, {}},
        // 50 percent gives (int)(127.5 + 0.5) = 128, the stored value.
        {"opacity 128 survives the slider",
         {.textWindow = 128},
         {},
         {},
         "bt_ok",
         {{99, 0}},
         {.textWindow = 128}},
        {"opacity 0", {}, {}, 0, "bt_ok", {{6, 0}, {99, 0}}, {.textWindow = 0}},
        // A stored value out of range shows as full and is stored as shown.
        {"opacity out of range",
         {.textWindow = 1 << 30},
         {},
         {},
         "bt_ok",
         {{6, 255}, {99, 0}},
         {.textWindow = 255}},
        {"speed full", {}, {"bt_txt_full"}, {}, "bt_log", {{7, 255}, {3, 0}}, {.textSpeed = 255}},
        {"speed slow", {.textSpeed = 254}, {"bt_txt_slow"}, {}, "bt_ok", {{7, 0}, {99, 0}}, {.textSpeed = 0}},
        {"speed 200 kept without a speed touch",
         {.textSpeed = 200},
         {},
         {},
         "bt_ok",
         {{99, 0}},
         {.textSpeed = 200}},
        {"speed 200 replaced by a touch",
         {.textSpeed = 200},
         {"bt_txt_normal"},
         {},
         "bt_ok",
         {{7, 128}, {99, 0}},
         {.textSpeed = 128}},
        {"touching the selected speed is no change", {}, {"bt_txt_normal"}, {}, "bt_ok", {{99, 0}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one store, so each must start without the keys written by the one
        // before.
        for (const char* key : {"bgm", "se", "notification", "text_window", "text_speed"})
            store().remove(key);
        storeValues(c.before);
        reports_.clear();
        audio_->clearCalls();
        open();
        for (const char* name : c.taps)
            tap(name);
        if (c.slider) setSlider(*c.slider);
        closeWith(c.closeButton);
        EXPECT_EQ(reports_, c.reports);
        EXPECT_EQ(panel_->getParent(), nullptr); // removed once it has reported

        auto& s = store();
        auto checkBool = [&](const char* key, std::optional<bool> after, std::optional<bool> before) {
            // The condition asks whether the optional holds a value, not whether that value is
            // true. An expected false therefore still takes precedence over the starting value.
            auto expected = after ? after : before;
            // Presence is checked as well as the value: a setting that was neither stored before
            // nor changed must not be written with its default.
            EXPECT_EQ(s.has(key), expected.has_value()) << key;
            if (expected) {
                EXPECT_EQ(s.getBool(key), *expected) << key;
            }
        };
        auto checkInt = [&](const char* key, std::optional<int> after, std::optional<int> before) {
            auto expected = after ? after : before;
            EXPECT_EQ(s.has(key), expected.has_value()) << key;
            if (expected) {
                EXPECT_EQ(s.getInt(key), *expected) << key;
            }
        };
        checkBool("bgm", c.after.bgm, c.before.bgm);
        checkBool("se", c.after.se, c.before.se);
        checkBool("notification", c.after.notification, c.before.notification);
        checkInt("text_window", c.after.textWindow, c.before.textWindow);
        checkInt("text_speed", c.after.textSpeed, c.before.textSpeed);
        // Every press of a button plays sound effect 1.
        size_t effects = 0;
        for (const auto& call : audio_->calls())
            effects += call.call == engine::RecordingAudioEngine::Call::PlayEffect;
        // The extra one is the close button. The case with four taps and a slider move expects 5
        // effects, as the slider adds none.
        EXPECT_EQ(effects, c.taps.size() + 1);
    }
}

// Uses values that differ from the defaults for most settings, so that a panel showing its
// defaults would fail. Opacity 128 is 50.2 percent of 255 and shows as 50; speed 254 selects the
// fast button alone.
TEST_F(ConfigLayerTest, OpeningShowsTheStoredValues) {
    storeValues({.bgm = false, .se = true, .notification = false, .textWindow = 128, .textSpeed = 254});
    open();
    EXPECT_FALSE(selected("bt_on_bgm"));
    EXPECT_TRUE(selected("bt_off_bgm"));
    EXPECT_TRUE(selected("bt_on_se"));
    EXPECT_FALSE(selected("bt_off_se"));
    EXPECT_FALSE(selected("bt_on_notification"));
    EXPECT_TRUE(selected("bt_off_notification"));
    EXPECT_EQ(dynamic_cast<engine::ui::Slider*>(node("slider_msgwnd").get())->getPercent(), 50);
    EXPECT_FALSE(selected("bt_txt_slow"));
    EXPECT_FALSE(selected("bt_txt_normal"));
    EXPECT_TRUE(selected("bt_txt_fast"));
    EXPECT_FALSE(selected("bt_txt_full"));
}

// The store is empty, so the panel opens with BGM on and normal speed. A choice takes effect only
// when the touch ends on the button; a touch that leaves must also restore the look of both
// buttons of the pair.
TEST_F(ConfigLayerTest, SlidingOffAButtonLeavesTheChoiceAsItWas) {
    open();
    slideOff("bt_off_bgm");
    EXPECT_TRUE(selected("bt_on_bgm"));
    EXPECT_FALSE(selected("bt_off_bgm"));
    slideOff("bt_on_bgm"); // the selected one stays selected
    EXPECT_TRUE(selected("bt_on_bgm"));
    slideOff("bt_txt_fast");
    EXPECT_TRUE(selected("bt_txt_normal"));
    EXPECT_FALSE(selected("bt_txt_fast"));
    closeWith("bt_ok");
    EXPECT_EQ(reports_, (Reports{{99, 0}}));
}

// The prologue counts as finished after one play with status 0, or once a second play has begun,
// even if that one is still under way. With times 1 and status 2 the first play is still open, so
// the exits stay shut.
TEST_F(ConfigLayerTest, ExitButtonsWaitForTheEndOfThePrologue) {
    struct Case {
        const char* what;
        std::optional<int> times;
        int status;
        bool usable;
    } cases[] = {
        {"no progress entry", std::nullopt, 0, false},
        {"never played", 0, 0, false},
        {"first play not finished", 1, 2, false},
        {"played once to the end", 1, 0, true},
        {"played again", 2, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setPrologue(c.times, c.status);
        reports_.clear();
        open();
        for (const char* name : {"bt_mypage", "bt_storymap"}) {
            // An unusable exit stays on screen but is disabled and dimmed, unlike in the reduced
            // variant.
            EXPECT_TRUE(node(name)->isVisible()) << name;
            EXPECT_EQ(button(name)->isEnabled(), c.usable) << name;
            EXPECT_EQ(button(name)->isBright(), c.usable) << name;
        }
        tap("bt_mypage");
        EXPECT_EQ(panel_->getState(), c.usable ? ConfigLayer::STATE_CLOSING : ConfigLayer::STATE_IDLE);
        // The tap on a disabled exit has left the panel idle, so it still has to be closed with
        // OK. Either way a closing is running when the 17 steps begin.
        if (!c.usable) tap("bt_ok");
        step(17);
        EXPECT_EQ(reports_, (Reports{{c.usable ? 1 : 99, 0}}));
    }
}

TEST_F(ConfigLayerTest, ReducedVariantHasNoWayOut) {
    open(ConfigLayer::VARIANT_REDUCED);
    for (const char* name : {"bt_mypage", "bt_storymap", "bt_log"}) {
        auto n = node(name);
        // A button may be absent from the layout or merely hidden; both count as no way out.
        EXPECT_TRUE(!n || !n->isVisible()) << name;
    }
    tap("bt_off_se");
    closeWith("bt_ok");
    EXPECT_EQ(reports_, (Reports{{5, 0}, {99, 0}}));
    // The fallback is true, so false can only come from a stored value.
    EXPECT_FALSE(store().getBool("se", true));
}

// The Back key takes the same closing path as the OK button, so a pending change is reported
// before code 99.
TEST_F(ConfigLayerTest, BackKeyClosesWithOk) {
    open();
    tap("bt_off_bgm");
    auto& d = engine::Director::instance().getEventDispatcher();
    d.dispatchKey(engine::KeyCode::Back, true);
    d.dispatchKey(engine::KeyCode::Back, false);
    EXPECT_EQ(panel_->getState(), ConfigLayer::STATE_CLOSING);
    step(17);
    EXPECT_EQ(reports_, (Reports{{4, 0}, {99, 0}}));
}

// Pins the exact frames on which the state changes, so it calls disp itself rather than open(),
// which steps past the whole opening.
TEST_F(ConfigLayerTest, OpensInSixteenFramesClosesInSeventeenAndIgnoresCloseMeanwhile) {
    panel_ = ConfigLayer::create();
    scene_->addChild(panel_, ConfigLayer::kStageDepth);
    panel_->disp([this](int code, int value) { reports_.emplace_back(code, value); }, 0);
    // The zoom starts as a point at the centre of the 750 by 1334 stage, which is (375, 667), and
    // ends with the root at the origin.
    EXPECT_EQ(panel_->getLayoutRoot()->getScale(), 0);
    EXPECT_EQ(panel_->getLayoutRoot()->getPosition(), engine::Vec2(375, 667));
    step(15);
    EXPECT_EQ(panel_->getState(), ConfigLayer::STATE_OPENING);
    EXPECT_EQ(panel_->getLayoutRoot()->getPosition(), engine::Vec2(0, 0)); // the zoom takes 0.25 s
    // The zoom has already reached its end, but the state is still opening for one more frame, and
    // it is the state that decides whether a close is taken.
    panel_->close(99);
    EXPECT_EQ(panel_->getState(), ConfigLayer::STATE_OPENING);
    step(1);
    EXPECT_EQ(panel_->getState(), ConfigLayer::STATE_IDLE);
    // Code 0 is not a close code, so it is ignored even when the panel is idle.
    panel_->close(0);
    EXPECT_EQ(panel_->getState(), ConfigLayer::STATE_IDLE);

    panel_->close(2);
    panel_->close(1); // ignored while closing
    step(16);
    // After 16 frames nothing has been reported yet; the report and the removal from the scene
    // both happen on the 17th.
    EXPECT_TRUE(reports_.empty());
    EXPECT_NE(panel_->getParent(), nullptr);
    step(1);
    EXPECT_EQ(reports_, (Reports{{2, 0}}));
    EXPECT_EQ(panel_->getParent(), nullptr);
    // The fixture's shared pointer keeps the panel alive after its removal, so the call reaches a
    // valid but finished object.
    panel_->close(99); // a closed panel reports nothing more
    step(20);
    EXPECT_EQ(reports_, (Reports{{2, 0}}));
}

// A listener on a node at depth 40 stands in for the story and counts the touches that get
// through. The panel must hold them back from the first frame of opening to the last of closing,
// also where it has no button.
TEST_F(ConfigLayerTest, TouchesReachNeitherTheStoryNorTheButtonsWhileZooming) {
    auto story = engine::Node::create();
    scene_->addChild(story, 40);
    int storyTouches = 0;
    auto listener = engine::EventListenerTouchOneByOne::create();
    // The comma expression counts the touch and then returns true, so the listener claims it.
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) { return ++storyTouches, true; };
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener,
                                                                                             story.get());

    panel_ = ConfigLayer::create();
    scene_->addChild(panel_, ConfigLayer::kStageDepth);
    panel_->disp([this](int code, int value) { reports_.emplace_back(code, value); }, 0);
    step(14); // nearly full size, still opening
    tap("bt_off_bgm");
    EXPECT_TRUE(selected("bt_on_bgm"));
    // Frames 15 and 16 finish the opening, and the same tap that was ignored before now works.
    step(2);
    tap("bt_off_bgm");
    EXPECT_TRUE(selected("bt_off_bgm"));
    touch(Phase::Began, {20, 20});
    touch(Phase::Ended, {20, 20});
    tap("bt_ok");
    step(2);
    tap("bt_on_bgm"); // while closing
    EXPECT_TRUE(selected("bt_off_bgm"));
    // Together with the two steps after the OK tap this makes the 17 frames of closing.
    step(15);
    EXPECT_EQ(reports_, (Reports{{4, 0}, {99, 0}}));
    EXPECT_EQ(storyTouches, 0);
    touch(Phase::Began, {20, 20});
    touch(Phase::Ended, {20, 20});
    // Only Began is counted, so one touch after the panel has gone adds exactly one.
    EXPECT_EQ(storyTouches, 1);
}

TEST_F(ConfigLayerTest, MissingButtonsKeepTheirSettingsUnreported) {
    // A lone "on" button (its partner missing), three of the four speed
    // buttons and no slider.
    writeLayout(R"({"version": 1, "root": {"kind": "node", "size": [750, 1334], "children": [
        {"kind": "button", "name": "bt_on_bgm", "position": [300, 900], "size": [100, 60]},
        {"kind": "button", "name": "bt_txt_slow", "position": [100, 500], "size": [100, 60]},
        {"kind": "button", "name": "bt_txt_normal", "position": [250, 500], "size": [100, 60]},
        {"kind": "button", "name": "bt_txt_fast", "position": [400, 500], "size": [100, 60]},
        {"kind": "button", "name": "bt_ok", "position": [375, 200], "size": [200, 80]}]}})");
    // Every stored value differs from its default, so a lost or overwritten one would show. The
    // taps below would change BGM and speed if their groups were complete; with a partner missing
    // the whole group is left out.
    storeValues({.bgm = false, .textWindow = 40, .textSpeed = 200});
    open();
    tap("bt_on_bgm");
    tap("bt_txt_fast");
    closeWith("bt_ok");
    EXPECT_EQ(reports_, (Reports{{99, 0}}));
    EXPECT_FALSE(store().getBool("bgm", true));
    EXPECT_EQ(store().getInt("text_window"), 40);
    EXPECT_EQ(store().getInt("text_speed"), 200);
}

// Without a layout there are no buttons, yet opening and closing keep their timing. The key
// release alone is enough to close, so the player is not stuck in an empty panel.
TEST_F(ConfigLayerTest, UnreadableLayoutStillClosesOnTheBackKey) {
    writeLayout("{ not a layout");
    panel_ = ConfigLayer::create();
    scene_->addChild(panel_, ConfigLayer::kStageDepth);
    panel_->disp([this](int code, int value) { reports_.emplace_back(code, value); }, 0);
    step(16);
    auto& d = engine::Director::instance().getEventDispatcher();
    d.dispatchKey(engine::KeyCode::Back, false);
    step(17);
    EXPECT_EQ(reports_, (Reports{{99, 0}}));
}

} // namespace
