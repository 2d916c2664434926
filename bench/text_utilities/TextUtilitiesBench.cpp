// Costs of the text helpers on the interpreter's hot path (one Shift_JIS
// line per text instruction) and of reading a chapter record.
#include "src/data/Chapter.h"
#include "src/platform/CommonUtil.h"

#include <string>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

namespace {

// A typical message-window line: 30 full-width characters.
std::string sjisLine() {
    std::string line;
    // The bytes 82 A0 are one full-width character in Shift_JIS, so the line comes to 30 x 2 = 60
    // bytes.
    for (int i = 0; i < 30; ++i)
        line += "\x82\xa0";
    return line;
}

void BM_SjisToUtf8Line(benchmark::State& state) {
    const std::string line = sjisLine();
    for (auto _ : state)
        benchmark::DoNotOptimize(CommonUtil::sjisToUtf8(line));
    // The byte rate counts the Shift_JIS input, 60 bytes an iteration, not the UTF-8 result.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_SjisToUtf8Line);

void BM_Utf8ToSjisLine(benchmark::State& state) {
    // Converted once ahead of the loop, which then times the way back alone.
    const std::string line = CommonUtil::sjisToUtf8(sjisLine());
    for (auto _ : state)
        benchmark::DoNotOptimize(CommonUtil::utf8ToSjis(line));
}
BENCHMARK(BM_Utf8ToSjisLine);

void BM_SplitStringSlices(benchmark::State& state) {
    // Two lines joined without a newline: the separator never occurs in these 60 characters.
    const std::string text = CommonUtil::sjisToUtf8(sjisLine() + sjisLine());
    for (auto _ : state)
        benchmark::DoNotOptimize(CommonUtil::splitString(text, "\n", 14));
}
BENCHMARK(BM_SplitStringSlices);

void BM_ParseChapter(benchmark::State& state) {
    // The JSON text is parsed once here, so the loop measures reading the fields from the finished
    // document.
    rapidjson::Document doc;
    doc.Parse(
        R"({"chapter_id":"12","title_id":1,"character_id":2,"event_id":0,"no_entrance":0,"type0":1,)"
        R"("route0":"101,102,103,104,105,106","next0":13,"next_route0":0,"name0":"chapter","tab_no0":1,)"
        R"("type1":2,"route1":"201,202,203","next1":14,"next_route1":1,"name1":"other","tab_no1":2})");
    for (auto _ : state) {
        // A new Chapter each time keeps earlier results out; its construction counts in the time.
        Chapter chapter;
        chapter.parseJson(doc);
        benchmark::DoNotOptimize(chapter);
    }
}
BENCHMARK(BM_ParseChapter);

} // namespace

BENCHMARK_MAIN();
