/*
 * Gives the map tests a complete environment: a temporary content folder, a local reply server, a
 * recording audio engine and a headless host. Much of what SetUp changes is process-wide
 * (GlobalData, FileUtils, settings, audio, the scene hook), so it is reset or replaced for each
 * test. A test fills GlobalData, writes layouts and sets the server's reply, then calls start(),
 * drives the scene with tap(), drag() and frames(), and waits with settle() or frameUntil().
 * Results are read from the scene, changes_, conditions_, the server and the audio log.
 */
#pragma once

#include "tests/unit/net/LocalReplyServer.h"

#include "engine/audio/RecordingAudioEngine.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/StoryMapBase.h"
#include "src/story/AudioHelper.h"

#include <gtest/gtest.h>

#include "tests/support/TestName.h"
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// A headless host with a fresh downloaded-content root that holds the demo
// title's maps (c001) and whatever maps a test writes (title 9), a loopback
// game server that records the requests and answers what the test set, and
// the scene switch hooked so that a test sees where a map wanted to go.
class MapFixture : public testing::Test {
protected:
    static constexpr int kFixtureTitle = 9;
    // The number goes into the default page file names, so the character chosen in
    // useFixtureTitle() and the files written must both use it.
    static constexpr int kFixtureCharacter = 4;

