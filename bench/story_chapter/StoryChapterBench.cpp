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
#include "engine/render/Image.h"
#include "engine/render/SoftwareRenderer.h"
#include "engine/render/Texture.h"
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
#include <ctime>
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
// It also prints each frame whose render took over 2.5 ms, with the main
// thread's own CPU time in it (the rest is the core given to another thread,
// such as a decode) and the decodes under way.
bool traceSlowFrames() {
    static const bool on = std::getenv("STORY_CHAPTER_SLOW_FRAMES") != nullptr;
    return on;
}

double threadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// STORY_CHAPTER_SLOW_DRAWS=1 with it draws such a frame once more into a
// scratch frame and prints every drawing command over 20 us with its thread
// CPU time (outside the timed render).
bool traceSlowDraws() {
    static const bool on = std::getenv("STORY_CHAPTER_SLOW_DRAWS") != nullptr;
    return on;
}

class DrawTrace : public engine::Renderer {
public:
    explicit DrawTrace(engine::Image& target)
        : inner_(target), width_(target.width()), height_(target.height()) {}
    int targetWidth() const override { return width_; }
    int targetHeight() const override { return height_; }
    void clear(engine::Color4B color) override {
        timed("clear", [&] { inner_.clear(color); });
    }
    void drawTexture(const engine::Texture& texture, const engine::Rect& source, engine::Vec2 topLeft,
                     engine::Vec2 bottomRight, engine::Color4B modulate, engine::BlendFunc blend,
                     bool linearFilter) override {
        char what[160];
        std::snprintf(what, sizeof what, "picture %dx%d to (%.0f, %.0f)-(%.0f, %.0f), alpha %d, blend %d/%d",
                      texture.getPixelsWide(), texture.getPixelsHigh(), topLeft.x, topLeft.y, bottomRight.x,
                      bottomRight.y, modulate.a, static_cast<int>(blend.src), static_cast<int>(blend.dst));
        timed(what, [&] {
            inner_.drawTexture(texture, source, topLeft, bottomRight, modulate, blend, linearFilter);
        });
    }
    void fillRect(engine::Vec2 a, engine::Vec2 b, engine::Color4B color, engine::BlendFunc blend) override {
        char what[120];
        std::snprintf(what, sizeof what, "rectangle (%.0f, %.0f)-(%.0f, %.0f), alpha %d, blend %d/%d", a.x,
                      a.y, b.x, b.y, color.a, static_cast<int>(blend.src), static_cast<int>(blend.dst));
        timed(what, [&] { inner_.fillRect(a, b, color, blend); });
    }
    void fillEllipse(engine::Vec2 centre, float radiusX, float radiusY, engine::Color4B color,
                     engine::BlendFunc blend) override {
        char what[120];
        std::snprintf(what, sizeof what, "ellipse %.0f x %.0f, alpha %d, blend %d/%d", radiusX, radiusY,
                      color.a, static_cast<int>(blend.src), static_cast<int>(blend.dst));
        timed(what, [&] { inner_.fillEllipse(centre, radiusX, radiusY, color, blend); });
    }
    void finish() override {
        timed("finish", [&] { inner_.finish(); });
    }
    void pushClip(engine::Vec2 a, engine::Vec2 b) override { inner_.pushClip(a, b); }
    void popClip() override { inner_.popClip(); }

private:
    template <typename Draw> void timed(const char* what, Draw draw) {
        const double start = threadCpuMicroseconds();
        draw();
        const double took = threadCpuMicroseconds() - start;
        if (took > 20) std::fprintf(stderr, "    %s: %.0f us\n", what, took);
    }

    engine::SoftwareRenderer inner_;
    int width_, height_;
};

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
                const double cpuBefore = traceSlowFrames() ? threadCpuMicroseconds() : 0;
                host.render();
                const auto rendered = Clock::now();
                const double renderCpu = traceSlowFrames() ? threadCpuMicroseconds() - cpuBefore : 0;
                updates.push_back(microseconds(updated - start));
                if (traceSlowFrames() && updates.back() > 500)
                    std::fprintf(stderr,
                                 "ticket %d frame %ld: update %.0f us, pc %d -> %d, phase %d, %llu decodes\n",
                                 ticket, frame, updates.back(), pcBefore, game.pc, game.gamePhase,
                                 static_cast<unsigned long long>(textures.decodeCount() - decodesBefore));
                renders.push_back(microseconds(rendered - updated));
                if (traceSlowFrames() && renders.back() > 2500) {
                    std::fprintf(stderr,
                                 "ticket %d frame %ld: render %.0f us (%.0f us of its own), pc %d, phase %d, "
                                 "%zu decoding\n",
                                 ticket, frame, renders.back(), renderCpu, game.pc, game.gamePhase,
                                 textures.decodingCount());
                    if (traceSlowDraws()) {
                        static engine::Image scratch;
                        const engine::Image& shown = host.frameImage();
                        if (scratch.width() != shown.width() || scratch.height() != shown.height())
                            scratch = engine::Image(shown.width(), shown.height());
                        DrawTrace trace(scratch);
                        host.director().render(trace);
                    }
                }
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
