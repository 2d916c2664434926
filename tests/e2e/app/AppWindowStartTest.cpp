// The chapter program's start in a window (on a display of its own): the GL
// driver's libraries opened ahead of the window change nothing it draws.
#include "engine/render/Image.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/SamePixels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/TestName.h"
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuote;

constexpr const char* kPreloadLine = "GL driver preload: ";

struct WindowRun {
    testsupport::ProgramResult result;
    std::optional<engine::Image> shot;
};

class AppWindowStart : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(VELMONT_WITH_DISPLAY).empty()) GTEST_SKIP() << "Xvfb is not installed";
        dir_ = fs::temp_directory_path() / ("velmont-window-start-e2e-" + std::to_string(::getpid()) + "-" +
                                            testsupport::currentTestName());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
    }

    // The first page of the demo chapter in a window, frame 40 written as
    // `name`.png; `environment` and `options` are added to the command line
    // (`environment` reaches the display server too, `appEnvironment` only
    // the app).
    WindowRun chapter(const std::string& name, const std::string& environment,
                      const std::string& options = "", const std::string& appEnvironment = "") {
        const fs::path shot = dir_ / (name + ".png");
        const std::string command =
            "cd " + shellQuote(dir_.string()) +
            " && SDL_AUDIODRIVER=dummy VELMONT_LOG=debug ASAN_OPTIONS=detect_leaks=0 " + environment + " " +
            shellQuote(VELMONT_WITH_DISPLAY) + " env " + appEnvironment + " " + shellQuote(VELMONT_APP_PATH) +
            " --chapter 2 --title 1 --frames 40 --data-dir " +
            shellQuote((dir_ / ("data-" + name)).string()) + " --screenshot 40:" + shellQuote(shot.string()) +
            " " + options;
        WindowRun run{testsupport::runCapturing(command, dir_), std::nullopt};
        std::string error;
        run.shot = engine::Image::load(shot.string(), &error);
        EXPECT_TRUE(run.shot) << name << ": " << error << "\n" << run.result.err;
        return run;
    }

    fs::path dir_;
};

using testsupport::samePixels;

bool preloaded(const WindowRun& run) {
    return run.result.err.find(kPreloadLine) != std::string::npos &&
           run.result.err.find(std::string(kPreloadLine) + "nothing opened") == std::string::npos;
}

TEST_F(AppWindowStart, TheGlWindowDrawsTheSameFrameWithTheDriverOpenedAhead) {
    const WindowRun ahead = chapter("ahead", "SDL_RENDER_DRIVER=opengl");
    const WindowRun plain = chapter("plain", "SDL_RENDER_DRIVER=opengl VELMONT_GL_PRELOAD=0");
    ASSERT_EQ(ahead.result.exitCode, 0) << ahead.result.err;
    ASSERT_EQ(plain.result.exitCode, 0) << plain.result.err;
    EXPECT_TRUE(preloaded(ahead)) << ahead.result.err;
    EXPECT_EQ(plain.result.err.find(kPreloadLine), std::string::npos) << plain.result.err;
    ASSERT_TRUE(ahead.shot && plain.shot);
    EXPECT_TRUE(samePixels(*ahead.shot, *plain.shot));
}

// Mesa finds no driver: the renderer falls back as it did without the
// preload, which opened what it could and let it go again.
TEST_F(AppWindowStart, WithoutAGlDriverTheWindowStillDrawsTheSameFrame) {
    const std::string noDriver = "LIBGL_DRIVERS_PATH=" + shellQuote((dir_ / "no-dri").string());
    const WindowRun ahead = chapter("ahead", noDriver);
    const WindowRun plain = chapter("plain", noDriver + " VELMONT_GL_PRELOAD=0");
    ASSERT_EQ(ahead.result.exitCode, 0) << ahead.result.err;
    ASSERT_EQ(plain.result.exitCode, 0) << plain.result.err;
    EXPECT_NE(ahead.result.err.find(kPreloadLine), std::string::npos) << ahead.result.err;
    ASSERT_TRUE(ahead.shot && plain.shot);
    EXPECT_TRUE(samePixels(*ahead.shot, *plain.shot));
}

// The display offers GLX but the app finds no driver of its own: the
// server refuses the indirect context it then asks for, with an X error
// that must not end the app; it draws in memory as without GLX.
TEST_F(AppWindowStart, AGlContextTheDisplayRefusesFallsBackToDrawingInMemory) {
    const std::string noDriver = "LIBGL_DRIVERS_PATH=" + shellQuote((dir_ / "no-dri").string());
    const WindowRun refused = chapter("refused", "", "", noDriver);
    const WindowRun noGlx = chapter("no-glx", noDriver);
    ASSERT_EQ(refused.result.exitCode, 0) << refused.result.err;
    ASSERT_EQ(noGlx.result.exitCode, 0) << noGlx.result.err;
    EXPECT_NE(refused.result.err.find("drawing in memory instead"), std::string::npos) << refused.result.err;
    ASSERT_TRUE(refused.shot && noGlx.shot);
    EXPECT_TRUE(samePixels(*refused.shot, *noGlx.shot));
}

TEST_F(AppWindowStart, TheSoftwareRendererOpensNoGlDriver) {
    const WindowRun software = chapter("software", "", "--software");
    const WindowRun headless = chapter("headless", "", "--headless");
    for (const WindowRun* run : {&software, &headless}) {
        ASSERT_EQ(run->result.exitCode, 0) << run->result.err;
        EXPECT_EQ(run->result.err.find(kPreloadLine), std::string::npos) << run->result.err;
        EXPECT_TRUE(run->shot);
    }
}

} // namespace
