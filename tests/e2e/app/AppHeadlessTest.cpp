// The app program run headless as a user would run it, reading its trace.
#include "engine/render/Image.h"
#include "tests/support/AppTrace.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestName.h"
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuote;

struct AppRun {
    int exitCode = -1;
    std::string err;
    testsupport::AppTrace trace;
    bool allValid = true;

    // The frame of the first line of `kind` whose text holds `part`; -1 when none.
    long find(const std::string& kind, const std::string& part = "") const { return trace.first(kind, part); }
    int count(const std::string& kind) const { return static_cast<int>(trace.frames(kind).size()); }
};

class AppHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velmont-app-e2e-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    // Runs velmont in the scratch folder (so relative paths are relative to it).
    AppRun velmont(const std::string& arguments, const std::string& trace = "trace.jsonl") {
        const std::string command = "cd " + shellQuote(dir_.string()) + " && SDL_AUDIODRIVER=dummy " +
                                    shellQuote(VELMONT_APP_PATH) + " --headless " + arguments;
        auto result = testsupport::runCapturing(command, dir_);
        AppRun run{result.exitCode, result.err, testsupport::AppTrace::read(dir_ / trace)};
        run.allValid = run.trace.malformed.empty();
        for (const auto& text : run.trace.malformed)
            ADD_FAILURE() << "not a trace line: " << text;
        return run;
    }

    fs::path dir_;
};

TEST_F(AppHeadless, AFreshRelativeDataFolderGoesFromTheLoadingSceneToTheTitle) {
    AppRun run = velmont("--data-dir data --trace trace.jsonl --until TitleScene --frames 3000 "
                         "--screenshot LoadingScene+1:loading.png");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.allValid);
    const long loading = run.find("scene", "\"scene\":\"LoadingScene\",\"phase\":1");
    const long title = run.find("scene", "\"scene\":\"TitleScene\",\"phase\":3");
    ASSERT_GE(loading, 1) << run.err;
    EXPECT_GT(title, loading);
    EXPECT_GE(run.find("api", "\"api\":\"masterData/dataVersion\",\"status\":200,\"condition\":0"), 0);
    EXPECT_GE(run.find("end", "\"end\":0"), title);
    // The relative folder was made absolute: everything landed under it.
    EXPECT_TRUE(fs::exists(dir_ / "data" / "settings.sqlite"));
    EXPECT_TRUE(fs::exists(dir_ / "data" / "server.sqlite"));
    EXPECT_TRUE(fs::exists(dir_ / "loading.png"));
}

TEST_F(AppHeadless, StartReachesTheMyPageThroughThePerTitleLoading) {
    AppRun run = velmont("--data-dir data --trace trace.jsonl --start 5 --title 1 --until 5 --frames 6000");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const long sub = run.find("scene", "\"phase\":7");
    const long myPage = run.find("scene", "\"scene\":\"MyPageScene\",\"phase\":5");
    EXPECT_GE(run.find("api", "\"api\":\"user/register\",\"status\":200"), 0);
    EXPECT_GE(run.find("api", "\"api\":\"user/loadData\",\"status\":200"), 0) << run.err;
    ASSERT_GE(sub, 0) << run.err;
    EXPECT_GT(myPage, sub);
    EXPECT_EQ(run.find("scene", "\"scene\":\"TitleScene\""), -1); // never walked through
}

// The my page's own entry (naming, the prologue) must not take the road
// over: a target other than the my page follows the per-title loading.
TEST_F(AppHeadless, StartGoesFromThePerTitleLoadingStraightToItsTarget) {
    AppRun run = velmont("--data-dir data --trace trace.jsonl --start 6 --title 1 --until 6 --frames 6000");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const long sub = run.find("scene", "\"scene\":\"SubLoadingScene\",\"phase\":7");
    const long menu = run.find("scene", "\"scene\":\"MenuScene\",\"phase\":6");
    ASSERT_GE(sub, 0) << run.err;
    EXPECT_GT(menu, sub);
    EXPECT_EQ(run.find("scene", "\"scene\":\"MyPageScene\""), -1);
}

TEST_F(AppHeadless, TheTraceMayGoToStandardOutput) {
    auto result =
        testsupport::runCapturing("cd " + shellQuote(dir_.string()) + " && " + shellQuote(VELMONT_APP_PATH) +
                                      " --headless --data-dir d --trace - --frames 3",
                                  dir_);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("{\"f\":3,\"end\":0}"), std::string::npos) << result.out;
}

