/*
 * Sets up what tests of the choice screens share: a headless host with a running scene and one
 * layer, a temporary folder of pictures and layouts, and an audio engine that records its calls.
 * Tests add their nodes to the layer, send touches through the host and then count the recorded
 * press sounds. Search paths, textures and the audio engine belong to the whole process, so
 * tear-down puts them back or renews them for the next test.
 */
#pragma once

#include "engine/audio/RecordingAudioEngine.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Layer.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "src/story/AudioHelper.h"
#include "src/story/ChoiceLayout.h"

#include <gtest/gtest.h>

#include "tests/support/TestName.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A headless host running a scene with one layer, the demo content's choice
// layouts and plain pictures of the sizes the layouts expect on the search
// path, and a recording audio engine.
class ChoiceFixture : public ::testing::Test {
protected:
    static constexpr float kVisibleWidth = 750;

    void SetUp() override {
        // Process id and test name together keep tests apart, also when several processes run at
        // the same time. Leftovers of an earlier run under the same name are removed first.
        dir = std::filesystem::temp_directory_path() /
              ("velmont-choice-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        std::filesystem::remove_all(dir);
        picture("images/adv/btn_select.png", 600, 110);
        picture("images/adv/btn_select_on.png", 600, 110);
        picture("images/adv/dialog_window.png", 640, 420);
        picture("images/adv/btn_ok.png", 240, 90);
        picture("images/adv/btn_ok_on.png", 240, 90);
        picture("images/adv/btn_cancel.png", 240, 90);
        picture("images/adv/btn_cancel_on.png", 240, 90);
        picture("images/adv/btn_close.png", 64, 64);
        picture("images/adv/btn_psycho_select.png", 640, 160);
        picture("images/adv/btn_psycho_select_on.png", 640, 160);
        picture("images/clue/0007.png", 80, 80);
        const char* source = std::getenv("VELMONT_SOURCE_DIR");
        // A fatal failure in SetUp() makes the test framework skip the test body, so no test runs
        // without its layouts.
        ASSERT_NE(source, nullptr) << "VELMONT_SOURCE_DIR is set by ctest";
        for (const char* name : {"SelectScene.csb", "SelectConfirmDialog.csb"}) {
            std::ifstream in(std::filesystem::path(source) / "content/demo/files/images/adv" / name);
            ASSERT_TRUE(in) << name;
            std::stringstream text;
            text << in.rdbuf();
            // The layouts are copied next to the generated pictures, so one search path serves
            // both.
            writeFile(std::string("images/adv/") + name, text.str());
        }
        // Saved before the temporary folder is added, so that TearDown() can restore the list as
        // it was.
        savedPaths = engine::FileUtils::instance().searchPaths();
        engine::FileUtils::instance().addSearchPath(dir.string() + "/", true);

        auto recording = std::make_unique<engine::RecordingAudioEngine>();
        // The engine singleton takes ownership below; this pointer is valid until TearDown()
        // installs another engine.
        audio = recording.get();
        engine::AudioEngine::setInstance(std::move(recording));

        scene = engine::Scene::create();
        layer = engine::Layer::create();
        scene->addChild(layer);
        host.director().runWithScene(scene);
        host.step(1);
    }

    void TearDown() override {
        host.director().reset();
        engine::FileUtils::instance().setSearchPaths(savedPaths);
        engine::TextureCache::instance().removeAllTextures();
        // A fresh recorder replaces this test's one, so calls made later do not mix with its
        // record.
        engine::AudioEngine::setInstance(std::make_unique<engine::RecordingAudioEngine>());
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void picture(const std::string& name, int width, int height) {
        // Creates the folders in the name first, so callers can pass paths such as
        // "images/clue/0007.png" directly.
        std::filesystem::create_directories((dir / name).parent_path());
        engine::Image(width, height, {200, 200, 200, 255}).writePng((dir / name).string());
    }

    void writeFile(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name) << text;
    }

    // A finger put down at `from` and lifted at `to`, between frames.
    void touch(engine::Vec2 from, engine::Vec2 to) {
        // No frame is stepped between the two phases. Different points for `from` and `to` act out
        // a finger that slides off a button before it is lifted.
        host.touchBegan(from);
        host.touchEnded(to);
    }
    void tap(engine::Vec2 at) { touch(at, at); }
    void tap(const engine::Node* node) {
        // On null this records a failure and returns before the node is dereferenced; the calling
        // test goes on.
        ASSERT_NE(node, nullptr);
        tap(ChoiceLayout::worldCentre(*node));
    }

    // Sound effect 1 (the press sound) plays this many times.
    size_t pressSounds() const {
        size_t n = 0;
        // Counts over the whole record so far, so a test that wants the sounds of one tap compares
        // the number before and after. Matching the end of the path leaves the folder in front of
        // it open.
        for (const auto& record : audio->calls())
            n += record.call == engine::RecordingAudioEngine::Call::PlayEffect &&
                 record.path.ends_with("sound/se/se_001.mp3");
        return n;
    }

    // Declared first and therefore destroyed last, after the scene and layer that ran in it.
    engine::HeadlessHost host;
    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<engine::Layer> layer;
    engine::RecordingAudioEngine* audio = nullptr;
    std::filesystem::path dir;
    std::vector<std::string> savedPaths;
};
