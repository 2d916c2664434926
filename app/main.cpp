// velmont: plays a chapter of a title in a window, ticket after ticket.
//   velmont --content ROOT [--title N] [--chapter N] [--first N] [--tickets N]
//           [--nickname TEXT] [--data-dir DIR] [--software] [--max-frames N]
// The mouse is the finger, Escape the back key. Exit codes: 0 the chapter
// was played (or the window closed), 2 bad arguments, 3 no display.
#include "app/ChapterPlayer.h"
#include "engine/audio/SdlMixerAudioEngine.h"
#include "engine/backends/sdl/SdlHost.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/AudioHelper.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kUsage =
    "usage: velmont --content ROOT [--title N] [--chapter N] [--first N] [--tickets N]\n"
    "               [--nickname TEXT] [--data-dir DIR] [--software] [--max-frames N]\n";

struct Arguments {
    std::string content;
    std::string dataDir;
    std::string nickname = "ユイ";
    ChapterPlayer::Chapter chapter{1, 2, 1, 3};
    bool software = false;
    long maxFrames = 0;
};

bool parseLong(const char* text, long min, long max, long& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

int usage(const std::string& why) {
    std::fprintf(stderr, "velmont: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// The downloaded content as the app keeps it: a copy of ROOT in the data
// folder's cache (so that playing never changes ROOT).
bool installContent(const std::string& root, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        error = "no content folder '" + root + "'";
        return false;
    }
    const std::string cache = PlatformUtil::getCachePath();
    fs::create_directories(cache, ec);
    fs::copy(root, cache,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing |
                 fs::copy_options::skip_symlinks,
             ec);
    if (ec) {
        error = "cannot copy the content folder '" + root + "': " + ec.message();
        return false;
    }
    engine::FileUtils::instance().addSearchPath(cache, true);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        long n = 0;
        const auto number = [&](long min, long max) {
            if (!parseLong(v, min, max, n)) return false;
            ++i;
            return true;
        };
        if (a == "--content" && v) {
            args.content = argv[++i];
        } else if (a == "--data-dir" && v) {
            args.dataDir = argv[++i];
        } else if (a == "--nickname" && v) {
            args.nickname = argv[++i];
        } else if (a == "--title") {
            if (!number(0, 999)) return usage("--title needs a number 0..999");
            args.chapter.titleId = static_cast<int>(n);
        } else if (a == "--chapter") {
            if (!number(1, 99)) return usage("--chapter needs a number 1..99");
            args.chapter.chapterId = static_cast<int>(n);
        } else if (a == "--first") {
            if (!number(1, 99)) return usage("--first needs a ticket 1..99");
            args.chapter.firstTicket = static_cast<int>(n);
        } else if (a == "--tickets") {
            if (!number(1, 99)) return usage("--tickets needs a number 1..99");
            args.chapter.ticketCount = static_cast<int>(n);
        } else if (a == "--max-frames") {
            if (!number(1, LONG_MAX)) return usage("--max-frames needs a number from 1");
            args.maxFrames = n;
        } else if (a == "--software") {
            args.software = true;
        } else if (a == "--help" || a == "-h") {
            std::printf("%s", kUsage);
            return 0;
        } else {
            return usage("unknown or incomplete option '" + a + "'");
        }
    }
    if (args.content.empty()) return usage("--content is needed");
    if (args.dataDir.empty()) {
        const char* home = std::getenv("HOME");
        args.dataDir = std::string(home ? home : ".") + "/.local/share/velmont";
    }
    std::error_code ec;
    std::filesystem::create_directories(args.dataDir, ec);
    engine::FileUtils::instance().setWritablePath(args.dataDir + "/");
    engine::SettingsStore::openInstance(args.dataDir + "/settings.sqlite");

    std::string error;
    if (!installContent(args.content, error)) {
        std::fprintf(stderr, "velmont: %s\n", error.c_str());
        return 2;
    }
    GlobalData& global = *GlobalData::getGlobalData();
    global.userInfo.nicknames[args.chapter.titleId] = args.nickname;

    engine::SdlHost::Options options;
    options.softwareRendering = args.software;
    options.maxFrames = static_cast<uint64_t>(args.maxFrames);
    engine::SdlHost host(options);
    if (!host.open(&error)) {
        std::fprintf(stderr, "velmont: no window: %s\n", error.c_str());
        return 3;
    }
    engine::AudioEngine::setInstance(std::make_unique<engine::SdlMixerAudioEngine>());
    LocalSettings settings;
    AudioHelper& audio = *AudioHelper::getInstance();
    audio.setSoundSwitchBGM(settings.bgm());
    audio.setSoundSwitchSE(settings.se());

    auto scene = engine::Scene::create();
    auto player = ChapterPlayer::create(args.chapter);
    player->onTicket = [&](int ticket) {
        if (ticket == 0) {
            std::printf("velmont: the chapter is over\n");
            host.director().end();
        } else {
            std::printf("velmont: ticket %d\n", ticket);
        }
        std::fflush(stdout);
    };
    scene->addChild(player);
    host.director().runWithScene(scene);
    host.run();
    host.director().reset();
    return 0;
}
