// Plays the demo chapter in the window host with auto-play, as the desktop
// program's chapter mode does, answering every choice with its first item
// (auto-play stops at choices). bench/window_chapter/run.sh runs it under a
// virtual display and measures the process from outside; this program
// writes what the frame loop did (VELMONT_FRAME_STATS, see FrameStats).
//   window_chapter_bench --content ROOT --data-dir DIR [--software] [--max-frames N]
// The content folder is linked into the data folder, not copied, so that a
// start costs what the window and the first scene cost.
#include "app/ChapterPlayer.h"
#include "engine/audio/SdlMixerAudioEngine.h"
#include "engine/backends/sdl/SdlHost.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/data/GlobalData.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/AdvGame.h"
#include "src/story/AudioHelper.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    std::string content, dataDir;
    bool software = false;
    long maxFrames = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--content" && v) {
            content = argv[++i];
        } else if (a == "--data-dir" && v) {
            dataDir = argv[++i];
        } else if (a == "--max-frames" && v) {
            maxFrames = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--software") {
            software = true;
        } else {
            std::fprintf(stderr, "usage: window_chapter_bench --content ROOT --data-dir DIR [--software] "
                                 "[--max-frames N]\n");
            return 2;
        }
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    if (content.empty() || dataDir.empty() || !fs::is_directory(content, ec)) {
        std::fprintf(stderr, "window_chapter_bench: --content (a folder) and --data-dir are needed\n");
        return 2;
    }
    fs::create_directories(dataDir, ec);
    engine::FileUtils::instance().setWritablePath(dataDir + "/");
    engine::SettingsStore::openInstance(dataDir + "/settings.sqlite");
    engine::SettingsStore::instance().setBool("auto_play", true);
    const std::string cache = PlatformUtil::getCachePath();
    const fs::path link = fs::path(cache).parent_path();
    if (!fs::exists(link, ec)) fs::create_directory_symlink(fs::absolute(content), link, ec);
    if (ec) {
        std::fprintf(stderr, "window_chapter_bench: cannot link the content: %s\n", ec.message().c_str());
        return 2;
    }
    engine::FileUtils::instance().addSearchPath(cache, true);
    GlobalData::getGlobalData()->userInfo.nicknames[1] = "ユイ";

    engine::SdlHost::Options options;
    options.softwareRendering = software;
    options.maxFrames = static_cast<uint64_t>(maxFrames > 0 ? maxFrames : 0);
    engine::SdlHost host(options);
    std::string error;
    if (!host.open(&error)) {
        std::fprintf(stderr, "window_chapter_bench: no window: %s\n", error.c_str());
        return 3;
    }
    engine::AudioEngine::setInstance(std::make_unique<engine::SdlMixerAudioEngine>());

    auto scene = engine::Scene::create();
    auto player = ChapterPlayer::create({1, 2, 1, 3});
    player->onTicket = [&](int ticket) {
        if (ticket == 0) host.director().end();
    };
    // A choice is answered as soon as it takes touches.
    player->schedule(
        [weak = std::weak_ptr<ChapterPlayer>(player)](float) {
            if (auto p = weak.lock(); p && p->game()) p->game()->choose(0);
        },
        0, "choose");
    scene->addChild(player);
    host.director().runWithScene(scene);
    const uint64_t frames = host.run();
    std::printf("window_chapter_bench: %s, %llu frames\n", host.rendererName().c_str(),
                static_cast<unsigned long long>(frames));
    host.director().reset();
    return 0;
}
