// The interpreter's dispatcher on a long arithmetic script, and the message
// window typing a full page (4 lines of 38 characters) with its labels.
#include "engine/core/Node.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/platform/CommonUtil.h"
#include "src/story/AdvGame.h"
#include "src/story/MsgCtrl.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void setUpOnce() {
    static const bool done = [] {
        engine::FileUtils::instance().setWritablePath("/tmp/velmont-bench-story/");
        engine::SettingsStore::openInstance(":memory:");
        return true;
    }();
    (void)done;
}

// 10,000 expression statements (5 instructions each) and an END.
std::vector<uint8_t> arithmeticScript(int statements) {
    std::string source;
    const char* ops[] = {"PLUS", "MINUS", "MUL", "XOR", "MAX", "SHL", "LT", "MOD"};
    for (int i = 0; i < statements; ++i) {
        source += "PUSHU " + std::to_string(i % 200) + "\nPUSH " + std::to_string(i % 97 + 1) + "\n";
        source += std::string(ops[i % 8]) + "\nPUSH 3\nADD 0, " + std::to_string(i % 200) + "\n";
    }
    source += "END\n";
    return scenario::assemble(source).bytes;
}

void BM_DispatchArithmetic(benchmark::State& state) {
    setUpOnce();
    const int statements = 10000;
    const auto script = arithmeticScript(statements);
    AdvGame game;
    game.prepare(nullptr, AdvGame::KIND_CHAPTER);
    int64_t instructions = 0;
    for (auto _ : state) {
        game.loadScriptBuffer(script);
        game.gamePhase = AdvGame::PHASE_RUN;
        game.script_exec();
        benchmark::DoNotOptimize(game.uFlag[5]);
        instructions += statements * 5 + 1;
    }
    state.counters["instructions/s"] =
        benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DispatchArithmetic)->Unit(benchmark::kMillisecond);

std::string fullLine(int line) {
    // 38 cells: 19 two-byte characters, a colour change in the middle.
    std::string utf8 = line % 2 ? "あいうえおかきくけこ%C3さしすせそたちつてと"
                                : "アイウエオカキクケコ%C1サシスセソタチツテト";
    std::string sjis = CommonUtil::utf8ToSjis(utf8);
    sjis.resize(std::min<size_t>(sjis.size(), 38 + 3));
    return sjis;
}

// Registers four full lines and updates until everything is typed, drawing
// with the 152 labels every frame (the glyphs are cached after the first page).
void BM_MsgCtrlTypeFullWindow(benchmark::State& state) {
    auto parent = engine::Node::create();
    MsgCtrl msg;
    msg.prepare(nullptr, 38, 4, 56, 313, 50, parent.get(), "FOT-SeuratProN-L.ttf", 34, 1.0f, 255);
    int64_t frames = 0;
    for (auto _ : state) {
        msg.clear();
        for (int l = 0; l < 4; ++l)
            msg.regist(fullLine(l));
        while (msg.isTyping()) {
            msg.update(1.0f / 60);
            ++frames;
        }
        msg.update(1.0f / 60);
        ++frames;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["frames/page"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MsgCtrlTypeFullWindow)->Unit(benchmark::kMillisecond);

// One frame of a complete page: what every frame of a page feed costs.
void BM_MsgCtrlDrawCompletePage(benchmark::State& state) {
    auto parent = engine::Node::create();
    MsgCtrl msg;
    msg.prepare(nullptr, 38, 4, 56, 313, 50, parent.get(), "FOT-SeuratProN-L.ttf", 34, 1.0f, 255);
    for (int l = 0; l < 4; ++l)
        msg.regist(fullLine(l));
    msg.cancel();
    for (auto _ : state)
        msg.update(1.0f / 60);
}
BENCHMARK(BM_MsgCtrlDrawCompletePage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
