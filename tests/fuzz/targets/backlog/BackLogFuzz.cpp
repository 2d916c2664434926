// Opens the backlog on a text log made of any bytes (lines as a script could
// log them, with escapes, lone lead bytes and over-long lines), scrolls it
// and closes it, so that no logged text can crash the backlog.
#include "engine/audio/RecordingAudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/ui/ScrollView.h"
#include "src/story/AdvGame.h"
#include "src/story/BackLogLayer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The layer's own nodes (its close menu, its 112 line controllers, its
// listeners) are the same for every input: they are built once (the menu at
// the first opening). Each input adds the idle layer to a fresh scene and
// opens it; closing drops all the log put in (labels, view, bar), so the
// next input starts from the same layer.
struct Fixture {
    std::shared_ptr<BackLogLayer> layer;
    size_t idleChildren = 0; // known after the first input
    bool opened = false;
};

Fixture& setUpOnce() {
    static Fixture fixture = [] {
        const std::string dir = "/tmp/velmont-fuzz-backlog/";
        engine::FileUtils::instance().setWritablePath(dir);
        engine::SettingsStore::openInstance(":memory:");
        // The pictures, so that the close button and the scroll bar exist too.
        for (const char* name : {BackLogLayer::kClosePicture, BackLogLayer::kClosePressedPicture,
                                 BackLogLayer::kBasePicture, "images/scrollbar_vertical.png"}) {
            std::filesystem::create_directories(std::filesystem::path(dir + name).parent_path());
            engine::Image(10, 20, {255, 255, 255, 255}).writePng(dir + name);
        }
        engine::FileUtils::instance().setSearchPaths({dir});
        // Font look-up fills fontconfig's caches once; do it before the
        // first input so that the leak check sees only what an input keeps.
        engine::Label::createWithTTF(engine::TTFConfig(BackLogLayer::kFontFile, BackLogLayer::kFontSize),
                                     "a");
        return Fixture{BackLogLayer::create()};
    }();
    return fixture;
}

void step(int frames) {
    for (int i = 0; i < frames; ++i)
        engine::Director::instance().tick(1.0f / 60);
}

} // namespace

// fontconfig keeps a few blocks of its first font match past FcFini; they
// are the library's, not the log window's. The sanitizer runtime looks the
// hook up by this reserved name.
extern "C" const char* __lsan_default_suppressions() { // NOLINT(bugprone-reserved-identifier)
    return "leak:libfontconfig.so\n";
}

// Byte 0 and 1: the text-log counter (little-endian, signed 16 bits); the
// rest: log lines separated by '\n', filling the ring column by column.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& fixture = setUpOnce();
    // Something an earlier log left on the layer would make this input's
    // result depend on it.
    if (fixture.layer->isActive() || fixture.layer->getParent() ||
        (fixture.opened && fixture.layer->getChildrenCount() != fixture.idleChildren))
        std::abort();
    const std::shared_ptr<BackLogLayer> backLog = fixture.layer;
    // A fresh stand-in audio engine: the default one keeps every call, so
    // each input (the close button plays a sound) would end with more
    // memory than it began with, and libFuzzer would scan the whole heap
    // for leaks after every input.
    engine::AudioEngine::setInstance(std::make_unique<engine::RecordingAudioEngine>());
    AdvGame game;
    const int16_t counter = size >= 2 ? static_cast<int16_t>(data[0] | data[1] << 8) : 0;
    game.textLogCounter = counter;
    size_t slot = 0;
    std::string line;
    for (size_t i = 2;
         i < size && slot < static_cast<size_t>(AdvGame::kTextLogSize) * AdvGame::kTextLogColumns; ++i) {
        if (data[i] == '\n') {
            game.textLog[slot / AdvGame::kTextLogColumns][slot % AdvGame::kTextLogColumns] = line;
            line.clear();
            ++slot;
        } else {
            line.push_back(static_cast<char>(data[i]));
        }
    }

    auto& director = engine::Director::instance();
    director.reset();
    auto scene = engine::Scene::create();
    director.runWithScene(scene);
    step(1);
    scene->addChild(backLog, BackLogLayer::kStageDepth);
    backLog->show(&game);
    step(17);
    if (auto* view = backLog->getScrollView()) {
        view->scrollToTop();
        view->scrollToBottom();
    }
    backLog->menuCloseCallback();
    step(17);
    // Off the scene before it ends; added to the next input's scene, the
    // layer and its button listen again.
    backLog->removeFromParent();
    director.reset();
    if (!fixture.opened) {
        fixture.opened = true;
        fixture.idleChildren = backLog->getChildrenCount();
    }
    return 0;
}
