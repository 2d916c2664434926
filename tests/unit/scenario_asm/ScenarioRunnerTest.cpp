/*
 * Scripts are assembled, written to a temporary file and run with command-line style arguments, so
 * the parser, the file reading and the run are tested together. The runner hands over trace lines
 * and warnings through two callbacks and returns an exit code. Frame numbers in the expected JSON
 * are updates counted from 1. The last group of tests stops at the parser and checks its error
 * messages.
 */
#include "tools/scenario/ScenarioRunner.h"
#include "engine/io/FileUtils.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

class ScenarioRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        dir_ = std::filesystem::temp_directory_path() / ("velmont-runner-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code, remove_all reports a failed clean-up there instead of throwing out
        // of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A later call in the same test overwrites the file. The string is built from a range, so zero
    // bytes in the script are kept.
    std::string compile(const std::string& source) {
        auto r = scenario::assemble(source);
        EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors[0].toString());
        auto path = (dir_ / "script.bin").string();
        EXPECT_TRUE(
            engine::FileUtils::instance().writeAtomically(path, std::string(r.bytes.begin(), r.bytes.end())));
        return path;
    }

    // Runs with the command's arguments; the trace lines and the exit code.
    int run(const std::string& source, const std::vector<std::string>& args) {
        // The script path goes first, as on a command line, followed by the options of the test.
        std::vector<std::string> all;
        all.push_back(compile(source));
        for (const auto& a : args)
            all.push_back(a);
        scenario::RunOptions options;
        const std::string error = scenario::parseRunArgs(all, options);
        EXPECT_EQ(error, "");
        // Some tests run several scripts; clearing here lets them look at the last run alone.
        lines.clear();
        warnings.clear();
        return scenario::runScenario(
            options, [&](const std::string& l) { lines.push_back(l); },
            [&](const std::string& w) { warnings.push_back(w); });
    }

    std::filesystem::path dir_;
    std::vector<std::string> lines;
    std::vector<std::string> warnings;
};

