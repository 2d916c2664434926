// The story UI layout comes with the downloaded content: whatever the file
// "images/adv/AdvScene2.csb" holds (any node kinds under the names the
// interpreter looks for, nodes missing, a broken file), preparing the stage,
// playing text, menus and choices over it, and touching where its buttons
// are never crashes.
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/data/GlobalData.h"
#include "src/story/AdvGame.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Kept apart from folder()'s string, which is destroyed before the exit
// handlers that were registered while it was made run.
std::filesystem::path& folderToRemove() {
    static auto* path = new std::filesystem::path;
    return *path;
}

const std::string& folder() {
    static const std::string dir = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("velmont-fuzz-story-ui-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "images/adv");
        // One folder per process: a run leaves none behind in the temp folder.
        folderToRemove() = path;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folderToRemove(), ignored);
        });
        engine::FileUtils::instance().setWritablePath(path.string() + "/");
        engine::FileUtils::instance().setSearchPaths({path.string() + "/"});
        engine::SettingsStore::openInstance(":memory:");
        // Every input logs a score of lines (pictures the fuzzed layout names
        // but the folder lacks, a broken layout); they are written only when
        // a run asks for them with VELMONT_LOG.
        engine::setLogToStderr(std::getenv("VELMONT_LOG") != nullptr);
        return path.string();
    }();
    return dir;
}

const std::vector<uint8_t>& script() {
    static const std::vector<uint8_t> bytes = scenario::assemble(R"(
    MENU 3
    NP "名前"
    TEXT "text"
    PF
    MENU 1
    WAIT 3, 1
    MENU 0
    SELECT 1, "どうする？"
    PUSH1
    SELECT_SET done, 0, "a"
    SELECT_EXEC
done:
    END
)")
                                                  .bytes;
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = folder();
    auto& director = engine::Director::instance();
    // What one input set up goes with it; the next starts from the same place.
    if (director.getRunningScene() || director.getEventDispatcher().listenerCount() != 0) {
        std::fprintf(stderr, "story_ui: an input left its scene or listeners behind\n");
        std::abort();
    }
    const std::string layout = dir + "/images/adv/AdvScene2.csb";
    // A new file, not the old one cut to nothing: the file system writes a
    // file truncated and rewritten out to disk when it is closed.
    std::error_code ignored;
    std::filesystem::remove(layout, ignored);
    std::ofstream(layout, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    engine::SettingsStore::instance().setBool("auto_play", size % 2 == 0);
    engine::SettingsStore::instance().setInt("text_window", static_cast<int>(size % 300));

    director.reset();
    auto scene = engine::Scene::create();
    director.runWithScene(scene);
    director.tick(1.0f / 60);
    {
        AdvGame game;
        game.prepare(scene.get(), AdvGame::KIND_CHAPTER);
        game.loadScriptBuffer(script());
        const engine::Vec2 points[] = {{650, 370}, {470, 1250}, {640, 1250},
                                       {375, 667}, {375, 180},  {445, 500}};
        auto& events = director.getEventDispatcher();
        for (int frame = 0; frame < 60; ++frame) {
            const engine::Vec2 at = points[static_cast<size_t>(frame) % std::size(points)];
            events.dispatchTouch(engine::EventDispatcher::TouchPhase::Began, 1, at);
            events.dispatchTouch(engine::EventDispatcher::TouchPhase::Ended, 1, at);
            director.tick(1.0f / 60);
            game.update(1.0f / 60);
            game.choose(0);
            if (frame == 30) game.onConfigResult(6, static_cast<int>(size));
        }
    }
    director.reset();
    // Missing pictures are reported once per input, as in the interpreter target.
    engine::forgetLoggedOnce();
    return 0;
}
