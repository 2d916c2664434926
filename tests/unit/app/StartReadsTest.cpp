/*
 * Checks the work done at startup: opening the settings store and bringing the content copy up to
 * date. A test fills in a request, calls start and gets both outcomes from take. The fixture
 * prepares a stored setting and two content files, so a result can be traced back to what was on
 * disk.
 */
#include "app/StartReads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class StartReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("velmont-start-reads-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        write("source/text/bglist.txt", "bg01\nbg02\n");
        write("source/c001/images/bg/bg01.jpg", "background");
        {
            // The inner block ends this store's life before a test has StartReads open the same
            // file. The value 3 is what later shows that the store handed over is this one.
            engine::SettingsStore stored((dir_ / "data/settings.sqlite").string());
            ASSERT_TRUE(stored.setInt("text_speed", 3));
        }
        request_.settingsPath = (dir_ / "data/settings.sqlite").string();
        request_.contentSource = (dir_ / "source").string();
        request_.contentCopy = (dir_ / "data/assets").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& relative, const std::string& text) const {
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path dir_;
    // Points at the prepared folders; a test that needs another source changes it before calling
    // start.
    StartReads::Request request_;
};

TEST_F(StartReadsTest, HandsTheOpenStoreAndTheCopyToTheTaker) {
    StartReads reads;
    reads.start(request_);
    const StartReads::Result result = reads.take();
    // The pointer must be checked before use, since take can also return a result without a store,
    // as the last test shows.
    ASSERT_TRUE(result.settings);
    ASSERT_TRUE(result.settings->isOpen());
    EXPECT_EQ(result.settings->getInt("text_speed"), 3);
    EXPECT_TRUE(result.contentOk) << result.error;
    EXPECT_EQ(result.copied, 2u);
    EXPECT_TRUE(fs::exists(dir_ / "data/assets/c001/images/bg/bg01.jpg"));
}

TEST_F(StartReadsTest, SecondStartFindsTheCopyCurrent) {
    StartReads reads;
    reads.start(request_);
    ASSERT_TRUE(reads.take().contentOk);
    // After take, the same object can be started again; the second round then counts both files as
    // unchanged.
    reads.start(request_);
    const StartReads::Result again = reads.take();
    EXPECT_EQ(again.copied, 0u);
    EXPECT_EQ(again.unchanged, 2u);
}

TEST_F(StartReadsTest, MissingContentIsReportedAndTheStoreStillOpens) {
    // Only the content side is broken here. The error must name the folder, and the settings are
    // expected regardless.
    request_.contentSource = (dir_ / "no-such-folder").string();
    StartReads reads;
    reads.start(request_);
    const StartReads::Result result = reads.take();
    EXPECT_FALSE(result.contentOk);
    EXPECT_NE(result.error.find("no-such-folder"), std::string::npos) << result.error;
    ASSERT_TRUE(result.settings);
    EXPECT_EQ(result.settings->getInt("text_speed"), 3);
}

TEST_F(StartReadsTest, NoContentSourceCopiesNothing) {
    // An empty source means there is nothing to copy, which counts as success, unlike a source
    // that is named but missing. The target folder is not created either.
    request_.contentSource.clear();
    StartReads reads;
    reads.start(request_);
    const StartReads::Result result = reads.take();
    EXPECT_TRUE(result.contentOk);
    EXPECT_FALSE(fs::exists(dir_ / "data/assets"));
}

// A start whose result nobody takes (an early exit) still finishes before
// the reads go: no worker outlives them.
TEST_F(StartReadsTest, AnUntakenStartIsWaitedFor) {
    {
        StartReads reads;
        // Leaving the block without take makes the destructor do the waiting. The checks after it
        // have no other synchronisation, so they would race with the copying if it returned early.
        reads.start(request_);
    }
    EXPECT_TRUE(fs::exists(dir_ / "data/assets/c001/images/bg/bg01.jpg"));
    EXPECT_TRUE(fs::exists(dir_ / "data/assets/text/bglist.txt"));
}

TEST_F(StartReadsTest, TakeWithoutStartGivesNoStore) {
    StartReads reads;
    EXPECT_FALSE(reads.take().settings);
}

} // namespace