    void SetUp() override {
        namespace fs = std::filesystem;
        // Process id and test name keep tests that run at the same time out of each other's
        // folders.
        dir_ = fs::temp_directory_path() /
               ("velmont-maps-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const char* source = std::getenv("VELMONT_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        auto& files = engine::FileUtils::instance();
        files.setWritablePath(dir_.string() + "/");
        const fs::path cache = PlatformUtil::getCachePath();
        fs::create_directories(cache / "c001/images/map");
        for (const auto& entry :
             fs::directory_iterator(fs::path(source) / "content/demo/files/c001/images/map")) {
            // copy_file without options throws if the target exists, so the cache folder must not
            // hold these pictures yet.
            fs::copy_file(entry.path(), cache / "c001/images/map" / entry.path().filename());
        }
        // The downloaded-content root is listed ahead of the demo content, and the demo folder
        // stays listed for whatever the test did not write.
        files.setSearchPaths({cache.string(), std::string(source) + "/content/demo/files/"});
        // The scroll bar's picture (the demo draws its pictures at build time).
        fs::create_directories(cache / "images");
        ASSERT_TRUE(engine::Image(10, 20, engine::Color4B{255, 255, 255, 200})
                        .writePng((cache / "images/scrollbar_vertical.png").string()));
        engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
        // The texture cache outlives a test; pictures loaded by an earlier one are dropped here.
        engine::TextureCache::instance().removeAllTextures();
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        // The raw pointer has to be taken before the move, which leaves `audio` empty.
        audio_ = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
        *AudioHelper::getInstance() = AudioHelper();

        GlobalData& data = *GlobalData::getGlobalData();
        // The reset comes before the phase and title are set, since the assignment would overwrite
        // them.
        data = GlobalData();
        data.setPhase(GlobalData::PHASE_STORY_MAP);
        data.setTitleId(1);
        std::string error;
        ASSERT_TRUE(Config::setAppUrl(server_.base() + "/application", error)) << error;
        // This callback and the scene hook below capture the fixture, so TearDown has to take them
        // out before the fixture is destroyed.
        NetAPI::setNetAPIErrorCallback([this](int code) { conditions_.push_back(code); });
        AppUtil::setChangeSceneHook([this](int phase, int) {
            changes_.push_back(phase);
            return false;
        });
        engine::HeadlessHost::Options options;
        // Frames run without drawing. A test that compares pixels must call render() on the host
        // itself.
        options.renderEveryFrame = false;
        host_ = std::make_unique<engine::HeadlessHost>(options);
    }

    void TearDown() override {
        // The fixture's and the director's hold on the scene end while the host still exists; the
        // host goes after them.
        scene_.reset();
        host_->director().reset();
        host_.reset();
        AppUtil::reset();
        NetAPI::setNetAPIErrorCallback(nullptr);
        engine::FileUtils::instance().setSearchPaths({});
        // The error_code overload keeps a failed clean-up from throwing.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Runs `scene` and waits out the start-up pause.
    template <class SceneType>
    std::shared_ptr<SceneType> start(std::shared_ptr<SceneType> scene, bool idle = true) {
        // Holding the scene here keeps it alive for the test even if the caller drops the returned
        // pointer.
        scene_ = scene;
        host_->director().runWithScene(scene);
        host_->step(1);
        // Pass idle = false to look at the map while its start-up pause still runs; only the first
        // frame has been stepped then.
        if (idle) {
            host_->step(StoryMapBase::kStartFrames);
            EXPECT_EQ(scene->getState(), StoryMapBase::STATE_IDLE);
        }
        return scene;
    }

    void frames(int count) { host_->step(count); }
    // Frames (letting replies arrive between them) until `done`, at most about five seconds.
    bool frameUntil(const std::function<bool()>& done) {
        // 1000 rounds of 5 ms make the five seconds. The condition is checked before each step, so
        // one that already holds costs no frame, and once more after the last step.
        for (int i = 0; i < 1000; ++i) {
            if (done()) return true;
            host_->step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // Lets the page view finish a turn (0.3 s) and any reply arrive.
    void settle(const StoryMapBase& scene) {
        // 20 frames at 60 a second are 0.33 s, just past the turn.
        frames(20);
        // Waits for the end of STATE_BUSY, not for STATE_IDLE, and drops the result: after a
        // timeout it is the caller's own checks that fail.
        frameUntil([&] { return scene.getState() != StoryMapBase::STATE_BUSY; });
    }

    // Writes a file below the downloaded-content root.
    void writeCache(const std::string& relative, const std::string& text) {
        const auto path = std::filesystem::path(PlatformUtil::getCachePath()) / relative;
        std::filesystem::create_directories(path.parent_path());
        // Opening the stream truncates, so writing the same name again replaces the file. Tests
        // use this to change or break a layout.
        std::ofstream(path, std::ios::binary) << text;
    }

    // A root layout for title 9 with tabs numbered `tabs` (each 240 x 80 on one row).
    void writeFixtureRoot(const std::vector<int>& tabs, const char* file = "StoryMapScene.csb") {
        std::string children =
            R"({"kind":"imageView","name":"header","size":[750,100],"position":[375,1284]},)"
            R"({"kind":"button","name":"bt_return","size":[110,70],"position":[70,1284]})";
        // Tabs sit 250 apart (x = 125, 375, 625 for tabs 1 to 3), each with a hidden badge 100 to
        // the right of its centre. Every piece starts with its own comma, so an empty `tabs` still
        // gives valid JSON.
        for (int tab : tabs) {
            char node[256];
            std::snprintf(
                node, sizeof node,
                R"(,{"kind":"button","name":"tab_%03d","size":[240,80],"position":[%d,1174]})"
                R"(,{"kind":"sprite","name":"badge_%03d","size":[30,30],"position":[%d,1200],"visible":false})",
                tab, 125 + 250 * (tab - 1), tab, 225 + 250 * (tab - 1));
            children += node;
        }
        writeCache(fixtureFile(file),
                   R"({"version":1,"root":{"kind":"node","name":"root","size":[750,1334],"children":[)" +
                       children + "]}}");
    }
    // A page of `height` for tab `tag` of the fixture character with the given nodes (JSON).
    void writeFixturePage(int tag, int height, const std::string& nodes,
                          const std::string& file = std::string()) {
        char name[64];
        // Tag 1 gives StoryMapPage_4_01.csb; a non-empty `file` replaces this name.
        std::snprintf(name, sizeof name, "StoryMapPage_%d_%02d.csb", kFixtureCharacter, tag);
        writeCache(fixtureFile(file.empty() ? name : file),
                   R"({"version":1,"root":{"kind":"node","name":"page","size":[750,)" +
                       std::to_string(height) + R"(],"children":[)" + nodes + "]}}");
    }
    // The node has no comma around it; callers that join several put one between them.
    static std::string buttonNode(const std::string& name, int x, int y) {
        return R"({"kind":"button","name":")" + name + R"(","size":[200,80],"position":[)" +
               std::to_string(x) + "," + std::to_string(y) + "]}";
    }
    // The folder is the title number in three digits, so it must change together with
    // kFixtureTitle.
    static std::string fixtureFile(const std::string& name) { return "c009/images/map/" + name; }
    void useFixtureTitle() {
        GlobalData::getGlobalData()->setTitleId(kFixtureTitle);
        GlobalData::getGlobalData()->setCharacterId(kFixtureCharacter);
    }

    // Routes count from 0 and branches from 1: the record for branch 3 has route 2. Records are
    // appended without a look for an existing one.
    static void addChapterInfo(int chapter, int route, int status = 0, int times = 0) {
        ChapterInfo info;
        info.chapter_id = chapter;
        info.route = route;
        info.status = status;
        info.times = times;
        GlobalData::getGlobalData()->chapterInfoList.push_back(info);
    }
    static void addEvent(int event, bool isNew) {
        EventInfo info;
        info.event_id = event;
        info.is_new = isNew ? 1 : 0;
        GlobalData::getGlobalData()->eventInfoList.push_back(info);
    }

    // The first node named `name` on the page at `page` of the scene's page view.
    static std::shared_ptr<engine::Node> onPage(const StoryMapBase& scene, size_t page,
                                                const std::string& name) {
        auto* node = scene.getPageView()->getPage(page);
        return node ? node->findChildByNameRecursive(name) : nullptr;
    }
    // The widget named `name` on page `page`; a missing one fails the test.
    static engine::ui::Widget& widgetOnPage(const StoryMapBase& scene, size_t page, const std::string& name) {
        // The reference does not own the widget; it is good only while the scene's tree holds it.
        return must(std::dynamic_pointer_cast<engine::ui::Widget>(onPage(scene, page, name)).get(), name);
    }
    static engine::ui::Widget& tab(const StoryMapBase& scene, int number) {
        char name[16];
        std::snprintf(name, sizeof name, "tab_%03d", number);
        return must(scene.getRootLayout()->findChildByNameRecursive<engine::ui::Widget>(name).get(), name);
    }
    // Throws because gtest's ASSERT macros can't be used in a function that returns a value. The
    // exception ends the test and is reported as a failure.
    template <class T> static T& must(T* node, const std::string& name) {
        if (!node) throw std::runtime_error("no node " + name);
        return *node;
    }
    static size_t currentPage(const StoryMapBase& scene) {
        return static_cast<size_t>(scene.getPageView()->getCurrentPageIndex());
    }
    // The position is given in the parent's space and has to be converted for a touch. It is the
    // centre only of a node anchored in its middle.
    static engine::Vec2 centreOf(const engine::Node& node) {
        return node.getParent() ? node.getParent()->convertToWorldSpace(node.getPosition())
                                : node.getPosition();
    }
    // No frame runs between press and release, so a test can check the state the press itself set
    // before the next frame changes it.
    void tap(const engine::Node& node) {
        auto at = centreOf(node);
        host_->touchBegan(at);
        host_->touchEnded(at);
    }
    // One finger from `from` by `by`, a move per frame in `steps` parts.
    void drag(engine::Vec2 from, engine::Vec2 by, int steps = 8) {
        host_->touchBegan(from);
        for (int i = 1; i <= steps; ++i) {
            // Part i ends at i / steps of the way: -160 in 8 steps moves 20 to the left per frame.
            host_->touchMoved(from + by * (static_cast<float>(i) / static_cast<float>(steps)));
            host_->step(1);
        }
        host_->touchEnded(from + by);
    }

    // Sound effect 1 (every press) played so far.
    size_t buttonSounds() const {
        size_t count = 0;
        for (const auto& call : audio_->calls())
            if (call.call == engine::RecordingAudioEngine::Call::PlayEffect &&
                call.path.ends_with("se_001.mp3"))
                ++count;
        return count;
    }

    size_t eventUpdates() {
        size_t count = 0;
        // Counts requests by their exact path, so other calls to the server do not disturb the
        // number.
        for (const auto& seen : server_.seen())
            if (seen.path == "/application/user/updateEvent") ++count;
        return count;
    }

    std::filesystem::path dir_;
    LocalReplyServer server_;
    std::unique_ptr<engine::HeadlessHost> host_;
    std::shared_ptr<engine::Scene> scene_;
    // Not owned: the object belongs to the audio engine slot it was moved into in SetUp.
    engine::RecordingAudioEngine* audio_ = nullptr;
    // Phases the scenes asked for, in order; the hook adds one entry per request.
    std::vector<int> changes_;
    std::vector<int> conditions_;
};
