#pragma once

#include "engine/core/Node.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/data/GlobalData.h"
#include "src/story/AdvGame.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <gtest/gtest.h>

#include "tests/support/TestName.h"
#include <filesystem>
#include <string>
#include <vector>

// Compiles assembly through the authors' assembler; fails the test on errors.
inline std::vector<uint8_t> assembleOrFail(const std::string& source, std::optional<uint8_t> mask = {}) {
    scenario::AsmOptions options;
    options.mask = mask;
    auto result = scenario::assemble(source, options);
    EXPECT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0].toString());
    return result.bytes;
}

// An interpreter on a fresh settings store and writable folder, without a
// scene: the stage logic runs, nothing is drawn.
class StoryTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("velmont-story-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::FileUtils::instance().setWritablePath(dir_.string() + "/");
        engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
        *GlobalData::getGlobalData() = GlobalData();
    }

    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Prepares the interpreter for `kind` and gives it the compiled source.
    void load(const std::string& source, int kind = AdvGame::KIND_CHAPTER) {
        game.prepare(nullptr, kind);
        game.loadScriptBuffer(assembleOrFail(source));
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            game.update(1.0f / 60.0f);
    }

    // Updates until the phase is `phase`; the number of updates it took, or
    // -1 after `limit` updates.
    int stepUntilPhase(int phase, int limit = 10000) {
        for (int i = 1; i <= limit; ++i) {
            step();
            if (game.gamePhase == phase) return i;
        }
        return -1;
    }

    void tap() { game.touched = 1; }

    std::filesystem::path dir_;
    AdvGame game;
};
