#pragma once

// The title scene on the headless host: a scratch data folder whose
// downloaded-content root holds the demo's title page and terms texts, the
// demo content in the search paths, a recording audio engine, fresh global
// state and, when asked for, the reference game server on loopback. Scene
// changes are recorded, not made, so the title scene stays on screen.
#include "engine/audio/RecordingAudioEngine.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Director.h"
#include "engine/core/Trace.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "server/GameServer.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/net/ReceiveData.h"
#include "src/net/ReceiveDataBodyGetCode.h"
#include "src/platform/CommonUtil.h"
#include "src/platform/NVCAgreementBridge.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/ServerConditionHandler.h"
#include "src/scenes/TitleScene.h"
#include "src/story/AudioHelper.h"
#include "src/ui/InputBlockLayer.h"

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
#include <vector>

namespace titletest {

namespace fs = std::filesystem;

inline std::string sourceDir() {
    const char* source = std::getenv("VELMONT_SOURCE_DIR");
    return source ? source : ".";
}

inline fs::path demoLocal() {
    return fs::path(VELMONT_DEMO_CONTENT) / "local";
}

class TitleFixture : public testing::Test {
protected:
    static constexpr int kDataVersion = 1;
    static constexpr int kTermsVersion = 1; // the demo server's agreement version

    void SetUp() override {
        static std::atomic<int> serial{0};
        dir_ = fs::temp_directory_path() /
               ("velmont-title-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data/assets/images");
        fs::create_directories(dir_ / "server-root");
        fs::copy(demoLocal() / "images/top", dir_ / "data/assets/images/top", fs::copy_options::recursive);
        fs::copy(demoLocal() / "text", dir_ / "data/assets/text", fs::copy_options::recursive);

        auto& files = engine::FileUtils::instance();
        files.setWritablePath((dir_ / "data").string() + "/");
        files.setSearchPaths({demoLocal().string() + "/"});
        engine::SettingsStore::openInstance((dir_ / "data/settings.sqlite").string());
        platform::NVCAgreementBridge::resetAgreement();
        engine::TextureCache::instance().removeAllTextures();
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        audio_ = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
        *AudioHelper::getInstance() = AudioHelper();
        resetGlobal();
        AppUtil::reset();
        ServerConditionHandler::reset();
        NetAPI::setNetAPIErrorCallback([this](int code) { conditions_.push_back(code); });
        AppUtil::setChangeSceneHook([this](int phase, int type) {
            changes_.push_back({phase, type});
            return false;
        });
        engine::Trace::setSink([this](const engine::TraceEvent& event) {
            if (event.kind() == "api") apis_.push_back(event.fields().front().second);
        });
        host_ = std::make_unique<engine::HeadlessHost>();
        host_->director().reset();
    }

    void TearDown() override {
        if (host_) {
            host_->director().reset();
        }
        host_.reset();
        engine::Trace::setSink(nullptr);
        if (game_) {
            game_->stop();
        }
        Config::appUrl.clear();
        Config::contUrl.clear();
        ServerConditionHandler::reset();
        AppUtil::reset();
        NetAPI::setNetAPIErrorCallback(nullptr);
        engine::FileUtils::instance().setSearchPaths({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A fresh process: the global state as the start-up leaves it, from the
    // settings store.
    void resetGlobal() {
        GlobalData& global = *GlobalData::getGlobalData();
        global = GlobalData();
        LocalSettings().loadInto(global);
        global.setDataVersion(kDataVersion);
        global.setAgreementFileVersion(kTermsVersion);
        global.setPhase(GlobalData::PHASE_TITLE);
    }

    void startServer() {
        server::ServerConfig config;
        config.contentRoot = (dir_ / "server-root").string();
        config.masterDir = sourceDir() + "/content/demo/master";
        config.secretKey = "title-test-key-0123456789";
        config.dataVersion = kDataVersion;
        game_ = std::make_unique<server::GameServer>(config);
        std::string error;
        ASSERT_TRUE(game_->start(error)) << error;
        ASSERT_TRUE(Config::setAppUrl(game_->appUrl(), error)) << error;
    }

    // Nothing listens there: every request fails, and the tests hand the
    // scene its replies themselves.
    void useNoServer() {
        std::string error;
        ASSERT_TRUE(Config::setAppUrl("http://127.0.0.1:9/application", error)) << error;
    }

    std::shared_ptr<TitleScene> runTitle() {
        auto scene = TitleScene::create();
        host_->director().runWithScene(scene);
        host_->step(1);
        return scene;
    }

    // Frames, with real time for transfers, until `done`; false after
    // `seconds` of wall time.
    bool stepUntil(const std::function<bool()>& done, int seconds = 20) {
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

    // Server operations sent and answered so far ("user/register").
    int requestsOf(const std::string& operation) const {
        int count = 0;
        for (const auto& api : apis_) {
            count += api == engine::TraceEvent::quote(operation) ? 1 : 0;
        }
        return count;
    }

    engine::HeadlessServices& services() { return host_->services(); }

    // The boxes shown so far whose title is `title`.
    int boxesTitled(const std::string& title) {
        int count = 0;
        for (const auto& dialog : services().dialogs()) {
            count += dialog.title == title ? 1 : 0;
        }
        return count;
    }

    // A tap at the centre of `node`.
    void tap(const engine::Node& node) {
        const engine::Vec2 at = node.getParent()->convertToWorldSpace(node.getPosition());
        host_->touchBegan(at);
        host_->touchEnded(at);
    }

    int effectsPlayed() const {
        int count = 0;
        for (const auto& record : audio_->calls()) {
            count += record.call == engine::RecordingAudioEngine::Call::PlayEffect ? 1 : 0;
        }
        return count;
    }

    // The scene starts idle behind its input block: it is ready once a title
    // list with a session has come and nothing is awaited any more.
    static bool isReady(const TitleScene& scene) {
        return scene.getState() == TitleScene::STATE_IDLE && !scene.titleButtons().empty() &&
               !GlobalData::getGlobalData()->sessionId.empty() && !scene.inputBlock()->isBlocking();
    }

    // Runs a new device's road to the idle title screen (terms agreed).
    std::shared_ptr<TitleScene> registerDevice() {
        services().answerDialog(0);
        auto scene = runTitle();
        EXPECT_TRUE(stepUntil([&] { return isReady(*scene); })) << "state " << scene->getState();
        return scene;
    }

    // Moves the account of the device in the global state to another device
    // (its session must be live), as the take-over screen of that device does.
    void takeOverCurrentAccount() {
        std::string code;
        bool answered = false;
        NetAPI::getCode([&](ReceiveData* data) {
            answered = true;
            ASSERT_EQ(data->errorCode, 0);
            code = data->getBody<ReceiveDataBodyGetCode>()->userCode.code;
        });
        ASSERT_TRUE(stepUntil([&] { return answered; }));
        ASSERT_FALSE(code.empty());
        answered = false;
        int error = -1;
        NetAPI::useCode(
            [&](ReceiveData* data) {
                answered = true;
                error = data->errorCode;
            },
            "another-device-0001", code);
        ASSERT_TRUE(stepUntil([&] { return answered; }));
        ASSERT_EQ(error, 0);
    }

    struct Change {
        int phase;
        int type;
    };

    fs::path dir_;
    engine::RecordingAudioEngine* audio_ = nullptr;
    std::unique_ptr<engine::HeadlessHost> host_;
    std::unique_ptr<server::GameServer> game_;
    std::vector<int> conditions_;
    std::vector<std::string> apis_; // JSON-quoted operation names
    std::vector<Change> changes_;
};

} // namespace titletest
