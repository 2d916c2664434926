#pragma once

// The app frame on the headless host: a scratch data folder (its settings
// store and downloaded-content root), a recording audio engine, fresh global
// state, and the demo's layouts in the search paths.
#include "engine/audio/RecordingAudioEngine.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "src/data/GlobalData.h"
#include "src/net/NetAPI.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/ServerConditionHandler.h"
#include "src/scenes/WebViewFactory.h"
#include "src/story/AudioHelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace scenetest {

namespace fs = std::filesystem;

inline std::string sourceDir() {
    const char* source = std::getenv("VELMONT_SOURCE_DIR");
    return source ? source : ".";
}

class SceneFixture : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> serial{0};
        dir_ = fs::temp_directory_path() /
               ("velmont-scenes-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data");
        fs::create_directories(dir_ / "packaged");
        auto& files = engine::FileUtils::instance();
        files.setWritablePath((dir_ / "data").string() + "/");
        files.setSearchPaths({(dir_ / "packaged").string() + "/", sourceDir() + "/content/demo/files/"});
        engine::SettingsStore::openInstance((dir_ / "data/settings.sqlite").string());
        engine::TextureCache::instance().removeAllTextures();
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        audio_ = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
        *AudioHelper::getInstance() = AudioHelper();
        *GlobalData::getGlobalData() = GlobalData();
        AppUtil::reset();
        ServerConditionHandler::reset();
        host_ = std::make_unique<engine::HeadlessHost>();
        host_->director().reset();
    }

    void TearDown() override {
        if (host_) {
            host_->director().reset();
        }
        // The shared view goes while the host and the browser still run.
        WebViewFactory::reset();
        host_.reset();
        ServerConditionHandler::reset();
        AppUtil::reset();
        NetAPI::setNetAPIErrorCallback(nullptr);
        engine::FileUtils::instance().setSearchPaths({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string cachePath() const { return (dir_ / "data/assets").string() + "/"; }

    // A plain scene running in the given phase.
    std::shared_ptr<engine::Scene> runPlainScene(int phase) {
        GlobalData::getGlobalData()->setPhase(phase);
        auto scene = engine::Scene::create();
        scene->setName("PlainScene");
        host_->director().runWithScene(scene);
        host_->step(1);
        return scene;
    }

    std::string runningSceneName() {
        auto* running = host_->director().getRunningScene();
        return running ? running->getName() : std::string();
    }

    // Frames, with real time for transfers, until `done`; false after
    // `seconds` of wall time.
    bool stepUntil(const std::function<bool()>& done, int seconds = 30) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline || host_->director().isEndRequested()) {
                return done();
            }
            host_->step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Runs frames until a transition has handed over its scene.
    void settleScene() {
        for (int i = 0; i < 120 && !host_->director().isEndRequested(); ++i) {
            host_->step(1);
        }
    }

    fs::path dir_;
    engine::RecordingAudioEngine* audio_ = nullptr;
    std::unique_ptr<engine::HeadlessHost> host_;
};

} // namespace scenetest
