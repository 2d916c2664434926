// The chapter player plays the demo chapter's three tickets in order, each on
// a fresh stage, and ends; leaving through the settings panel ends it too.
#include "app/ChapterPlayer.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/data/GlobalData.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/AdvGame.h"

#include <gtest/gtest.h>

#include "tests/support/TestName.h"
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Plays the demo chapter on a headless host, with each test in a folder of its own that holds the
// settings and a copy of the content. SetUp sets the paths and loads the content before the host
// exists. start() then puts a player on a running scene, and tickets_ gathers what it reports
// while the tests step the host frame by frame.
class ChapterPlayerTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velmont-app-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        // The copy below throws on a file that already exists, so remains under the same name have
        // to go first.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine::FileUtils::instance().setWritablePath(dir_.string() + "/");
        engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
        *GlobalData::getGlobalData() = GlobalData();
        const std::string local = std::string(VELMONT_DEMO_CONTENT) + "/local";
        ASSERT_TRUE(fs::exists(local)) << "the demo content is not built";
        fs::copy(local, PlatformUtil::getCachePath(), fs::copy_options::recursive);
        engine::FileUtils::instance().setSearchPaths({PlatformUtil::getCachePath()});
        engine::HeadlessHost::Options options;
        options.renderEveryFrame = false;
        host_ = std::make_unique<engine::HeadlessHost>(options);
    }
    void TearDown() override {
        // The test's own reference goes first, then the director is emptied while the host it is
        // reached through still exists.
        player_.reset();
        host_->director().reset();
        host_.reset();
        engine::FileUtils::instance().setSearchPaths({});
        // With an error code, a folder that can't be removed doesn't throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void start() {
        auto scene = engine::Scene::create();
        player_ = ChapterPlayer::create({1, 2, 1, 3});
        // Set before the scene runs, so that ticket 1 is recorded too.
        player_->onTicket = [this](int ticket) { tickets_.push_back(ticket); };
        scene->addChild(player_);
        host_->director().runWithScene(scene);
    }

    fs::path dir_;
    std::unique_ptr<engine::HeadlessHost> host_;
    std::shared_ptr<ChapterPlayer> player_;
    std::vector<int> tickets_;
};

TEST_F(ChapterPlayerTest, PlaysTheTicketsInOrderEachOnAFreshStage) {
    // With auto play on and choose(0) called after each frame, the chapter needs no touches.
    engine::SettingsStore::instance().setBool("auto_play", true);
    start();
    // The bound turns a player that never ends into a failed check below instead of a hang.
    for (int frame = 0; frame < 6000 && !player_->isFinished(); ++frame) {
        host_->step(1);
        // There may be no game after a step, as at the chapter's end, where game() is null.
        if (AdvGame* game = player_->game()) {
            game->choose(0);
            EXPECT_EQ(GlobalData::getGlobalData()->ticketNo, player_->currentTicket());
        }
        EXPECT_LE(player_->getChildrenCount(), 1u) << "the last ticket's stage is gone";
    }
    EXPECT_TRUE(player_->isFinished());
    // The closing 0 is no ticket: it is the report that the chapter has ended.
    EXPECT_EQ(tickets_, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(player_->getChildrenCount(), 0u);
    EXPECT_EQ(player_->game(), nullptr);
}

TEST_F(ChapterPlayerTest, LeavingForTheMyPageEndsTheChapter) {
    start();
    host_->step(2);
    ASSERT_NE(player_->game(), nullptr);
    player_->game()->sceneChanger(GlobalData::PHASE_MY_PAGE);
    host_->step(2);
    EXPECT_TRUE(player_->isFinished());
    // Left during ticket 1, the player reports the end at once, without tickets 2 and 3.
    EXPECT_EQ(tickets_, (std::vector<int>{1, 0}));
}

} // namespace
