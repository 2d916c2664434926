/*
 * Runs the downloader against a local content server and checks both what its callbacks report and
 * what is left on disk. Each test publishes content, creates tasks and then drains the main task
 * queue until enough of them have ended. The fixture's callbacks record the outcome in plain
 * members, which the test body reads afterwards. That queue is shared by the whole process, so it
 * is emptied before each test.
 */
#include "engine/net/Downloader.h"

#include "ContentServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TestName.h"
#include <unistd.h>

using engine::Downloader;
using engine::DownloadTask;
using nettest::ContentServer;
using nettest::drainUntil;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are. A file that can't be opened reads as an empty string,
// just like an empty file.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lists regular files at any depth, relative to dir and with forward slashes. They are sorted
// because directory iteration has no fixed order. A missing folder gives an empty list, since the
// error code overload does not throw.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::recursive_directory_iterator(dir, ec)) {
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class DownloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::TaskQueue::main().clear();
        // The process id and test name keep test programs running side by side out of each other's
        // folders.
        dir = fs::temp_directory_path() /
              ("velmont-dl-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        fs::remove_all(dir);
        fs::create_directories(dir);
        downloader.onTaskProgress = [this](const DownloadTask&, int64_t, int64_t received, int64_t) {
            lastProgress = received;
        };
        downloader.onFileTaskSuccess = [this](const DownloadTask& t) {
            succeeded.push_back(t.identifier);
            // Once false this stays false, so a single callback on another thread is enough to
            // fail the check.
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        };
        downloader.onTaskError = [this](const DownloadTask& t, int code, int internal,
                                        const std::string& text) {
            failed.push_back(t.identifier);
            errorCode = code;
            internalCode = internal;
            errorText = text;
        };
    }
    void TearDown() override { fs::remove_all(dir); }

    // Failures count as well as successes, so an unexpected error ends the wait at once instead of
    // using up the time limit.
    bool waitForReports(size_t count) {
        return drainUntil([&] { return succeeded.size() + failed.size() >= count; });
    }

    ContentServer server;
    engine::HttpClient client;
    // Declared after the client it refers to, and therefore destroyed before it.
    Downloader downloader{client};
    fs::path dir;
    std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThread = true;
    std::vector<std::string> succeeded, failed;
    int errorCode = 0, internalCode = 0;
    std::string errorText;
    int64_t lastProgress = -1;
};

TEST_F(DownloaderTest, WritesTheFileIntoMissingFolders) {
    // The pattern repeats every 256 bytes and takes every byte value, zero included, so a text
    // mode write or a cut at a NUL would show.
    std::string body(300000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7);
    server.put("c001/images/bg/bg_01.png", body);
    auto target = dir / "c001/images/bg/bg_01.png";
    downloader.createDownloadFileTask(server.url("c001/images/bg/bg_01.png"), target.string(), "bg");
    ASSERT_TRUE(waitForReports(1));
    ASSERT_EQ(succeeded, std::vector<std::string>{"bg"}) << errorText;
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(readFile(target), body);
    EXPECT_EQ(lastProgress, static_cast<int64_t>(body.size()));
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"c001/images/bg/bg_01.png"})
        << "no temporary file is left";
    EXPECT_EQ(downloader.pendingTasks(), 0u);
}

TEST_F(DownloaderTest, AServerErrorLeavesNoFile) {
    downloader.createDownloadFileTask(server.url("missing.png"), (dir / "missing.png").string(), "m");
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(failed, std::vector<std::string>{"m"});
    EXPECT_EQ(errorCode, Downloader::kErrorHttp);
    // For an HTTP error the internal code carries the status of the reply.
    EXPECT_EQ(internalCode, 404);
    EXPECT_TRUE(filesIn(dir).empty());
}

TEST_F(DownloaderTest, AnInterruptedDownloadKeepsTheOldFile) {
    server.put("script.bin", std::string(100000, 'n'));
    server.dropHalfWay("script.bin");
    auto target = dir / "script.bin";
    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // download starts.
    std::ofstream(target) << "old";
    downloader.createDownloadFileTask(server.url("script.bin"), target.string(), "s");
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(failed, std::vector<std::string>{"s"});
    EXPECT_EQ(errorCode, Downloader::kErrorNetwork);
    EXPECT_FALSE(errorText.empty());
    EXPECT_EQ(readFile(target), "old");
    // The exact list also proves that the partial download was removed.
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"script.bin"});
}

TEST_F(DownloaderTest, ManyTasksRunTogether) {
    for (int i = 0; i < 20; ++i) {
        std::string name = "f" + std::to_string(i);
        // Each file has its own length and letter, so mixed up replies would show: f7 is 1000 + 7
        // bytes of 'a' + 7, which is 'h'.
        server.put(name, std::string(1000 + i, static_cast<char>('a' + i)));
        downloader.createDownloadFileTask(server.url(name), (dir / name).string(), name);
    }
    ASSERT_TRUE(waitForReports(20));
    EXPECT_EQ(succeeded.size(), 20u);
    EXPECT_EQ(readFile(dir / "f7"), std::string(1007, 'h'));
}

TEST_F(DownloaderTest, NoCallbackRunsAfterTheDownloaderIsGone) {
    server.put("slow", "data");
    server.hold("slow");
    bool called = false;
    {
        // Destroyed at the end of this block while the server still holds its reply; the flag
        // lives outside the block so that a late callback could be seen.
        Downloader shortLived(client);
        shortLived.onFileTaskSuccess = [&](const DownloadTask&) { called = true; };
        shortLived.onTaskError = [&](const DownloadTask&, int, int, const std::string&) { called = true; };
        shortLived.createDownloadFileTask(server.url("slow"), (dir / "slow").string());
    }
    server.release();
    // A later task of another downloader proves the queue has moved on.
    server.put("other", "x");
    downloader.createDownloadFileTask(server.url("other"), (dir / "other").string(), "o");
    ASSERT_TRUE(waitForReports(1));
    EXPECT_FALSE(called);
    EXPECT_FALSE(fs::exists(dir / "slow"));
}

TEST_F(DownloaderTest, ATaskWithoutAddressFails) {
    downloader.createDownloadFileTask("", (dir / "x").string(), "empty");
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(failed, std::vector<std::string>{"empty"});
    EXPECT_EQ(errorCode, Downloader::kErrorFile);
}

} // namespace
