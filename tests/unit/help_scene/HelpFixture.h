/*
 * Prepares the process-wide state that help screens depend on and records what they do. SetUp()
 * replaces the file paths, settings, audio engine and global data before it creates the host, then
 * installs the hook that fills `changes_`. A test fills the map with setHelp(), starts a scene
 * with run() and drives it with tap(), drag() or pressBack(), which step frames themselves, so
 * results can be compared as soon as they return. TearDown() lets go of the host before it resets
 * the rest and deletes the folder.
 */
#pragma once

// A help or tutorial screen on the headless host: the demo's layouts in the
// search paths, a scratch data folder, fresh global state, and the scene
// switch hooked so that a test sees each change a screen asks for (the
// screen itself stays on).
#include "engine/audio/RecordingAudioEngine.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "src/data/GlobalData.h"
#include "src/data/Help.h"
#include "src/scenes/AppUtil.h"
#include "src/story/AudioHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace helptest {

namespace fs = std::filesystem;

struct Change {
    int phase;
    int type;
    bool operator==(const Change& other) const { return phase == other.phase && type == other.type; }
};

// It sits in the namespace of Change so that GoogleTest finds it by argument-dependent lookup and
// prints failures as "(phase, type)".
inline std::ostream& operator<<(std::ostream& out, const Change& change) {
    return out << "(" << change.phase << ", " << change.type << ")";
}

inline Help entry(int id, int parent, int title, short no, short type, std::string caption,
                  std::string description = "") {
    Help help;
    help.help_id = id;
    help.parent_help_id = parent;
    help.title_id = title;
    help.no = no;
    help.type = type;
    help.caption = std::move(caption);
    help.description = std::move(description);
    return help;
}

class HelpFixture : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> serial{0};
        // The process id separates test programs running at once, the serial the tests within one.
        // A folder left by an earlier process with the same id is removed first.
        dir_ = fs::temp_directory_path() /
               ("velmont-help-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        fs::create_directories(dir_ / "override");
        const char* source = std::getenv("VELMONT_SOURCE_DIR");
        // A fatal failure here leaves SetUp() before the host exists, which is why TearDown()
        // checks `host_` for null.
        ASSERT_NE(source, nullptr);
        auto& files = engine::FileUtils::instance();
        files.setWritablePath((dir_ / "data").string() + "/");
        files.setSearchPaths(
            {(dir_ / "override").string() + "/", std::string(source) + "/content/demo/files/"});
        engine::SettingsStore::openInstance((dir_ / "data/settings.sqlite").string());
        engine::TextureCache::instance().removeAllTextures();
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        // Ownership moves to the engine below; the raw pointer is kept for reading the recorded
        // calls and is valid only while that instance stays installed.
        audio_ = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
        *AudioHelper::getInstance() = AudioHelper();
        *GlobalData::getGlobalData() = GlobalData();
        AppUtil::reset();
        host_ = std::make_unique<engine::HeadlessHost>();
        host_->director().reset();
        // The lambda captures `this`, so the hook is good only for the lifetime of this fixture.
        AppUtil::setChangeSceneHook([this](int phase, int type) {
            changes_.push_back({phase, type});
            return false;
        });
    }

    void TearDown() override {
        if (host_) {
            host_->director().reset();
        }
        host_.reset();
        AppUtil::reset();
        engine::FileUtils::instance().setSearchPaths({});
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be deleted does
        // not fail the test.
        fs::remove_all(dir_, ec);
    }

    static void setHelp(const std::vector<Help>& entries) {
        auto& map = GlobalData::getGlobalData()->helpMap;
        map.clear();
        for (const Help& help : entries) {
            // The key is the id minus one, so entry 10 is stored under 9. Of two entries with the
            // same id the later one wins.
            map[help.help_id - 1] = help;
        }
    }

    // Runs `scene` in `phase` and lets it settle for a frame.
    void run(int phase, std::shared_ptr<engine::Scene> scene) {
        GlobalData::getGlobalData()->setPhase(phase);
        host_->director().runWithScene(std::move(scene));
        host_->step(1);
    }

    // A tap at design units, then a frame.
    void tap(float x, float y) {
        // The frame between press and release lets the screen update while the finger is down.
        host_->touchBegan({x, y});
        host_->step(1);
        host_->touchEnded({x, y});
        host_->step(1);
    }

    // A finger dragged from (x1, y) to (x2, y) over `frames` frames.
    void drag(float x1, float x2, float y, int frames) {
        host_->touchBegan({x1, y});
        host_->step(1);
        for (int i = 1; i <= frames; ++i) {
            // Equal parts that end exactly on x2: from 0 to 100 in 4 frames gives 25, 50, 75 and
            // 100.
            host_->touchMoved({x1 + (x2 - x1) * static_cast<float>(i) / static_cast<float>(frames), y});
            host_->step(1);
        }
        host_->touchEnded({x2, y});
        host_->step(1);
    }

    void pressBack() {
        host_->pressKey(engine::KeyCode::Back);
        host_->step(1);
    }

    // Times sound effect 1 (the button sound) was played.
    int buttonSounds() const {
        // Effects are recognised by part of their path, so the folder and the file extension do
        // not matter.
        const auto calls = audio_->calls();
        return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const auto& call) {
            return call.call == engine::RecordingAudioEngine::Call::PlayEffect &&
                   call.path.find("se_001") != std::string::npos;
        }));
    }

    const std::vector<std::string>& openedUrls() { return host_->services().openedUrls(); }

    fs::path dir_;
    engine::RecordingAudioEngine* audio_ = nullptr;
    std::unique_ptr<engine::HeadlessHost> host_;
    std::vector<Change> changes_;
};

} // namespace helptest
