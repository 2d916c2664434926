// The backlog opened on a full text log (112 lines of 19 two-byte
// characters) on the headless host, drawing every frame, then flung from the
// bottom to the top and scrolled back down a line per frame. Counters: the
// opening frame (show and its first frame), the median and the worst
// scrolling frame (tick and draw) in microseconds.
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/Image.h"
#include "engine/ui/ScrollView.h"
#include "src/platform/CommonUtil.h"
#include "src/story/AdvGame.h"
#include "src/story/BackLogLayer.h"
#include "src/ui/ScrollBarView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void setUpOnce() {
    static const bool ready = [] {
        const fs::path dir =
            fs::temp_directory_path() / ("velmont-bench-backlog-" + std::to_string(::getpid()));
        std::error_code ec;
        fs::remove_all(dir, ec);
        for (const char* name : {BackLogLayer::kClosePicture, BackLogLayer::kClosePressedPicture,
                                 BackLogLayer::kBasePicture, ScrollBarView::kVerticalPicture}) {
            fs::create_directories((dir / name).parent_path(), ec);
            engine::Image(10, 20, {200, 200, 200, 255}).writePng((dir / name).string());
        }
        engine::FileUtils::instance().setWritablePath(dir.string() + "/");
        engine::FileUtils::instance().setSearchPaths({dir.string() + "/"});
        engine::SettingsStore::openInstance(":memory:");
        return true;
    }();
    (void)ready;
}

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
    return values[std::min(values.size() - 1, index)];
}

void BM_BackLogOpenAndScroll(benchmark::State& state) {
    setUpOnce();
    AdvGame game;
    const std::string line = CommonUtil::utf8ToSjis("今日もいい天気ですね。「ええ、そうね」あ");
    game.textLogCounter = 28;
    for (auto& entry : game.textLog)
        entry = {line, line, line, line};

    std::vector<double> opens;
    std::vector<double> scrolls;
    for (auto _ : state) {
        engine::HeadlessHost host;
        auto scene = engine::Scene::create();
        host.director().runWithScene(scene);
        host.step(1);
        auto backLog = BackLogLayer::create();
        backLog->setPosition(0, BackLogLayer::kStageOffsetY);
        scene->addChild(backLog, BackLogLayer::kStageDepth);
        auto start = Clock::now();
        backLog->show(&game);
        host.step(1);
        opens.push_back(microseconds(Clock::now() - start));
        host.step(16);
        auto timedStep = [&] {
            const auto before = Clock::now();
            host.step(1);
            scrolls.push_back(microseconds(Clock::now() - before));
        };
        // A fling towards the oldest lines, and its glide to the top.
        engine::ui::ScrollView* view = backLog->getScrollView();
        engine::Vec2 at{375, 500};
        host.touchBegan(at);
        for (int i = 0; i < 4; ++i) {
            at.y -= 90;
            host.touchMoved(at);
            timedStep();
        }
        host.touchEnded(at);
        for (int i = 0; i < 300 && view->isMovingByItself(); ++i)
            timedStep();
        view->scrollToTop();
        host.step(1);
        // Back down a line a frame.
        for (float y = view->minContainerOffset().y; y < 0; y += BackLogLayer::kLineHeight) {
            view->setContentOffset({0, y});
            timedStep();
        }
        backLog->menuCloseCallback();
        host.step(17);
        backLog->removeFromParent();
        host.director().reset();
    }
    state.counters["open_frame_us"] = percentile(opens, 0.5);
    state.counters["scroll_frame_median_us"] = percentile(scrolls, 0.5);
    state.counters["scroll_frame_worst_us"] = percentile(scrolls, 1.0);
    state.counters["scroll_frames"] =
        static_cast<double>(scrolls.size()) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_BackLogOpenAndScroll)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
