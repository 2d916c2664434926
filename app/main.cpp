// velmont: the app. With no options it starts the reference server inside
// the process and plays the app from the loading scene in a window; with
// --headless it runs the same app without a display, with scripted input and
// a JSON-lines trace. The command line, the trace and the exit codes are in
// docs/app.md.
#include "app/AppDelegate.h"
#include "app/AppOptions.h"
#include "app/ChapterPlayer.h"
#include "app/ContentMirror.h"
#include "app/EmbeddedServer.h"
#include "app/HeadlessAppHost.h"
#include "app/SceneWatch.h"
#include "app/StartDriver.h"
#include "app/StartReads.h"
#include "app/TraceWriter.h"
#include "engine/audio/RecordingAudioEngine.h"
#include "engine/audio/SdlMixerAudioEngine.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/backends/sdl/SdlHost.h"
#include "engine/backends/sdl/SdlRendererPreload.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Sanitizers.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/net/AssetsManager.h"
#include "engine/net/HttpClient.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/story/AudioHelper.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef VELMONT_DEMO_CONTENT
#define VELMONT_DEMO_CONTENT ""
#endif

namespace {

namespace fs = std::filesystem;

enum ExitCode {
    kExitNormal = 0,
    kExitCannotStart = 1,
    kExitBadArguments = 2,
    kExitNoDisplay = 3,
    kExitUntilNotReached = 4,
    kExitScreenshotFailed = 5,
    kExitStartFailed = 6,
};

// Work of a headless run is bounded by this much wall time.
constexpr auto kWorkTimeout = std::chrono::seconds(10);

int fail(int code, const std::string& why) {
    std::fprintf(stderr, "velmont: %s\n", why.c_str());
    return code;
}

// The demo content built beside the program (build/content/demo), else
// where the build put it.
std::string demoContentRoot() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = exe.parent_path().parent_path() / "content" / "demo";
        if (fs::is_directory(beside, ec)) return beside.lexically_normal().string();
    }
    return VELMONT_DEMO_CONTENT;
}

// What the app ships: the demo's packaged root once content publishing
// builds one, else the downloaded-content copy the chapter player uses.
std::string defaultPackagedRoot(const std::string& demo) {
    std::error_code ec;
    if (fs::is_directory(demo + "/packaged", ec)) return demo + "/packaged";
    return demo + "/local";
}

std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

// The data folder: made and writable (the settings store, "settings.sqlite",
// is opened in it by the caller). Absolute, so that every path built from it
// later (the cache, scripts) is found through the search paths as it is.
bool openDataFolder(const AppOptions& options, std::string& dataDir, std::string& error) {
    dataDir = options.dataDir.empty() ? AppOptions::defaultDataDir() : options.dataDir;
    if (dataDir.empty()) {
        error = "no data folder: HOME is not set; give --data-dir DIR";
        return false;
    }
    dataDir = AppOptions::absolutePath(dataDir);
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (!fs::is_directory(dataDir, ec)) {
        error = "cannot make the data folder " + dataDir;
        return false;
    }
    engine::FileUtils::instance().setWritablePath(withSlash(dataDir));
    return true;
}

std::string settingsPath(const std::string& dataDir) {
    return withSlash(dataDir) + "settings.sqlite";
}

