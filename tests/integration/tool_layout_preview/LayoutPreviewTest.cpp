// Runs the built velmont-tool layout-preview on small layouts and checks
// the picture it writes and what it reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/render/Image.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestName.h"

namespace fs = std::filesystem;

namespace {

using Result = testsupport::ProgramResult;
using testsupport::shellQuote;

// Gives each test a directory with one real picture under content/images. The layouts name it
// images/blue.png, so it is found only through the search path content.
class LayoutPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("velmont_preview_" + std::to_string(::getpid()) + "_" + testsupport::currentTestName());
        fs::remove_all(dir);
        fs::create_directories(dir / "content/images");
        // The size matters to the pixel checks: centred at x = 300, the picture covers about 250
        // to 350.
        engine::Image(100, 50, {0, 0, 255, 255}).writePng((dir / "content/images/blue.png").string());
    }
    void TearDown() override {
        // With an error code, a directory that cannot be removed does not throw out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    // Changing into the directory first lets the tests use relative names, and && keeps the tool
    // from running elsewhere if that fails. The arguments are not quoted, so the shell splits them
    // at spaces.
    Result run(const std::string& args) {
        return testsupport::runCapturing("cd " + shellQuote(dir.string()) + " && " +
                                             shellQuote(VELMONT_TOOL_PATH) + " layout-preview " + args,
                                         dir);
    }
    fs::path dir;
};

// A blue picture that the timeline moves from x = 100 to x = 500 over 40
// frames, and a picture that does not exist.
const char* kScreen = R"({"version": 1, "root": {"kind": "node", "children": [
    {"kind": "layer", "color": "#ffffff"},
    {"kind": "sprite", "name": "moving", "texture": "images/blue.png", "position": [100, 600]},
    {"kind": "imageView", "name": "lost", "texture": "images/lost.png", "size": [80, 80], "position": [375, 200]}]},
  "timeline": {"tracks": [{"node": "moving", "property": "position",
    "keyframes": [{"frame": 0, "value": [100, 600]}, {"frame": 40, "value": [500, 600]}]}]}})";

TEST_F(LayoutPreviewTest, RendersAtTheDesignSizeWithTheTimelineAtTheFrame) {
    write("Screen.csb", kScreen);
    auto r = run("Screen.csb --out shot.png --search-path content --frame 20");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto image = engine::Image::load((dir / "shot.png").string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 750);
    EXPECT_EQ(image->height(), 1334);
    // Frame 20: the sprite is half way, centred at x = 300 (y 600 is row 1334 - 600).
    EXPECT_EQ(image->pixel(300, 734), (engine::Color4B{0, 0, 255, 255}));
    // At frame 0 the picture would cover x = 50 to 150. White here shows that it has moved and was
    // not drawn twice.
    EXPECT_EQ(image->pixel(100, 734), (engine::Color4B{255, 255, 255, 255}));
    EXPECT_NE(r.out.find("frame 20"), std::string::npos) << r.out;
}

TEST_F(LayoutPreviewTest, MissingPictureIsAPlaceholderListedOnStandardError) {
    write("Screen.csb", kScreen);
    auto r = run("Screen.csb --out shot.png --search-path content");
    // A missing picture is reported but is no failure, so the exit code stays 0 and the image is
    // written.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The place is a path into the JSON with children counted from zero: layer 0, sprite 1,
    // imageView 2.
    EXPECT_NE(r.err.find("/root/children/2/texture: images/lost.png"), std::string::npos) << r.err;
    auto image = engine::Image::load((dir / "shot.png").string());
    ASSERT_TRUE(image);
    // The 80 by 80 box is centred on (375, 200), which is row 1134 counted from the top. The
    // sample at (345, 1104) lies 10 pixels inside its upper left corner.
    engine::Color4B c = image->pixel(375 - 30, 1334 - 200 - 30);
    // The placeholder has two colours, and either may fall on the sampled pixel.
    EXPECT_TRUE((c == engine::Color4B{255, 0, 255, 255}) || (c == engine::Color4B{40, 0, 40, 255}));
}

TEST_F(LayoutPreviewTest, BrokenFileFailsWithItsPlace) {
    // The scale is text where a number or a pair is needed, so loading fails after the arguments
    // have been accepted. That gives exit code 1 instead of 2.
    write("Bad.csb", R"({"version": 1, "root": {"kind": "sprite", "scale": "big"}})");
    auto r = run("Bad.csb --out shot.png");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Bad.csb: /root/scale: expected a number or an array of two numbers [x, y]"),
              std::string::npos)
        << r.err;
    // A failed run must not leave a picture behind.
    EXPECT_FALSE(fs::exists(dir / "shot.png"));
}

TEST_F(LayoutPreviewTest, BadArgumentsShowTheUsage) {
    // The cases are no arguments, no --out, --out without a value, a negative frame and an unknown
    // option. Screen.csb is never written here, so exit code 2 shows that the arguments are judged
    // before the file is opened.
    for (const char* args : {"", "Screen.csb", "Screen.csb --out", "Screen.csb --out a.png --frame -3",
                             "Screen.csb --out a.png --colour red"}) {
        auto r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args;
        EXPECT_NE(r.err.find("usage: velmont-tool layout-preview FILE --out PNG"), std::string::npos) << args;
    }
}

} // namespace