TEST_F(ScenarioRunnerTest, PrintsInstructionsPhasesAndTheEnd) {
    // SET takes its value from the stack. Its first operand picks the flag group, 0 for "u" and 1
    // for "s", and the second the index, so the run ends with u 7 = 4 and s 3 = -2.
    const int code = run("TEXT \"こんにちは%%NM%%\"\nPF\nPUSH 4\nSET 0, 7\nPUSH -2\nSET 1, 3\n.byte 3\nEND\n",
                         {"--nickname", "ハル", "--tap-at", "3", "--tap-at", "5"});
    EXPECT_EQ(code, scenario::kRunEnded);
    // The pc values follow the stored bytes, not the text shown: TEXT holds 10 bytes of kana and
    // the 6-byte nickname mark, plus opcode and length, so PF is at 8 + 18 = 26 whatever the
    // nickname. The unknown byte 3 is traced with its code and skipped as a single byte.
    const std::vector<std::string> expected = {
        R"({"f": 1, "pc": 8, "op": "TEXT", "args": ["こんにちはハル"]})",
        R"({"f": 1, "pc": 26, "op": "PF", "args": []})",
        R"({"f": 1, "phase": 2})",
        // update 3 completes the typing, update 5 passes the page
        R"({"f": 5, "phase": 0})",
        R"({"f": 6, "pc": 27, "op": "PUSH", "args": [4]})",
        R"({"f": 6, "pc": 32, "op": "SET", "args": [0, 7]})",
        R"({"f": 6, "pc": 36, "op": "PUSH", "args": [-2]})",
        R"({"f": 6, "pc": 41, "op": "SET", "args": [1, 3]})",
        R"({"f": 6, "pc": 45, "op": "?", "code": 3, "args": []})",
        R"({"f": 6, "pc": 46, "op": "END", "args": []})",
        R"({"f": 6, "phase": 9})",
        R"({"f": 6, "end": "phase", "phase": 9, "u": {"7": 4}, "s": {"3": -2}})",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(ScenarioRunnerTest, StopsAtTheFrameLimit) {
    // Without a tap the page stays in phase 2 until the limit.
    EXPECT_EQ(run("PF\nEND", {"--max-frames", "20"}), scenario::kRunFrameLimit);
    EXPECT_EQ(lines.back(), R"({"f": 20, "end": "max-frames", "phase": 2, "u": {}, "s": {}})");
}

TEST_F(ScenarioRunnerTest, SaveAndEndingCountAsAnEnd) {
    // An end is a phase the script cannot leave by itself: SAVE stops in phase 12, where END stops
    // in 9.
    EXPECT_EQ(run("SAVE", {}), scenario::kRunEnded);
    EXPECT_EQ(lines.back(), R"({"f": 1, "end": "phase", "phase": 12, "u": {}, "s": {}})");
    EXPECT_EQ(run("ENDING", {}), scenario::kRunEnded);
}

TEST_F(ScenarioRunnerTest, TapOnWaitReadsThroughPagesAndWaits) {
    // No update is named for a tap. The option has to supply them, or the page would last until
    // the limit of 50.
    EXPECT_EQ(run("TEXT \"a\"\nPF\nWAIT 0, 0\nWAIT 100, 1\nEND", {"--tap-on-wait", "--max-frames", "50"}),
              scenario::kRunEnded);
}

TEST_F(ScenarioRunnerTest, ChoicesFollowTheChooseOptions) {
    // Each branch stores its own number in u 0, so the final flags tell which item was taken.
    const char* source = R"(
    SELECT 1, "q"
    PUSH1
    SELECT_SET a, 0, "a"
    PUSH1
    SELECT_SET b, 0, "b"
    SELECT_EXEC
a:  PUSH 1
    SET 0, 0
    END
b:  PUSH 2
    SET 0, 0
    END
)";
    // The choice's buttons come from the demo content's layout; they are
    // touched once they take touches (42 updates after the choice opens).
    const std::string content = std::string(std::getenv("VELMONT_SOURCE_DIR")) + "/content/demo/files";
    // Choices count from 0: index 1 takes the second item, jumps to b and leaves 2.
    // VELMONT_SOURCE_DIR has to be set, as the layout is read from the source tree.
    EXPECT_EQ(run(source, {"--content", content, "--choose", "1"}), scenario::kRunEnded);
    EXPECT_NE(lines.back().find(R"("u": {"0": 2})"), std::string::npos) << lines.back();
    // There is no sixth item, so one warning appears and the choice stays open. 50 updates are
    // more than the 42 the buttons need, so the limit is not reached merely because they were not
    // ready.
    EXPECT_EQ(run(source, {"--content", content, "--choose", "5", "--max-frames", "50"}),
              scenario::kRunFrameLimit);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(run(source, {"--max-frames", "10"}), scenario::kRunFrameLimit); // nobody chooses
}

TEST_F(ScenarioRunnerTest, FlagsSpeedAndAutoPlayAreApplied) {
    // u 9 starts as 5 and s 4 as 6; PLUS adds them and SET writes 11 to u 0. The preset flags stay
    // in the final line.
    EXPECT_EQ(run("PUSHU 9\nPUSHS 4\nPLUS\nSET 0, 0\nTEXT \"abc\"\nPF\nEND",
                  {"--uflag", "9=5", "--sflag", "4=6", "--auto", "--text-speed", "255"}),
              scenario::kRunEnded);
    // Speed 255: the page waits 10 frames in auto-play (updates 2 to 11); END runs in 12.
    EXPECT_EQ(lines.back(),
              R"({"f": 12, "end": "phase", "phase": 9, "u": {"0": 11, "9": 5}, "s": {"4": 6}})");
}

TEST_F(ScenarioRunnerTest, NothingRunsWhileTheAppIsAway) {
    // The taps of updates 3 and 5 fall into the pause and count for nothing
    // (without the pause, update 3 passes the page); the story goes on where
    // it stopped once the app is back.
    EXPECT_EQ(run("TEXT \"a\"\nPF\nEND",
                  {"--pause", "2", "--resume", "10", "--tap-at", "3", "--tap-at", "5", "--tap-at", "12"}),
              scenario::kRunEnded);
    // Updates keep counting during the pause: the app returns in 10, the tap of 12 passes the
    // page, and END runs in 13.
    const std::vector<std::string> expected = {
        R"({"f": 1, "pc": 8, "op": "TEXT", "args": ["a"]})",
        R"({"f": 1, "pc": 11, "op": "PF", "args": []})",
        R"({"f": 1, "phase": 2})",
        R"({"f": 2, "app": "background"})",
        R"({"f": 10, "app": "foreground"})",
        R"({"f": 12, "phase": 0})",
        R"({"f": 13, "pc": 12, "op": "END", "args": []})",
        R"({"f": 13, "phase": 9})",
        R"({"f": 13, "end": "phase", "phase": 9, "u": {}, "s": {}})",
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(ScenarioRunnerTest, UnreadableFileExitsWithOne) {
    scenario::RunOptions options;
    // The path is set directly, because the parser is not part of this test.
    options.file = (dir_ / "missing.bin").string();
    EXPECT_EQ(scenario::runScenario(
                  options, [](const std::string&) {}, [](const std::string&) {}),
              scenario::kRunUnreadable);
}

struct UsageCase {
    std::vector<std::string> args;
    const char* messagePart;
};

class ScenarioRunnerUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(ScenarioRunnerUsage, IsRefusedWithAMessage) {
    scenario::RunOptions options;
    const std::string error = scenario::parseRunArgs(GetParam().args, options);
    // An accepted command line fails here too: its error is empty and cannot contain the expected
    // part.
    EXPECT_NE(error.find(GetParam().messagePart), std::string::npos) << error;
}

// Numbers are tried just outside their range: flag index 100, speed 256, frame limit 0, pause
// update 0, choice -1. The --tap-at row ends without a value, which must be reported and not read
// past the arguments.
INSTANTIATE_TEST_SUITE_P(Cases, ScenarioRunnerUsage,
                         testing::Values(UsageCase{{}, "no script"},
                                         UsageCase{{"a.bin", "b.bin"}, "only one"},
                                         UsageCase{{"a.bin", "--frob"}, "unknown option"},
                                         UsageCase{{"a.bin", "--sflag", "100=1"}, "0..99"},
                                         UsageCase{{"a.bin", "--uflag", "3"}, "INDEX=VALUE"},
                                         UsageCase{{"a.bin", "--text-speed", "256"}, "0..255"},
                                         UsageCase{{"a.bin", "--max-frames", "0"}, "from 1"},
                                         UsageCase{{"a.bin", "--tap-at"}, "update"},
                                         UsageCase{{"a.bin", "--pause", "0"}, "--pause needs an update"},
                                         UsageCase{{"a.bin", "--resume", "x"}, "--resume needs an update"},
                                         UsageCase{{"a.bin", "--choose", "-1"}, "index"}));

} // namespace
