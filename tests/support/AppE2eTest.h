#pragma once

// A test that runs the app program headless as a player would, each test
// in a folder of its own (kept when the test fails), and reads its trace.
#include "tests/support/AppTrace.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/TestName.h"
#include <unistd.h>

namespace testsupport {

struct AppRun {
    int exitCode = -1;
    std::string err;
    AppTrace trace;
};

class AppE2eTest : public ::testing::Test {
protected:
    // `program`: the app's path; `area` names the test folders.
    AppE2eTest(std::string program, const std::string& area)
        : program_(std::move(program)), area_("velmont-" + area + "-e2e-") {}

    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               (area_ + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) std::filesystem::remove_all(dir_);
    }

    // `velmont --headless --data-dir data --trace trace.jsonl ARGUMENTS` in the test's folder.
    AppRun velmont(const std::string& arguments) {
        const std::string command = "cd " + shellQuote(dir_.string()) + " && SDL_AUDIODRIVER=dummy " +
                                    shellQuote(program_) +
                                    " --headless --data-dir data --trace trace.jsonl " + arguments;
        auto result = runCapturing(command, dir_);
        AppRun run{result.exitCode, result.err, AppTrace::read(dir_ / "trace.jsonl")};
        EXPECT_TRUE(run.trace.malformed.empty()) << run.trace.malformed.front();
        return run;
    }
    static std::string tap(const std::string& at, const std::string& where) {
        return " --touch " + at + ":" + where;
    }

    std::filesystem::path dir_;

private:
    std::string program_;
    std::string area_;
};

} // namespace testsupport