// Where the app's server is: the one named on the command line (or by
// VELMONT_APP_URL and VELMONT_CONT_URL), else the reference server started
// here. `embedded` tells which.
bool connectServer(const AppOptions& options, const std::string& dataDir, EmbeddedServer& server,
                   bool& embedded, std::string& error) {
    std::vector<std::string> args;
    if (!options.appUrl.empty()) args = {"--app-url", options.appUrl, "--cont-url", options.contUrl};
    if (!Config::configure(args, error)) return false;
    bool wantsOwnServer = !options.serverDb.empty();
    for (const auto& action : options.actions)
        wantsOwnServer = wantsOwnServer || action.kind == ScriptedAction::Kind::Switch;
    embedded =
        options.embeddedServer() && (wantsOwnServer || Config::appUrl.empty() || Config::contUrl.empty());
    if (!embedded) return true;
    const std::string content =
        options.serverContent.empty() ? demoContentRoot() + "/server" : options.serverContent;
    const std::string database =
        options.serverDb.empty() ? withSlash(dataDir) + "server.sqlite" : options.serverDb;
    if (!server.start(content, database, error)) {
        error = "the in-process server did not start: " + error;
        return false;
    }
    std::string ignored;
    Config::setAppUrl(server.appUrl(), ignored);
    Config::setContUrl(server.contUrl(), ignored);
    engine::logInfo("in-process server: game API " + server.appUrl() + ", content " + server.contUrl());
    return true;
}

// The chapter mode's content is a copy of ROOT in the data folder's cache, so
// that playing never changes ROOT; only what changed since the last start is
// copied. The copy and the settings store's opening run while the window
// opens; this takes their results on the main thread.
bool installChapterStart(StartReads& reads, std::string& error) {
    StartReads::Result result = reads.take();
    engine::SettingsStore::installInstance(std::move(result.settings));
    if (!result.contentOk) {
        error = result.error;
        return false;
    }
    if (result.copied > 0)
        engine::logInfo("content: " + std::to_string(result.copied) + " files copied, " +
                        std::to_string(result.unchanged) + " current");
    engine::FileUtils::instance().addSearchPath(PlatformUtil::getCachePath(), true);
    return true;
}

// Starts what the host shows; false ends the program before the first frame.
using Launch = std::function<bool()>;
// Takes what was read while the host opened: 0, or the exit code of a failure.
using Prepare = std::function<int()>;
// After the run: true when the --start road failed.
using Failed = std::function<bool()>;

int endRun(int code) {
    engine::TraceEvent event;
    event.add("end", code);
    engine::Trace::emit(event);
    return code;
}

int runHeadless(const AppOptions& options, const Prepare& prepare, const Launch& launch, TraceWriter* trace,
                EmbeddedServer* server, const Failed& failed) {
    if (const int code = prepare ? prepare() : kExitNormal; code != kExitNormal) return code;
    engine::HeadlessHost::Options hostOptions;
    hostOptions.renderEveryFrame = false; // only the frames with a screenshot
    engine::HeadlessHost host(hostOptions);
    engine::AudioEngine::setInstance(std::make_unique<engine::RecordingAudioEngine>());
    // Every event of a content update in a frame of its own, and no request
    // outlives the host's wait.
    engine::AssetsManager::setPacedDelivery(true);
    engine::HttpClient::instance().setTotalTimeout(kWorkTimeout);

    HeadlessAppHost::Options runOptions;
    runOptions.frames = static_cast<uint64_t>(options.frameCap());
    runOptions.untilScene = options.untilScene;
    runOptions.untilPhase = options.untilPhase;
    runOptions.workTimeout = kWorkTimeout + std::chrono::seconds(2);
    HeadlessAppHost app(host, trace, runOptions);
    for (const auto& action : options.actions)
        app.add(action);
    if (!options.inputFile.empty()) {
        std::string error;
        auto script = engine::InputScript::load(options.inputFile, &error);
        if (!script) return endRun(fail(kExitBadArguments, "--input " + options.inputFile + ": " + error));
        app.addScript(*script);
    }
    if (server) {
        app.onSwitch = [server](const std::string& name, int value, std::string& error) {
            return server->setSwitch(name, value, error);
        };
    }
    if (!launch()) return endRun(kExitCannotStart);
    const HeadlessAppHost::End end = app.run();
    int code = kExitNormal;
    if (!app.failedScreenshots().empty()) {
        for (const auto& path : app.failedScreenshots())
            engine::logError("cannot write the screenshot " + path);
        code = kExitScreenshotFailed;
    } else if (failed && failed()) {
        code = kExitStartFailed;
    } else if (end != HeadlessAppHost::End::Until &&
               (!options.untilScene.empty() || options.untilPhase != 0)) {
        engine::logError(
            "--until " +
            (options.untilScene.empty() ? std::to_string(options.untilPhase) : options.untilScene) +
            " not reached after " + std::to_string(app.frame()) + " frames");
        code = kExitUntilNotReached;
    }
    endRun(code);
    host.director().reset();
    engine::HttpClient::instance().shutdown();
    return code;
}

