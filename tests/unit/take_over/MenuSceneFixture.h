/*
 * Gives each test a private folder and points the process-wide singletons at it, so that tests
 * sharing one process do not see each other's settings, textures or scenes. SetUp also installs
 * hooks that fill the vectors at the end of the class, and the counting helpers and tests read
 * their results from there. A test first picks startServer() or useNoServer(), then hands its
 * scene to run(), sends input, and moves time on with step() or stepUntil(). TearDown takes the
 * hooks out again, since they hold a pointer to the fixture.
 */
#pragma once

// A front scene of the menu on the headless host: a scratch data folder, the
// demo's downloaded content in the search paths, a recording audio engine,
// fresh global state, the log and the trace recorded and, when asked for,
// the reference game server on loopback. Scene changes are recorded, not
// made, so the scene under test stays on screen.
#include "engine/audio/RecordingAudioEngine.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Trace.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "server/GameServer.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/ServerConditionHandler.h"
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
#include <vector>

namespace menutest {

namespace fs = std::filesystem;

inline std::string sourceDir() {
    // Without the variable, paths are taken relative to the working directory.
    const char* source = std::getenv("VELMONT_SOURCE_DIR");
    return source ? source : ".";
}

inline fs::path demoLocal() {
    return fs::path(VELMONT_DEMO_CONTENT) / "local";
}

class MenuSceneFixture : public testing::Test {
protected:
    static constexpr int kDataVersion = 1;

    void SetUp() override {
        // Shared by all tests of the process, so that together with the process id each SetUp gets
        // a folder of its own.
        static std::atomic<int> serial{0};
        dir_ = fs::temp_directory_path() /
               ("velmont-menu-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "data/assets");
        fs::create_directories(dir_ / "server-root");

        auto& files = engine::FileUtils::instance();
        // Files are written below the scratch folder while look-ups go to the demo content, so a
        // test does not change the content it reads.
        files.setWritablePath((dir_ / "data").string() + "/");
        files.setSearchPaths({demoLocal().string() + "/"});
        engine::SettingsStore::openInstance((dir_ / "data/settings.sqlite").string());
        engine::TextureCache::instance().removeAllTextures();
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        // The engine takes over ownership on the next line; this plain pointer is kept for reading
        // the calls and is valid as long as that instance stays set.
        audio_ = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
        *AudioHelper::getInstance() = AudioHelper();
        GlobalData& global = *GlobalData::getGlobalData();
        // The global object is reset in place, then filled from the new settings store, so this
        // must come after openInstance().
        global = GlobalData();
        LocalSettings().loadInto(global);
        // The same number goes to the server in startServer(), so that both sides agree on the
        // data version.
        global.setDataVersion(kDataVersion);
        AppUtil::reset();
        ServerConditionHandler::reset();
        NetAPI::setNetAPIErrorCallback([this](int code) { conditions_.push_back(code); });
        AppUtil::setChangeSceneHook([this](int phase, int type) {
            changes_.push_back({phase, type});
            // False keeps the change from being carried out. The scene stays, which lets a test
            // check that it asks just once.
            return false;
        });
        engine::Trace::setSink([this](const engine::TraceEvent& event) {
            // The first field of an "api" event holds the operation name, still in its JSON
            // quotes.
            if (event.kind() == "api") apis_.push_back(event.fields().front().second);
        });
        engine::setLogHook([this](engine::LogLevel, std::string_view line) { logs_.emplace_back(line); });
        host_ = std::make_unique<engine::HeadlessHost>();
        host_->director().reset();
    }

    void TearDown() override {
        // The scene goes first, while the host, the hooks and the fixture they write to still
        // exist. The null checks cover a SetUp that stopped early.
        if (host_) host_->director().reset();
        host_.reset();
        // The hooks capture this, so they must be gone before the fixture is destroyed; a later
        // log line would otherwise write to a dead object.
        engine::setLogHook(nullptr);
        engine::Trace::setSink(nullptr);
        if (game_) game_->stop();
        Config::appUrl.clear();
        Config::contUrl.clear();
        ServerConditionHandler::reset();
        AppUtil::reset();
        NetAPI::setNetAPIErrorCallback(nullptr);
        engine::FileUtils::instance().setSearchPaths({});
        std::error_code ec;
        // Gives the owner access to the folder again in case a test took it away, since remove_all
        // could not empty it otherwise.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    void startServer() {
        server::ServerConfig config;
        config.contentRoot = (dir_ / "server-root").string();
        config.masterDir = sourceDir() + "/content/demo/master";
        config.secretKey = "menu-test-key-0123456789";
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

    template <class SceneT> std::shared_ptr<SceneT> run(std::shared_ptr<SceneT> scene) {
        host_->director().runWithScene(scene);
        // Steps the scene's first frame, so tests that count frames start from one and not from
        // zero.
        host_->step(1);
        return scene;
    }

    // Frames, with real time for transfers, until `done`; false after
    // `seconds` of wall time.
    bool stepUntil(const std::function<bool()>& done, int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            // The condition gets a last look at the deadline. It is also checked before the first
            // frame, so a wait for something already true steps nothing.
            if (std::chrono::steady_clock::now() > deadline) return done();
            host_->step(1);
            // The frames are not tied to the clock, so without this pause the loop would spin
            // through them while the server's threads still work on a reply.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Server operations answered so far ("user/useCode").
    int requestsOf(const std::string& operation) const {
        // The recorded names keep their quotes, so the wanted name is quoted the same way before
        // comparing; the bare text would match nothing.
        int count = 0;
        for (const auto& api : apis_)
            count += api == engine::TraceEvent::quote(operation) ? 1 : 0;
        return count;
    }

    bool logged(const std::string& part) const {
        for (const auto& line : logs_)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    engine::HeadlessServices& services() { return host_->services(); }

    // A tap at the centre of `node`.
    void tap(const engine::Node& node) {
        // A node's position is given in its parent's space, so the parent converts it; a node
        // without a parent cannot be tapped. No frame is stepped here, which is left to the
        // caller.
        const engine::Vec2 at = node.getParent()->convertToWorldSpace(node.getPosition());
        host_->touchBegan(at);
        host_->touchEnded(at);
    }

    int effectsPlayed() const {
        int count = 0;
        for (const auto& record : audio_->calls())
            count += record.call == engine::RecordingAudioEngine::Call::PlayEffect ? 1 : 0;
        return count;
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
    std::vector<std::string> logs_;
    std::vector<Change> changes_;
};

} // namespace menutest
