// velmont-tool run against a content root: the options, the copy that keeps
// the root unchanged, the lists and the screenshots.
#include "StageTestSupport.h"
#include "tools/scenario/ScenarioAssembler.h"
#include "tools/scenario/ScenarioRunner.h"

#include "tests/support/TestName.h"
#include <fstream>

namespace {

class RunnerContentTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("velmont-runner-content-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        std::filesystem::remove_all(dir_);
        root_ = dir_ / "root";
        std::filesystem::create_directories(root_ / "c004/text");
        std::ofstream(root_ / "c004/text/bglist.txt") << "\nsky\nlost\n";
        ASSERT_TRUE(engine::Image(750, 1334, kBlue).writePng((root_ / "c004/images/bg/sky.png").string()));
        auto script = scenario::assemble(" DRB 1, 0, 0, 0\n GWAIT\n DRB 2, 1, 0, 0\n GWAIT\n END\n", {});
        ASSERT_TRUE(script.ok());
        script_ = (dir_ / "tour.bin").string();
        std::ofstream(script_, std::ios::binary)
            .write(reinterpret_cast<const char*>(script.bytes.data()),
                   static_cast<std::streamsize>(script.bytes.size()));
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    int run(std::vector<std::string> args) {
        args.insert(args.begin(), script_);
        scenario::RunOptions options;
        const std::string error = scenario::parseRunArgs(args, options);
        EXPECT_EQ(error, "");
        trace_.clear();
        warnings_.clear();
        return scenario::runScenario(
            options, [this](const std::string& line) { trace_ += line + "\n"; },
            [this](const std::string& message) { warnings_ += message + "\n"; });
    }

    std::filesystem::path dir_;
    std::filesystem::path root_;
    std::string script_;
    std::string trace_;
    std::string warnings_;
};

TEST_F(RunnerContentTest, BadOptionsAreRefusedWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"x.bin", "--screenshot", "12"}, "--screenshot needs FRAME:FILE.png with FRAME from 1"},
        {{"x.bin", "--screenshot", "0:a.png"}, "--screenshot needs FRAME:FILE.png with FRAME from 1"},
        {{"x.bin", "--screenshot", "5:"}, "--screenshot needs FRAME:FILE.png with FRAME from 1"},
        {{"x.bin", "--content"}, "--content needs a folder"},
        {{"x.bin", "--cont-url"}, "--cont-url needs an address"},
    };
    for (const Case& c : cases) {
        scenario::RunOptions options;
        EXPECT_EQ(scenario::parseRunArgs(c.args, options), c.message);
    }
    scenario::RunOptions options;
    EXPECT_EQ(scenario::parseRunArgs({"x.bin", "--screenshot", "7:/tmp/a:b.png", "--screenshot", "9:b.png"},
                                     options),
              "");
    ASSERT_EQ(options.screenshots.size(), 2u);
    EXPECT_EQ(options.screenshots[0], (std::pair<long, std::string>(7, "/tmp/a:b.png")));
}

TEST_F(RunnerContentTest, AMissingContentFolderIsAnError) {
    EXPECT_EQ(run({"--content", (dir_ / "nothing").string()}), scenario::kRunUnreadable);
    EXPECT_NE(warnings_.find("no content folder"), std::string::npos);
}

TEST_F(RunnerContentTest, ItPlaysTheRootsTitleAndLeavesTheRootAsItWas) {
    const std::string shot = (dir_ / "shot.png").string();
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
        files += entry.is_regular_file();
    ASSERT_EQ(run({"--content", root_.string(), "--screenshot", "1:" + shot}), scenario::kRunEnded);
    // The only title folder (c004) was used: background 1 came from its list.
    const auto image = engine::Image::decode([&] {
        std::ifstream in(shot, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(375, 667), kBlue);
    // Background 2 is nowhere and there is no content server: the run goes on.
    EXPECT_NE(trace_.find("\"end\": \"phase\""), std::string::npos) << trace_;
    size_t after = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
        after += entry.is_regular_file();
    EXPECT_EQ(after, files);
}

} // namespace
