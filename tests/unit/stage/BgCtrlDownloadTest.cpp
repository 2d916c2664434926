// The background controller fetching a picture that the downloaded content
// lacks, from velmont-server on a loopback port.
#include "src/story/BgCtrl.h"

#include "StageTestSupport.h"
#include "engine/net/Downloader.h"
#include "server/GameServer.h"
#include "src/net/Config.h"

#include <chrono>
#include <thread>

namespace {

// Number 1 (red) is in the local content, 2 (far) is on the server alone, and 3 (gone) is on
// neither side. That gives one picture shown at once, one that can be fetched and one whose
// download fails. Tests begin with red shown.
class BgCtrlDownloadTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        serverRoot_ = dir_ / "server";
        // The content server keeps such backgrounds without the title folder.
        ASSERT_TRUE(engine::Image(750, 1334, kBlue).writePng((serverRoot_ / "images/bg/far.png").string()));
        server::ServerConfig config;
        config.contentRoot = serverRoot_.string();
        // Without the variable the master data is looked up from the current directory, so the
        // test then has to run from the source root.
        const char* source = std::getenv("VELMONT_SOURCE_DIR");
        config.masterDir = std::string(source ? source : ".") + "/content/demo/master";
        config.secretKey = "stage-test-key-0123456789";
        server_ = std::make_unique<server::GameServer>(config);
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
        // The address is asked of the running server, so start must come first. It goes into
        // static configuration, which TearDown clears again for later tests.
        ASSERT_TRUE(Config::setContUrl(server_->contUrl(), error)) << error;

        list_ = {"", "red", "far", "gone"};
        writePicture("c001/images/bg/red.png", 750, 1334, kRed);
        bg_.prepare(0, 0, 30, scene_.get());
        bg_.setBgList(&list_);
        bg_.setImage(1, 0, 0, 0);
        ticksUntilIdle(bg_);
    }

    void TearDown() override {
        // The controller lets go first, while the server and the scene it may still be using
        // exist.
        bg_.clear();
        server_->stop();
        Config::contUrl.clear();
        StageTest::TearDown();
    }

    // Frames (with real time for the transfer) until the download is over;
    // -1 when it takes more than ten seconds.
    int framesWhileLoading() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int frames = 0;
        while (bg_.state == BgCtrl::STATE_LOAD) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            bg_.update(kFrame);
            host_->step(1); // delivers the download's completion
            ++frames;
            // Frames alone pass faster than a real transfer; the pause gives the download time to
            // progress between polls.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }

    std::filesystem::path serverRoot_;
    std::unique_ptr<server::GameServer> server_;
    std::vector<std::string> list_;
    BgCtrl bg_;
};

TEST_F(BgCtrlDownloadTest, AMissingPictureIsFetchedThenTheTransitionRuns) {
    bg_.setImage(2, 1, 0, 0);
    EXPECT_EQ(bg_.state, BgCtrl::STATE_LOAD);
    ASSERT_NE(bg_.downloader, nullptr);
    EXPECT_TRUE(closeTo(pixel(375, 667), kRed)) << "the previous picture stays while it loads";
    // Above 0 rules out both -1, the time limit, and 0, a controller that was not loading at all.
    ASSERT_GT(framesWhileLoading(), 0);
    EXPECT_EQ(bg_.state, BgCtrl::STATE_CHANGE)
        << "the requested transition runs as if the file had been there";
    EXPECT_TRUE(std::filesystem::exists(cache() + "c001/images/bg/far.png"));
    // Type 1 puts the new picture on top at once, so blue is visible although the state is still
    // STATE_CHANGE.
    EXPECT_TRUE(closeTo(pixel(375, 667), kBlue));
    EXPECT_GT(ticksUntilIdle(bg_), 1);
    EXPECT_EQ(bg_.currentNumber, 2);
    EXPECT_EQ(bg_.previousSprite, nullptr);

    // Now in the downloaded content: no second download.
    bg_.setImage(1, 0, 0, 0);
    bg_.setImage(2, 0, 0, 0);
    EXPECT_EQ(bg_.state, BgCtrl::STATE_CHANGE);
}

TEST_F(BgCtrlDownloadTest, AFailedDownloadEndsTheWaitAndKeepsThePreviousPicture) {
    // The list names "gone", so a download does begin; it fails because the server has no such
    // file.
    bg_.setImage(3, 1, 0, 0);
    EXPECT_EQ(bg_.state, BgCtrl::STATE_LOAD);
    ASSERT_GT(framesWhileLoading(), 0);
    EXPECT_EQ(bg_.state, BgCtrl::STATE_IDLE);
    EXPECT_EQ(bg_.currentNumber, 1) << "the picture shown is the current one again";
    EXPECT_TRUE(closeTo(pixel(375, 667), kRed));
    EXPECT_FALSE(std::filesystem::exists(cache() + "c001/images/bg/gone.png"));
    // It goes on like any other background.
    bg_.clearImage(1);
    EXPECT_EQ(ticksUntilIdle(bg_), 20);
    EXPECT_TRUE(closeTo(pixel(375, 667), kBlack));
}

TEST_F(BgCtrlDownloadTest, AnUnreachableServerEndsTheWaitToo) {
    // The configured address still points at the stopped server. TearDown calls stop a second
    // time.
    server_->stop();
    bg_.setImage(2, 8, 0, 0);
    ASSERT_GT(framesWhileLoading(), 0);
    EXPECT_EQ(bg_.state, BgCtrl::STATE_IDLE);
    EXPECT_TRUE(closeTo(pixel(375, 667), kRed));
}

TEST_F(BgCtrlDownloadTest, ANewChangeDuringTheDownloadReplacesIt) {
    bg_.setImage(2, 1, 0, 0);
    // Red is on disk, so this change starts at once and drops the waiting one. The 20 frames are
    // those of type 1 from its beginning, and previousNumber is 1 because number 2 was never
    // shown.
    bg_.setImage(1, 1, 0, 0);
    EXPECT_EQ(bg_.downloader, nullptr) << "the first download is cancelled";
    EXPECT_EQ(ticksUntilIdle(bg_), 20);
    EXPECT_TRUE(closeTo(pixel(375, 667), kRed));
    EXPECT_EQ(bg_.previousNumber, 1);
}

} // namespace
