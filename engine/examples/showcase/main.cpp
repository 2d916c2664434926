// The engine's showcase: every node kind, a few actions and transitions.
//   engine_showcase [--headless] [--frames N] [--screenshot FRAME:FILE.png]...
//                   [--software] [--input SCRIPT] [--pause FRAME] [--resume FRAME] [--assets DIR]
// Without --headless it opens a window; Escape ends it.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ShowcaseScene.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/backends/sdl/SdlHost.h"
#include "engine/io/FileUtils.h"

namespace {

// One requested picture; the frame is at least 1, as the parser in main() rejects 0.
struct Shot {
    uint64_t frame;
    std::string path;
};

struct Lifecycle {
    uint64_t frame;
    bool pause;
};

struct Arguments {
    bool headless = false;
    bool software = false;
    // Zero means the option was not given: a headless run then uses 240, and the window host
    // receives the 0 as maxFrames.
    uint64_t frames = 0;
    std::vector<Shot> shots;
    std::string input;
    std::vector<Lifecycle> lifecycle;
    // The macro must be defined by the build as a string; --assets replaces it.
    std::string assets = VELMONT_SHOWCASE_ASSETS;
};

// Accepts only text that is a number from end to end: "12x" stops at the x and fails, as do an
// empty string, a minus sign and a value too large for 64 bits. The output may already be changed
// on failure, so callers must check the result.
bool parseNumber(std::string_view s, uint64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Returns the exit code for a bad command line, so that callers can print and leave in one
// statement; --help ignores it and returns 0.
int usage(const char* why) {
    std::fprintf(stderr,
                 "engine_showcase: %s\nusage: engine_showcase [--headless] [--frames N] "
                 "[--screenshot FRAME:FILE.png]... [--software] [--input SCRIPT] [--pause FRAME]... "
                 "[--resume FRAME]... [--assets DIR]\n",
                 why);
    return 2;
}

} // namespace

// Reads the options, then runs the tour in either a headless host or a window. Exit code 1 means
// the input script failed to load or a screenshot was not written, 2 a bad command line, and 3
// that the window did not open.
int main(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Moves i on to the option's value, so the loop does not read it again as an option. It
        // takes the next word whatever it looks like, and gives null at the end of the line.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--headless") {
            args.headless = true;
        } else if (a == "--software") {
            args.software = true;
        } else if (a == "--frames") {
            const char* v = value();
            if (!v || !parseNumber(v, args.frames) || args.frames == 0)
                return usage("--frames needs a positive number");
        } else if (a == "--screenshot") {
            const char* v = value();
            // A missing value becomes empty text, which has no colon and so fails the check below.
            std::string_view shotArg = v ? v : "";
            // Only the first colon splits: "30:C:/a.png" gives frame 30 and the path "C:/a.png",
            // while "30:" is rejected for its empty path.
            size_t colon = shotArg.find(':');
            Shot shot{};
            if (colon == std::string_view::npos || !parseNumber(shotArg.substr(0, colon), shot.frame) ||
                shot.frame == 0 || colon + 1 >= shotArg.size())
                return usage("--screenshot needs FRAME:FILE.png");
            shot.path = std::string(shotArg.substr(colon + 1));
            args.shots.push_back(std::move(shot));
        } else if (a == "--input") {
            const char* v = value();
            if (!v) return usage("--input needs a file");
            args.input = v;
        } else if (a == "--pause" || a == "--resume") {
            const char* v = value();
            Lifecycle change{0, a == "--pause"};
            if (!v || !parseNumber(v, change.frame) || change.frame == 0)
                return usage(a == "--pause" ? "--pause needs a frame from 1"
                                            : "--resume needs a frame from 1");
            args.lifecycle.push_back(change);
        } else if (a == "--assets") {
            const char* v = value();
            if (!v) return usage("--assets needs a folder");
            args.assets = v;
        } else if (a == "--help" || a == "-h") {
            usage("shows the engine at work");
            return 0;
        } else {
            return usage(("unknown option " + std::string(a)).c_str());
        }
    }
    // Done before a scene is created, because the tour looks up badge.png by its bare name while
    // it is being built.
    engine::FileUtils::instance().addSearchPath(args.assets);

    if (args.headless) {
        engine::HeadlessHost host;
        if (!args.input.empty()) {
            std::string error;
            auto script = engine::InputScript::load(args.input, &error);
            if (!script) {
                std::fprintf(stderr, "engine_showcase: %s: %s\n", args.input.c_str(), error.c_str());
                return 1;
            }
            host.addEvents(*script);
        }
        // Pause and resume options become ordinary events, added to the same host as those of the
        // script.
        for (const auto& change : args.lifecycle) {
            engine::InputEvent event;
            event.frame = change.frame;
            event.kind = change.pause ? engine::InputEvent::Kind::Pause : engine::InputEvent::Kind::Resume;
            host.addEvent(event);
        }
        uint64_t frames = args.frames ? args.frames : 240;
        // The run is stretched to the latest picture: --frames 100 with a screenshot at 200 runs
        // 200 frames.
        for (const auto& shot : args.shots) {
            host.screenshotAt(shot.frame, shot.path);
            if (shot.frame > frames) frames = shot.frame;
        }
        host.director().runWithScene(showcase::ShowcaseScene::create(0));
        int ran = host.step(static_cast<int>(frames));
        std::printf("headless: %d frames (%llu ticked)\n", ran,
                    static_cast<unsigned long long>(host.director().getTotalFrames()));
        for (const auto& path : host.writtenScreenshots())
            std::printf("screenshot %s\n", path.c_str());
        for (const auto& path : host.failedScreenshots())
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
        // One failed picture is enough for exit code 1, though those that were written are still
        // listed.
        return host.failedScreenshots().empty() ? 0 : 1;
    }

    engine::SdlHost::Options options;
    options.title = "Velmont engine showcase";
    options.softwareRendering = args.software;
    options.maxFrames = args.frames;
    engine::SdlHost host(options);
    std::string error;
    // The window has to be open before its frame size and renderer name are read and the scene is
    // started.
    if (!host.open(&error)) {
        std::fprintf(stderr, "engine_showcase: %s\n", error.c_str());
        return 3;
    }
    engine::Size frame = host.director().getFrameSize();
    std::printf("window: %gx%g pixels, renderer %s\n", static_cast<double>(frame.width),
                static_cast<double>(frame.height), host.rendererName().c_str());
    // Pushes the line out before the long run, since output to a pipe or file may otherwise wait
    // in the buffer.
    std::fflush(stdout);
    host.director().runWithScene(showcase::ShowcaseScene::create(0));
    uint64_t ran = host.run();
    std::printf("window: %llu frames\n", static_cast<unsigned long long>(ran));
    return 0;
}