TEST_F(AppHeadless, UntilNotReachedEndsWithItsOwnCode) {
    AppRun run = velmont("--data-dir data --trace trace.jsonl --until MenuScene --frames 5");
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_GE(run.find("end", "\"end\":4"), 5);
    EXPECT_NE(run.err.find("--until MenuScene not reached after 5 frames"), std::string::npos) << run.err;
}

// The authors' chapter mode with a relative data folder plays its first
// ticket for a while instead of ending every ticket at once.
TEST_F(AppHeadless, AChapterWithARelativeDataFolderPlaysItsFirstTicket) {
    AppRun run = velmont("--data-dir data --trace trace.jsonl --chapter 2 --title 1 --frames 300");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto out = testsupport::readWholeFile(dir_ / "program-out.txt");
    EXPECT_NE(out.find("velmont: ticket 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("velmont: ticket 2"), std::string::npos) << out;
    EXPECT_EQ(out.find("the chapter is over"), std::string::npos) << out;
    EXPECT_GE(run.find("scene", "\"scene\":\"ChapterPlayer\""), 1);
    EXPECT_GE(run.find("audio", "playBGM"), 1) << "the ticket plays";
    EXPECT_TRUE(fs::exists(dir_ / "data" / "settings.sqlite"));
}

TEST_F(AppHeadless, AChapterWhoseScriptIsMissingSaysSo) {
    AppRun run = velmont("--data-dir data --trace trace.jsonl --chapter 42 --title 1 --frames 200");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("cannot read the script"), std::string::npos) << run.err;
    EXPECT_GE(run.find("log", "cannot read the script"), 0);
    EXPECT_NE(run.find("log", "chapter_42_01.bin"), -1);
}

TEST_F(AppHeadless, BadCommandLinesEndWithCodeTwoAndOneLine) {
    for (const char* arguments : {"--touch 5:1", "--frames 0", "--start 5", "--wat"}) {
        AppRun run = velmont(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_EQ(run.err.rfind("velmont: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    }
}

TEST_F(AppHeadless, StartFailsLoudlyForATitleTheServerDoesNotHave) {
    AppRun run = velmont("--data-dir data --trace trace.jsonl --start 5 --title 99 --frames 3000");
    EXPECT_EQ(run.exitCode, 6) << run.err;
    EXPECT_GE(run.find("log", "--start: the server has no title 99"), 0);
    EXPECT_GE(run.find("end", "\"end\":6"), 0);
}

// Colour of the top of a screenshot: the loading screen's band is dark blue
// (also while it fades out), everything else the app shows first is not.
bool blueAtTop(const engine::Image& shot) {
    const engine::Color4B c = shot.pixel(shot.width() / 2, shot.height() / 20);
    return c.b > 2 * c.r && c.b > 30;
}

size_t blackPixels(const engine::Image& shot) {
    size_t dark = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const engine::Color4B c = shot.pixel(x, y);
            dark += c.r < 8 && c.g < 8 && c.b < 8 ? 1 : 0;
        }
    }
    return dark;
}

// What a screenshot of the window shows, by the frame it was taken on and
// the frame on which the fade into the title ended (its trace line). The
// loading scene's length follows the wall time its downloads and its page
// take, so on a busy machine the fade may cover any given frame.
enum class Shown { Loading, Fade, Title };
Shown shownAt(long frame, long titleFrame) {
    constexpr long kFadeFrames = 32; // 0.5 s at 60 frames a second, and a frame either side
    if (titleFrame < 0 || frame <= titleFrame - kFadeFrames) return Shown::Loading;
    return frame >= titleFrame ? Shown::Title : Shown::Fade;
}

// `./dev.sh demo` with a display: a window, a relative data folder.
TEST_F(AppHeadless, TheWindowShowsTheLoadingSceneAfterASecond) {
    if (std::string(VELMONT_WITH_DISPLAY).empty()) GTEST_SKIP() << "Xvfb is not installed";
    // The script runs in the repository and passes the data folder on as given.
    const fs::path repository = VELMONT_SOURCE_DIR;
    const std::string data = fs::relative(dir_ / "data", repository).string();
    ASSERT_TRUE(fs::path(data).is_relative());
    const std::string shots = " --screenshot 6:" + shellQuote((dir_ / "early.png").string()) +
                              " --screenshot LoadingScene+20:" + shellQuote((dir_ / "loading.png").string()) +
                              " --screenshot 60:" + shellQuote((dir_ / "second.png").string()) +
                              " --screenshot 100:" + shellQuote((dir_ / "later.png").string());
    const std::string command = "cd " + shellQuote(dir_.string()) +
                                " && SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 VELMONT_BUILD=" +
                                shellQuote(VELMONT_BUILD_DIR) + " " + shellQuote(VELMONT_WITH_DISPLAY) + " " +
                                shellQuote((repository / "tools/demo.sh").string()) + " --data " +
                                shellQuote(data) + " --frames 110 -- --trace " +
                                shellQuote((dir_ / "trace.jsonl").string()) + shots;
    auto result = testsupport::runCapturing(command, dir_);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("in a window"), std::string::npos) << result.out;
    const std::string trace = testsupport::readWholeFile(dir_ / "trace.jsonl");
    ASSERT_NE(trace.find("{\"f\":1,\"scene\":\"LoadingScene\",\"phase\":1}"), std::string::npos) << trace;
    EXPECT_TRUE(fs::exists(dir_ / "data" / "settings.sqlite")) << "the relative folder, not another one";
    long titleFrame = -1; // the fade into the title ended here
    const size_t titleLine = trace.find("\"scene\":\"TitleScene\"");
    if (titleLine != std::string::npos) {
        const size_t lineStart = trace.rfind("{\"f\":", titleLine);
        ASSERT_NE(lineStart, std::string::npos);
        titleFrame = std::stol(trace.substr(lineStart + 5));
    }

    struct Shot {
        const char* file;
        long frame;
    };
    const Shot taken[] = {{"early.png", 6}, {"loading.png", 21}, {"second.png", 60}, {"later.png", 100}};
    int wholeScenes = 0;
    for (const auto& shot : taken) {
        SCOPED_TRACE(std::string(shot.file) + ", the title from frame " + std::to_string(titleFrame));
        std::string error;
        auto image = engine::Image::load((dir_ / shot.file).string(), &error);
        ASSERT_TRUE(image) << error;
        ASSERT_GT(image->width(), 0);
        const size_t total = static_cast<size_t>(image->width()) * static_cast<size_t>(image->height());
        switch (shownAt(shot.frame, titleFrame)) {
        case Shown::Loading:
            // The loading screen covers the window: its blue band on top, hardly a pixel black.
            EXPECT_TRUE(blueAtTop(*image));
            EXPECT_LT(blackPixels(*image), total / 10);
            ++wholeScenes;
            break;
        case Shown::Title:
            EXPECT_FALSE(blueAtTop(*image));
            EXPECT_LT(blackPixels(*image), total / 10);
            ++wholeScenes;
            break;
        case Shown::Fade: break;
        }
    }
    // The first tenth of a second is always the loading scene; of the shots
    // after one second and after 1.7 s, one at least falls outside the fade.
    EXPECT_EQ(shownAt(6, titleFrame), Shown::Loading);
    EXPECT_TRUE(shownAt(60, titleFrame) != Shown::Fade || shownAt(100, titleFrame) != Shown::Fade);
    EXPECT_GE(wholeScenes, 2);
}

// `./dev.sh demo` without a display: headless, the trace and a screenshot
// every 60 frames in the folder it names.
TEST_F(AppHeadless, TheDemoWithoutADisplayWritesItsTraceAndScreenshots) {
    const fs::path repository = VELMONT_SOURCE_DIR;
    const std::string command =
        "cd " + shellQuote(dir_.string()) +
        " && SDL_AUDIODRIVER=dummy DISPLAY= WAYLAND_DISPLAY= VELMONT_BUILD=" + shellQuote(VELMONT_BUILD_DIR) +
        " " + shellQuote((repository / "tools/demo.sh").string()) + " --data " +
        shellQuote(fs::relative(dir_ / "data", repository).string()) + " --out " +
        shellQuote((dir_ / "out").string()) + " --frames 120";
    auto result = testsupport::runCapturing(command, dir_);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("playing the app headless for 120 frames"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("demo.sh: {\"f\":1,\"scene\":\"LoadingScene\""), std::string::npos)
        << "the scenes are echoed";
    const std::string trace = testsupport::readWholeFile(dir_ / "out" / "trace.jsonl");
    EXPECT_NE(trace.find("{\"f\":120,\"end\":0}"), std::string::npos) << trace;
    for (const char* shot : {"frame_00060.png", "frame_00120.png"}) {
        std::string error;
        auto image = engine::Image::load((dir_ / "out" / shot).string(), &error);
        ASSERT_TRUE(image) << shot << ": " << error;
        EXPECT_EQ(image->width(), 750);
    }
    EXPECT_TRUE(fs::exists(dir_ / "data" / "settings.sqlite"));
}

} // namespace