int runWindow(const AppOptions& options, const Prepare& prepare, const Launch& launch, TraceWriter* trace,
              const Failed& failed, engine::GlDriverPreload& glPreload) {
    engine::SdlHost::Options hostOptions;
    hostOptions.softwareRendering = options.software;
    engine::SdlHost host(hostOptions);
    // The address sanitizer's allocator is not safe across fork: a child
    // forked in the window's set-up (SDL starting a session bus) while the
    // worker allocates would wait for its lock for ever.
    if (engine::kAddressSanitizerBuild) glPreload.waitUntilOpened();
    std::string error;
    const bool opened = host.open(&error);
    // The renderer holds what it uses of the preloaded libraries now.
    glPreload.finish();
    // A failed read ends the program as it would have before any window.
    if (const int code = prepare ? prepare() : kExitNormal; code != kExitNormal) return code;
    if (!opened) return endRun(fail(kExitNoDisplay, "no window: " + error));
    engine::AudioEngine::setInstance(std::make_unique<engine::SdlMixerAudioEngine>());
    host.onEnterBackground = [] {
        if (auto* app = engine::Application::current()) app->applicationDidEnterBackground();
    };
    host.onEnterForeground = [] {
        if (auto* app = engine::Application::current()) app->applicationWillEnterForeground();
    };
    if (!launch()) return endRun(kExitCannotStart);

    ActionSchedule screenshots;
    for (const auto& action : options.actions)
        screenshots.add(action);
    SceneWatch scenes;
    const auto cap = static_cast<uint64_t>(options.frameCap());
    uint64_t frame = 0;
    bool untilReached = false;
    bool shotFailed = false;
    while (cap == 0 || frame < cap) {
        const uint64_t next = frame + 1;
        if (trace) trace->setFrame(next);
        const auto due = screenshots.takeDue(next, scenes);
        if (!host.runFrame()) break;
        frame = next;
        for (const auto& shot : due) {
            if (!host.capture().writePng(shot.path)) {
                engine::logError("cannot write the screenshot " + shot.path);
                shotFailed = true;
            }
        }
        if (scenes.check(next) &&
            ((!options.untilScene.empty() && scenes.sceneName() == options.untilScene) ||
             (options.untilPhase != 0 && scenes.phase() == options.untilPhase))) {
            untilReached = true;
            break;
        }
    }
    host.writeFrameStats();
    int code = kExitNormal;
    if (shotFailed) {
        code = kExitScreenshotFailed;
    } else if (failed && failed()) {
        code = kExitStartFailed;
    } else if (!untilReached && (!options.untilScene.empty() || options.untilPhase != 0) &&
               !host.director().isEndRequested()) {
        code = kExitUntilNotReached;
    }
    endRun(code);
    host.director().reset();
    engine::HttpClient::instance().shutdown();
    return code;
}

// The GL driver's libraries load on a worker from the program's first
// moment, beside the reads of the start and the window's set-up.
void startGlPreload(const AppOptions& options, engine::GlDriverPreload& glPreload) {
    if (!options.headless && engine::GlDriverPreload::wanted(options.software)) glPreload.start();
}

