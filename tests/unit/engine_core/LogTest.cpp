/*
 * Checks the log's once-only errors, the limit on how many texts it remembers, and the switch for
 * writing to stderr. A hook set up for each test collects the lines in `lines_`, and the tests
 * compare that list with what they logged.
 */
#include "engine/core/Log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The remembered texts outlast a single test, so one logged earlier would otherwise be
        // missing here.
        engine::forgetLoggedOnce();
        engine::setLogHook([this](engine::LogLevel, std::string_view line) { lines_.emplace_back(line); });
    }
    void TearDown() override {
        // The hook captures `this` and must be gone before the fixture is destroyed.
        engine::setLogHook(nullptr);
        engine::setLogToStderr(true);
        engine::forgetLoggedOnce();
    }

    std::vector<std::string> lines_;
};

TEST_F(LogTest, AnErrorLoggedOnceIsWrittenTheFirstTimeItsTextComesUp) {
    for (int i = 0; i < 3; ++i) {
        engine::logErrorOnce("image not found: a.png");
        engine::logErrorOnce("image not found: b.png");
    }
    EXPECT_EQ(lines_, (std::vector<std::string>{"image not found: a.png", "image not found: b.png"}));
}

TEST_F(LogTest, PlainErrorsStillRepeat) {
    engine::logErrorOnce("image not found: a.png");
    engine::logError("image not found: a.png");
    engine::logError("image not found: a.png");
    EXPECT_EQ(lines_.size(), 3u);
}

TEST_F(LogTest, ForgettingBringsEveryTextBack) {
    engine::logErrorOnce("image not found: a.png");
    engine::logErrorOnce("image not found: a.png");
    engine::forgetLoggedOnce();
    engine::logErrorOnce("image not found: a.png");
    EXPECT_EQ(lines_.size(), 2u);
}

TEST_F(LogTest, PastItsLimitEveryNewTextIsLoggedEveryTime) {
    // Made-up names cannot grow the kept texts without end, and none is lost.
    for (int i = 0; i < 5000; ++i)
        engine::logErrorOnce("image not found: " + std::to_string(i) + ".png");
    engine::logErrorOnce("image not found: 0.png");    // kept: not again
    engine::logErrorOnce("image not found: 4999.png"); // past the limit: again
    // 5000 different texts plus the repeat of 4999.png; the repeat of 0.png adds nothing. The
    // limit therefore lies somewhere below 5000 texts.
    ASSERT_EQ(lines_.size(), 5001u);
    EXPECT_EQ(lines_.back(), "image not found: 4999.png");
}

TEST_F(LogTest, WithoutStderrLinesStillReachTheHook) {
    engine::setLogToStderr(false);
    ::testing::internal::CaptureStderr();
    engine::logError("quiet line");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    engine::setLogToStderr(true);
    ::testing::internal::CaptureStderr();
    engine::logError("loud line");
    // stderr gets the level in front and a line break behind, while the hook receives the bare
    // text.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[error] loud line\n");
    EXPECT_EQ(lines_, (std::vector<std::string>{"quiet line", "loud line"}));
}

} // namespace
