/*
 * Gives layout tests a running scene and real picture files to load by name. Set-up writes the
 * pictures to a folder, adds it to the process-wide search paths and starts the scene; tear-down
 * undoes the changes to shared state. A derived fixture that overrides SetUp must call this one
 * first, since loading pictures depends on it.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/TextureCache.h"
#include "tests/support/TestName.h"

// A headless host with a running scene, and a folder of small pictures on
// the search path: "red.png" (20 x 10), "green.png" (30 x 30), "blue.png"
// (8 x 8).
class LayoutFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("velmont-layout-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               testsupport::currentTestName());
        std::filesystem::create_directories(dir);
        engine::Image(20, 10, {255, 0, 0, 255}).writePng((dir / "red.png").string());
        engine::Image(30, 30, {0, 255, 0, 255}).writePng((dir / "green.png").string());
        engine::Image(8, 8, {0, 0, 255, 255}).writePng((dir / "blue.png").string());
        // Saved before the folder is added, so that tear-down restores the list without it.
        savedPaths = engine::FileUtils::instance().searchPaths();
        engine::FileUtils::instance().addSearchPath(dir.string() + "/", true);
        scene = engine::Scene::create();
        host.director().runWithScene(scene);
        host.step(1);
    }
    void TearDown() override {
        engine::FileUtils::instance().setSearchPaths(savedPaths);
        // The cache outlives the test, and the next one writes pictures with the same names.
        engine::TextureCache::instance().removeAllTextures();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The name may contain folders, which are made as needed. As the base folder is a search path,
    // the same relative name can then be given to the loader.
    void writeFile(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((dir / name).parent_path());
        engine::FileUtils::instance().writeAtomically((dir / name).string(), text);
    }

    engine::HeadlessHost host;
    std::shared_ptr<engine::Scene> scene;
    std::filesystem::path dir;
    std::vector<std::string> savedPaths;
};
