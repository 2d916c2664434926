#pragma once

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "src/data/GlobalData.h"
#include "src/platform/PlatformUtil.h"

#include <gtest/gtest.h>

#include "tests/support/TestName.h"
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>

// A running scene on the headless host over a downloaded-content root of
// the test's own, where the fixture writes solid-colour pictures.
class StageTest : public testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("velmont-stage-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::FileUtils::instance().setWritablePath(dir_.string() + "/");
        engine::FileUtils::instance().setSearchPaths({PlatformUtil::getCachePath()});
        engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
        *GlobalData::getGlobalData() = GlobalData();
        GlobalData::getGlobalData()->titleId = 1;
        engine::TextureCache::instance().removeAllTextures();
        engine::HeadlessHost::Options options;
        options.renderEveryFrame = false;
        host_ = std::make_unique<engine::HeadlessHost>(options);
        scene_ = engine::Scene::create();
        host_->director().runWithScene(scene_);
        host_->step(1);
    }

    void TearDown() override {
        host_->director().reset();
        host_.reset();
        scene_.reset();
        engine::TextureCache::instance().removeAllTextures();
        engine::FileUtils::instance().setSearchPaths({});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string cache() const { return PlatformUtil::getCachePath(); }

    // A picture of one colour in the downloaded content.
    void writePicture(const std::string& relative, int width, int height, engine::Color4B color) {
        ASSERT_TRUE(engine::Image(width, height, color).writePng(cache() + relative)) << relative;
    }
    void writeImage(const std::string& relative, const engine::Image& image) {
        ASSERT_TRUE(image.writePng(cache() + relative)) << relative;
    }

    // Runs the controller's tick as the interpreter does, once in the frame
    // of the call and then once per frame after the engine's step, until
    // the controller is idle; the number of ticks, or -1 after `limit`.
    // The engine's step of the next frame follows, so the screen shows what
    // the reader sees when the script goes on.
    template <class Controller> int ticksUntilIdle(Controller& c, int limit = 600) {
        for (int i = 1; i <= limit; ++i) {
            c.update(kFrame);
            host_->step(1);
            if (!c.isBusy()) return i;
        }
        return -1;
    }

    // `count` frames: tick, then the engine's step (so the next tick is in
    // the next frame).
    template <class Controller> void ticks(Controller& c, int count) {
        for (int i = 0; i < count; ++i) {
            c.update(kFrame);
            host_->step(1);
        }
    }

    engine::Color4B pixel(float x, float y) {
        host_->render();
        return host_->pixelAtDesign({x, y});
    }

    std::filesystem::path dir_;
    std::unique_ptr<engine::HeadlessHost> host_;
    std::shared_ptr<engine::Scene> scene_;
};

inline bool closeTo(engine::Color4B a, engine::Color4B b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

namespace engine {
inline std::ostream& operator<<(std::ostream& out, const Color4B& c) {
    return out << "(" << static_cast<int>(c.r) << ", " << static_cast<int>(c.g) << ", "
               << static_cast<int>(c.b) << ", " << static_cast<int>(c.a) << ")";
}
} // namespace engine

inline const engine::Color4B kRed{255, 0, 0, 255};
inline const engine::Color4B kGreen{0, 255, 0, 255};
inline const engine::Color4B kBlue{0, 0, 255, 255};
inline const engine::Color4B kBlack{0, 0, 0, 255};
inline const engine::Color4B kWhite{255, 255, 255, 255};
