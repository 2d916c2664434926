// The demo chapter's tickets (c001/scripts/chapter_02_0N.bin of the built
// demo content) played from start to end on the headless host with
// auto-play, drawing every frame, as a reader's phone would. Counters per
// frame: update (host tick and interpreter) and render times, median and
// 99th percentile in microseconds, the frames over 0.5 ms and their time; the process's
// peak resident memory; the median time of the frame that changes to the
// story scene and of the one that sets up its stage. Each ticket is entered
// as from the story map (a scene change with a fade).
// Choices are answered with their first item as soon as they take it.
// Two modes: frames back to back (the main thread never sleeps, so a
// picture decoded ahead on the worker thread shares its core and partly
// lands in measured frames), and paced, each frame waiting out the rest of
// its 1/60 s as the window host does (the worker decodes in that wait, as
// in the game).
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/core/TransitionFade.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/TextureCache.h"
#include "src/data/GlobalData.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/AdvGame.h"
#include "src/story/AudioHelper.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kLocal = std::string(VELMONT_DEMO_CONTENT) + "/local";

// Removed when the program ends (each run copies the content anew).
struct ScratchFolder {
    fs::path path;
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// The demo content copied once into a scratch data folder's cache.
bool setUpOnce() {
    static ScratchFolder scratch;
    static const bool ready = [] {
        const fs::path data =
            fs::temp_directory_path() / ("velmont-bench-chapter-" + std::to_string(::getpid()));
        scratch.path = data;
        std::error_code ec;
        fs::remove_all(data, ec);
        fs::create_directories(data, ec);
        engine::FileUtils::instance().setWritablePath(data.string() + "/");
        engine::SettingsStore::openInstance(":memory:");
        engine::SettingsStore::instance().setBool("auto_play", true);
        const std::string cache = PlatformUtil::getCachePath();
        fs::copy(kLocal, cache, fs::copy_options::recursive, ec);
        if (ec) return false;
        engine::FileUtils::instance().addSearchPath(cache, true);
        GlobalData::getGlobalData()->userInfo.nicknames[1] = "ユイ";
        return true;
    }();
    return ready;
}

const auto kFrame = std::chrono::duration_cast<Clock::duration>(
    std::chrono::duration<double>(engine::HeadlessHost::kFrameTime));
// The scene change that enters a chapter.
constexpr float kSceneFadeSeconds = 0.5f;

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// STORY_CHAPTER_SLOW_FRAMES=1 prints each frame over 0.5 ms to stderr: where
// the script was before and after it, its phase and the decodes started in
// it (here or on the worker), to tell what made it slow.
bool traceSlowFrames() {
    static const bool on = std::getenv("STORY_CHAPTER_SLOW_FRAMES") != nullptr;
    return on;
}

void playTicket(benchmark::State& state, bool paced) {
    if (!setUpOnce()) {
        state.SkipWithError("the demo content is not built (target demo_content)");
        return;
    }
    const int ticket = static_cast<int>(state.range(0));
    GlobalData& global = *GlobalData::getGlobalData();
    global.setTitleId(1);
    global.setChapterId(2);
    global.setTicketNo(ticket);

    std::vector<double> updates;
    std::vector<double> renders;
    std::vector<double> setUps;
    std::vector<double> changes;
    long frames = 0;
    for (auto _ : state) {
        engine::HeadlessHost::Options options;
        options.renderEveryFrame = false; // drawn below, timed apart from the logic
        engine::HeadlessHost host(options);
        // The chapter is entered as the game enters it from the story map: the
        // story scene is created (it starts decoding the ticket's first
        // picture) and a fade through black to it begins; the scene's first
        // frame sets up the stage and its next frame runs the script's first
        // instructions. The two frames before the script are timed apart:
        // they are no story frames.
        host.director().runWithScene(engine::Scene::create());
        host.step(1);
        const std::string cache = PlatformUtil::getCachePath();
        const std::string backgrounds = cache + "c001/text/bglist.txt";
        const std::string characters = cache + "c001/text/chlist.txt";
        const auto changeStart = Clock::now();
        host.step(1);
        AdvGame::readAheadOfScript(AdvGame::KIND_CHAPTER, backgrounds, characters);
        auto scene = engine::Scene::create();
        host.director().replaceScene(
            engine::TransitionFade::create(kSceneFadeSeconds, scene, engine::Color3B::BLACK));
        changes.push_back(microseconds(Clock::now() - changeStart));
        host.render();
        if (paced) std::this_thread::sleep_until(changeStart + kFrame);
        {
            AdvGame game;
            const auto setUpStart = Clock::now();
            host.step(1);
            game.setImgListFile(backgrounds, characters);
            game.setSndListFile(cache + "text/bgmlist.txt", cache + "text/selist.txt");
            game.prepare(scene.get(), AdvGame::KIND_CHAPTER);
            game.setRandomSeed(1);
            setUps.push_back(microseconds(Clock::now() - setUpStart));
            host.render();
            if (paced) std::this_thread::sleep_until(setUpStart + kFrame);
            auto& textures = engine::TextureCache::instance();
            for (long frame = 0; frame < 20000; ++frame) {
                const int pcBefore = game.pc;
                const uint64_t decodesBefore = textures.decodeCount();
                const auto start = Clock::now();
                const auto frameEnd = start + kFrame;
                host.step(1);
                AudioHelper::getInstance()->update();
                game.update(static_cast<float>(engine::HeadlessHost::kFrameTime));
                const auto updated = Clock::now();
                host.render();
                const auto rendered = Clock::now();
                updates.push_back(microseconds(updated - start));
                if (traceSlowFrames() && updates.back() > 500)
                    std::fprintf(stderr,
                                 "ticket %d frame %ld: update %.0f us, pc %d -> %d, phase %d, %llu decodes\n",
                                 ticket, frame, updates.back(), pcBefore, game.pc, game.gamePhase,
                                 static_cast<unsigned long long>(textures.decodeCount() - decodesBefore));
                renders.push_back(microseconds(rendered - updated));
                ++frames;
                const int phase = game.gamePhase;
                if (phase == AdvGame::PHASE_END || phase == AdvGame::PHASE_SAVE ||
                    phase == AdvGame::PHASE_ENDING)
                    break;
                game.choose(0); // nothing outside a choice, and until it takes touches
                if (paced) std::this_thread::sleep_until(frameEnd);
            }
        }
        host.director().reset();
        engine::TextureCache::instance().removeAllTextures(); // each iteration loads its pictures afresh
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["update_median_us"] = percentile(updates, 0.5);
    state.counters["update_p99_us"] = percentile(updates, 0.99);
    // Frames of an iteration whose update missed the goal's 0.5 ms.
    state.counters["update_over_500us"] =
        static_cast<double>(
            std::count_if(updates.begin(), updates.end(), [](double us) { return us > 500; })) /
        static_cast<double>(state.iterations());
    // And their time, in milliseconds an iteration: a picture decoded in a
    // frame that composes anyway makes it slower, not one more.
    double slow = 0;
    for (const double us : updates)
        slow += us > 500 ? us / 1000 : 0;
    state.counters["update_over_500us_ms"] = slow / static_cast<double>(state.iterations());
    state.counters["scene_change_median_ms"] = percentile(changes, 0.5) / 1000;
    state.counters["setup_median_ms"] = percentile(setUps, 0.5) / 1000;
    state.counters["render_median_us"] = percentile(renders, 0.5);
    state.counters["render_p99_us"] = percentile(renders, 0.99);
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_DemoTicketAutoPlay(benchmark::State& state) {
    playTicket(state, false);
}

void BM_DemoTicketPaced(benchmark::State& state) {
    playTicket(state, true);
}

BENCHMARK(BM_DemoTicketAutoPlay)->DenseRange(1, 3)->Iterations(3)->Unit(benchmark::kMillisecond);
// About 15 s a ticket and iteration.
BENCHMARK(BM_DemoTicketPaced)->DenseRange(1, 3)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
