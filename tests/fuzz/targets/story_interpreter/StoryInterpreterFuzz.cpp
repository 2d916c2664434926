// Runs the interpreter over any bytes as a compiled script for a bounded
// number of frames, with taps and choices, so that no script can crash it,
// read outside its buffer or hang it.
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/story/AdvGame.h"
#include "src/story/VibrateManager.h"
#include "tests/fuzz/targets/story_interpreter/RepeatWatch.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kInstructionsPerFrame = 2000;
// A script that redraws characters in a loop would otherwise spend seconds
// per frame under the sanitizers; a looping script shows no more after its
// first rounds, so a frame gets little time.
constexpr std::chrono::microseconds kTimePerFrame{250};

void setUpOnce() {
    static const bool done = [] {
        engine::FileUtils::instance().setWritablePath("/tmp/velmont-fuzz-story/");
        engine::SettingsStore::openInstance(":memory:");
        // The desktop host logs and keeps every vibration; a fuzzing run would fill it.
        VibrateManager::getInstance()->setVibrateSwitch(false);
        // Inputs name missing pictures by the hundred; their lines are
        // written only when a run asks for them with VELMONT_LOG.
        engine::setLogToStderr(std::getenv("VELMONT_LOG") != nullptr);
        // A stage on a layer once, so that the font look-up fills
        // fontconfig's caches before the first input and the leak check
        // sees only what an input keeps.
        auto layer = engine::Node::create();
        AdvGame game;
        game.prepare(layer.get(), AdvGame::KIND_CHAPTER);
        return true;
    }();
    (void)done;
}

} // namespace

// fontconfig keeps a few blocks of its first font match past FcFini; they
// are the library's, not the interpreter's.
extern "C" const char* __lsan_default_suppressions() { // NOLINT(bugprone-reserved-identifier)
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    // Header byte 1 picks the stage: bit 0 a search script (held until
    // released), bit 1 a layer, so that the window draws with its labels.
    const uint8_t stage = size > 1 ? data[1] : 0;
    auto layer = (stage & 2) != 0 ? engine::Node::create() : nullptr;
    AdvGame game;
    game.prepare(layer.get(), (stage & 1) != 0 ? AdvGame::KIND_SEARCH : AdvGame::KIND_CHAPTER);
    game.loadScriptBuffer(std::vector<uint8_t>(data, data + size));
    game.setInstructionBudget(kInstructionsPerFrame);
    game.setTimeBudget(kTimePerFrame);
    game.setRandomSeed(static_cast<uint32_t>(size));
    game.setPhaseScript();
    story_fuzz::playFrames(game);
    // Every input reports its missing pictures once, and ends with the heap
    // it began with (new texts kept would make libFuzzer run it again for
    // its leak check).
    engine::forgetLoggedOnce();
    return 0;
}