int runApp(const AppOptions& options) {
    engine::GlDriverPreload glPreload;
    startGlPreload(options, glPreload);
    std::string error;
    std::string dataDir;
    if (!openDataFolder(options, dataDir, error)) return fail(kExitCannotStart, error);
    engine::SettingsStore::openInstance(settingsPath(dataDir));

    TraceWriter trace;
    if (!options.traceFile.empty()) {
        if (!trace.open(options.traceFile, error)) return fail(kExitCannotStart, error);
        trace.install();
    }
    TraceWriter* traceWriter = trace.isOpen() ? &trace : nullptr;

    EmbeddedServer server;
    bool embedded = false;
    if (!connectServer(options, dataDir, server, embedded, error))
        return endRun(fail(kExitCannotStart, error));

    const std::string demo = demoContentRoot();
    const std::string packaged =
        options.packagedContent.empty() ? defaultPackagedRoot(demo) : options.packagedContent;
    engine::FileUtils::instance().setResourceRoot(withSlash(packaged));
    AppDelegate delegate(withSlash(packaged));
    engine::Application::install(&delegate);
    std::unique_ptr<StartDriver> driver;
    if (options.startPhase != 0) {
        StartDriver::Target target;
        target.phase = options.startPhase;
        target.titleId = options.titleId;
        target.chapterId = options.chapterId;
        target.branch = options.branch;
        driver = std::make_unique<StartDriver>(target);
    }
    const Launch launch = [&] {
        if (driver) driver->install();
        return delegate.applicationDidFinishLaunching();
    };
    const Failed failed = [&driver] { return driver && driver->failed(); };
    const int code = options.headless
                         ? runHeadless(options, {}, launch, traceWriter, embedded ? &server : nullptr, failed)
                         : runWindow(options, {}, launch, traceWriter, failed, glPreload);
    driver.reset();
    AppUtil::reset();
    engine::Application::install(nullptr);
    server.stop();
    trace.uninstall();
    return code;
}

int runChapter(const AppOptions& options) {
    engine::GlDriverPreload glPreload;
    startGlPreload(options, glPreload);
    std::string error;
    std::string dataDir;
    if (!openDataFolder(options, dataDir, error)) return fail(kExitCannotStart, error);
    TraceWriter trace;
    if (!options.traceFile.empty()) {
        if (!trace.open(options.traceFile, error)) return fail(kExitCannotStart, error);
        trace.install();
    }
    StartReads reads;
    StartReads::Request request;
    request.settingsPath = settingsPath(dataDir);
    request.contentSource = options.content.empty() ? demoContentRoot() + "/local" : options.content;
    request.contentCopy = PlatformUtil::getCachePath();
    reads.start(request);
    const Prepare prepare = [&reads] {
        std::string why;
        return installChapterStart(reads, why) ? kExitNormal : fail(kExitBadArguments, why);
    };
    GlobalData& global = *GlobalData::getGlobalData();
    global.userInfo.nicknames[options.titleId] = options.nickname;

    const ChapterPlayer::Chapter chapter{options.titleId, options.chapterId, options.firstTicket,
                                         options.ticketCount};
    const Launch launch = [chapter] {
        auto scene = engine::Scene::create();
        scene->setName("ChapterPlayer");
        auto player = ChapterPlayer::create(chapter);
        player->onTicket = [](int ticket) {
            if (ticket == 0) {
                std::printf("velmont: the chapter is over\n");
                engine::Director::instance().end();
            } else {
                std::printf("velmont: ticket %d\n", ticket);
            }
            std::fflush(stdout);
        };
        scene->addChild(player);
        engine::Director::instance().runWithScene(scene);
        return true;
    };
    TraceWriter* traceWriter = trace.isOpen() ? &trace : nullptr;
    const int code = options.headless ? runHeadless(options, prepare, launch, traceWriter, nullptr, {})
                                      : runWindow(options, prepare, launch, traceWriter, {}, glPreload);
    trace.uninstall();
    return code;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const std::optional<AppOptions> options = AppOptions::parse(args, error);
    if (!options) return fail(kExitBadArguments, error);
    switch (options->mode) {
    case AppOptions::Mode::Help: std::printf("%s", AppOptions::usage()); return kExitNormal;
    case AppOptions::Mode::Chapter: return runChapter(*options);
    case AppOptions::Mode::App: break;
    }
    return runApp(*options);
}
