// velmont-tool run --choose: choices answered by touching their buttons,
// cards and the OK of the confirmation, against the demo layouts.

#include "engine/io/FileUtils.h"
#include "tools/scenario/ScenarioAssembler.h"
#include "tools/scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include "tests/support/TestName.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Runs whole scripts through the command-line runner and judges them by what it prints. SetUp puts
// the two demo layouts in a directory of the test's own and adds it to the search paths, then
// run() assembles a script, writes it there, parses the arguments and collects output and
// warnings. phaseFrame() and the tests read those collected lines, which describe the latest run.
class RunnerChooseTest : public testing::Test {
protected:
    // The process id and the test name in the directory's name keep tests that run at the same
    // time apart, and anything left under that name is removed first.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("velmont-choose-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "images/adv");
        const char* source = std::getenv("VELMONT_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "VELMONT_SOURCE_DIR is set by ctest";
        demo = std::filesystem::path(source) / "content/demo";
        // The layouts alone: their buttons have sizes, so no picture is needed.
        for (const char* name : {"SelectScene.csb", "SelectConfirmDialog.csb"})
            std::filesystem::copy_file(demo / "files/images/adv" / name, dir / "images/adv" / name);
        // Taken before the test's directory is added, so that TearDown restores a list without it.
        // The FileUtils instance is shared by the whole process.
        savedPaths = engine::FileUtils::instance().searchPaths();
        engine::FileUtils::instance().addSearchPath(dir.string() + "/", true);
    }

    void TearDown() override {
        engine::FileUtils::instance().setSearchPaths(savedPaths);
        std::error_code ec;
        // The overload with an error code keeps a failed removal from throwing out of the
        // teardown.
        std::filesystem::remove_all(dir, ec);
    }

    // A file that cannot be opened gives an empty string, which is why the caller checks for that
    // before running the script.
    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Uses EXPECT rather than ASSERT because a fatal assertion needs a function returning void, so
    // a script that fails to assemble is reported and the run still goes on.
    int run(const std::string& source, const std::vector<std::string>& args) {
        auto compiled = scenario::assemble(source);
        EXPECT_TRUE(compiled.ok()) << (compiled.errors.empty() ? "" : compiled.errors[0].toString());
        const std::string script = (dir / "script.bin").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the runner opens it.
        std::ofstream(script, std::ios::binary)
            .write(reinterpret_cast<const char*>(compiled.bytes.data()),
                   static_cast<std::streamsize>(compiled.bytes.size()));
        std::vector<std::string> all{script};
        all.insert(all.end(), args.begin(), args.end());
        scenario::RunOptions options;
        EXPECT_EQ(scenario::parseRunArgs(all, options), "");
        // A test may run several scripts, and its checks must not see output from the one before.
        lines.clear();
        warnings.clear();
        return scenario::runScenario(
            options, [&](const std::string& line) { lines.push_back(line); },
            [&](const std::string& warning) { warnings.push_back(warning); });
    }

