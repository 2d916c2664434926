/*
 * Gives each test its own writable folder, puts the process-wide singletons back to a known state
 * and drives the engine frame by frame. The order in SetUp matters: paths, stores and server
 * addresses are in place before the host and the scene exist. A test then adds its layer to
 * scene_, calls frame() or frameUntil() so that replies land and time passes, and reads what the
 * callbacks collected in changes_ and conditions_. The singletons outlive a single test, so
 * TearDown resets the helpers that were given callbacks into the fixture; a derived class drops
 * its own nodes first and calls it last.
 */
#pragma once

#include "StoryServer.h"

#include "engine/audio/RecordingAudioEngine.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Director.h"
#include "engine/core/PendingWork.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/ServerConditionHandler.h"
#include "src/story/AudioHelper.h"

#include <gtest/gtest.h>

#include "tests/support/TestName.h"
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A headless host on the demo content (the built one: layouts and pictures), a fresh cache and settings
// store, a loopback game and content server, and the scene switch hooked so
// that a test sees where a scene wanted to go.
class SceneFixture : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        // The process id and the test name keep the folders of tests that run at the same time
        // apart.
        dir_ = fs::temp_directory_path() /
               ("velmont-story-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        // Leftovers of a run that ended before its TearDown would otherwise count as cached files.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const std::string content = std::string(VELMONT_DEMO_CONTENT) + "/local/";
        ASSERT_TRUE(fs::exists(content)) << "the demo content is not built";
        auto& files = engine::FileUtils::instance();
        files.setWritablePath(dir_.string() + "/");
        fs::create_directories(PlatformUtil::getCachePath());
        files.setSearchPaths({PlatformUtil::getCachePath(), content});
        engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
        engine::TextureCache::instance().removeAllTextures();
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        // The raw pointer is taken before ownership moves to the engine. It is good only while
        // this instance stays installed.
        audio_ = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
        *AudioHelper::getInstance() = AudioHelper();

        *GlobalData::getGlobalData() = GlobalData();
        GlobalData::getGlobalData()->setPhase(GlobalData::PHASE_STORY_PLAY);
        std::string error;
        ASSERT_TRUE(Config::setAppUrl(server_.appUrl(), error)) << error;
        ASSERT_TRUE(Config::setContUrl(server_.contUrl(), error)) << error;
        // The callback captures this, so TearDown has to take it back before the fixture is gone.
        NetAPI::setNetAPIErrorCallback([this](int code) { conditions_.push_back(code); });
        ServerConditionHandler::reset();
        AppUtil::setChangeSceneHook([this](int phase, int) {
            changes_.push_back(phase);
            return false;
        });

        engine::HeadlessHost::Options options;
        options.renderEveryFrame = false;
        host_ = std::make_unique<engine::HeadlessHost>(options);
        scene_ = engine::Scene::create();
        host_->director().runWithScene(scene_);
        // One frame runs here, so a test starts with the scene already handed to the director.
        frame();
    }

    void TearDown() override {
        // The fixture's own reference to the scene goes first, then the director's, then the host
        // that owns the director.
        scene_.reset();
        host_->director().reset();
        host_.reset();
        AppUtil::reset();
        NetAPI::setNetAPIErrorCallback(nullptr);
        ServerConditionHandler::reset();
        engine::FileUtils::instance().setSearchPaths({});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // One frame, after every reply and download under way has arrived.
    void frame(int count = 1) {
        for (int i = 0; i < count; ++i) {
            // Waiting before the step makes replies visible in that very frame, whatever the speed
            // of the machine. Each wait is given 5000 ms.
            engine::PendingWork::waitIdle(std::chrono::milliseconds(5000));
            host_->step(1);
        }
    }
    // Frames until `done` (at most `limit`); true when it came.
    bool frameUntil(const std::function<bool()>& done, int limit = 2000) {
        // The condition is checked before each frame, so one that already holds costs no frame.
        // The check after the loop covers the last frame: with a limit of 400 there are up to 400
        // frames and 401 checks.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    // Writes `bytes` at `relative` below the downloaded-content root.
    void writeCache(const std::string& relative, const std::string& bytes) {
        const auto path = std::filesystem::path(PlatformUtil::getCachePath()) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is closed and complete when the statement ends.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    bool cached(const std::string& relative) const {
        return std::filesystem::exists(std::filesystem::path(PlatformUtil::getCachePath()) / relative);
    }

    void touchAt(engine::Vec2 at) {
        // No frame runs between the two events, so a tap falls entirely between two frames.
        host_->touchBegan(at);
        host_->touchEnded(at);
    }
    void pressBack() { host_->pressKey(engine::KeyCode::Back); }
    // Centre of a node in world space.
    static engine::Vec2 centreOf(const engine::Node& node) {
        // A position is given in the parent's space, so the parent converts it; a node without a
        // parent is taken as it stands.
        return node.getParent() ? node.getParent()->convertToWorldSpace(node.getPosition())
                                : node.getPosition();
    }

    std::filesystem::path dir_;
    // Being a member, the server already listens when SetUp asks for its addresses.
    StoryServer server_;
    std::unique_ptr<engine::HeadlessHost> host_;
    std::shared_ptr<engine::Scene> scene_;
    // Not owned: the engine holds the recorder.
    engine::RecordingAudioEngine* audio_ = nullptr;
    std::vector<int> changes_;
    std::vector<int> conditions_;
};