    // The update at which the phase became `phase` for the `nth` time (from 1), or -1.
    long phaseFrame(int phase, int nth = 1) const {
        // The tail includes the space before the number and the closing brace, so phase 0 does not
        // match a line that ends in phase 10.
        const std::string tail = ", \"phase\": " + std::to_string(phase) + "}";
        for (const auto& line : lines) {
            // A line with "end" is skipped even when its tail fits, so that it is not counted as a
            // change of phase.
            if (!line.ends_with(tail) || line.find("\"end\"") != std::string::npos) continue;
            // Counts down to the wanted match, then reads the number that starts at the seventh
            // character. strtol stops at the first character that is not a digit.
            if (--nth == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
        }
        return -1;
    }

    std::filesystem::path dir;
    std::filesystem::path demo;
    std::vector<std::string> savedPaths;
    std::vector<std::string> lines;
    std::vector<std::string> warnings;
};

// The answers are used in the order given. The values expected in the last line are each chosen
// index plus one: 1, 0, 1, 2 become 2, 1, 2, 3.
TEST_F(RunnerChooseTest, TheDemoScriptTakesThePathOfTheChosenItems) {
    const std::string source = readFile(demo / "scripts/c001/scripts/choices.s");
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(
        run(source, {"--tap-on-wait", "--choose", "1", "--choose", "0", "--choose", "1", "--choose", "2"}),
        scenario::kRunEnded);
    // The message is built only when the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_NE(lines.back().find(R"("u": {"10": 2, "11": 1, "12": 2, "13": 3})"), std::string::npos)
        << lines.back();
}

// Label a ends at once and only b stores a 7, so the value in the last line proves that item 1 was
// taken.
TEST_F(RunnerChooseTest, AnImmediateChoiceIsTouchedOnceItTakesTouches) {
    const char* source = R"(
    SELECT 0
    PUSH1
    SELECT_SET a, 0, "a"
    PUSH1
    SELECT_SET b, 0, "b"
    SELECT_EXEC
a:  END
b:  PUSH 7
    SET 0, 0
    END
)";
    EXPECT_EQ(run(source, {"--choose", "1"}), scenario::kRunEnded);
    // 42 updates until the buttons take touches (the first in the update of
    // SELECT_EXEC), 60 for the leave animation, then the update that reads it.
    EXPECT_EQ(phaseFrame(0) - phaseFrame(6), 42 + 60);
    EXPECT_NE(lines.back().find(R"("u": {"0": 7})"), std::string::npos) << lines.back();
}

TEST_F(RunnerChooseTest, AConfirmedChoiceWaitsForTheDialogAndPressesOk) {
    const char* source = R"(
    SELECT2 0
    PUSH1
    SELECT2_SET a, 0, "a"
    SELECT2_EXEC
a:  END
)";
    EXPECT_EQ(run(source, {"--choose", "0"}), scenario::kRunEnded);
    // 42 to take touches, 16 for the dialog to open, 17 to close, 60 to leave;
    // the dialog reports in the engine's part of its 17th frame, so the leave
    // animation's first tick falls in that same frame.
    EXPECT_EQ(phaseFrame(0) - phaseFrame(6), 42 + 16 + 17 + 60 - 1);
}

// The list shows four cards at a time, so card 5 has to be scrolled to before it can be touched.
// The first five labels share one END, so a wrong card leaves no 5 behind, and the frame limit
// stops a run that does not find the card.
TEST_F(RunnerChooseTest, ACardBelowTheFirstFourIsScrolledIntoSight) {
    const char* source = R"(
    SELECT3 0
    PUSH1
    SELECT3_SET c0, 0, 1, "0"
    PUSH1
    SELECT3_SET c1, 0, 1, "1"
    PUSH1
    SELECT3_SET c2, 0, 1, "2"
    PUSH1
    SELECT3_SET c3, 0, 1, "3"
    PUSH1
    SELECT3_SET c4, 0, 1, "4"
    PUSH1
    SELECT3_SET c5, 0, 1, "5"
    SELECT3_EXEC
c0: c1: c2: c3: c4:
    END
c5: PUSH 5
    SET 0, 0
    END
)";
    EXPECT_EQ(run(source, {"--choose", "5", "--max-frames", "2000"}), scenario::kRunEnded);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_NE(lines.back().find(R"("u": {"0": 5})"), std::string::npos) << lines.back();
}

// Asks for an index past the end, first of a button choice and then of a card list. Both runs stop
// at the frame limit because the choice is still open.
TEST_F(RunnerChooseTest, AnItemWithoutAButtonIsReportedAndTheChoiceStaysOpen) {
    const char* source = "SELECT 0\nPUSH1\nSELECT_SET a, 0, \"a\"\nSELECT_EXEC\na: END";
    EXPECT_EQ(run(source, {"--choose", "4", "--max-frames", "100"}), scenario::kRunFrameLimit);
    // The run goes on for dozens of updates after number 42, so a single warning shows that the
    // runner does not repeat it.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("update 42: the choice has no item 4"), std::string::npos) << warnings[0];
    EXPECT_EQ(run("SELECT3 0\nPUSH1\nSELECT3_SET a, 0, 1, \"a\"\nSELECT3_EXEC\na: END",
                  {"--choose", "1", "--max-frames", "100"}),
              scenario::kRunFrameLimit);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("the question has no card 1"), std::string::npos) << warnings[0];
}

} // namespace
