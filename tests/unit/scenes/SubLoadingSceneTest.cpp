// The per-title loading scene: the title's folder brought up to date against
// its own manifest, on its own screen (or a plain one), then the phase the
// title scene stored.
#include "LoadingFixture.h"

#include "src/scenes/LoadingScene.h"
#include "src/scenes/SubLoadingScene.h"

namespace {

using scenetest::Content;
using scenetest::LoadingFixture;
namespace fs = std::filesystem;

class SubLoadingSceneTest : public LoadingFixture {
protected:
    // The base set-up has to run first: the values below go into GlobalData, and cachePath()
    // builds on the scratch folder. The retry counters belong to the classes and not to a scene,
    // so without the resets a count would carry over from one test to the next.
    void SetUp() override {
        LoadingFixture::SetUp();
        SubLoadingScene::resetRetryCount();
        LoadingScene::resetRetryCount();
        // What the title scene hands over for title 1.
        GlobalData& data = *GlobalData::getGlobalData();
        data.setSubLoadingSceneName(scenetest::sourceDir() +
                                    "/content/demo/files/images/sub_loading/SubLoadingScene001.csb");
        data.setSubLoadingManifest(cachePath() + "manifest/manifest_a_001.json");
        data.setSubLoadingAssets(cachePath() + "c001/");
        data.setAfterSubLoadingPhase(GlobalData::PHASE_MY_PAGE);
        // This is the same path that setSubLoadingManifest() was given above, so the scene finds a
        // manifest there to start from.
        writeFirstManifest(cachePath() + "manifest/manifest_a_001.json", "c001/", "manifest_a_001.json",
                           "version_a_001.json");
    }

    // The folder and the two file names are those SetUp() used for the first manifest, so a
    // published version is the one the scene looks for. Paths in `missing` make the download fail,
    // as the retry test needs.
    void publishTitle(const std::string& version, const std::vector<std::string>& missing = {}) {
        publish(version, titleContent(), "c001/", "manifest_a_001.json", "version_a_001.json", missing);
    }
    // The paths are relative to the title's folder: on the server and in the cache they come after
    // "c001/".
    static Content titleContent() {
        return {
            {"scripts/chapter_02_01.bin", std::string(4000, 'c')},
            {"images/bg/bg_room.png", std::string(6000, 'b')},
            {"text/bglist.txt", "\nbg_room\n"},
        };
    }

    // No frame is run here, so a test can look at the scene as it is before its first frame.
    std::shared_ptr<SubLoadingScene> start() {
        auto scene = SubLoadingScene::create();
        host_->director().runWithScene(scene);
        return scene;
    }
    static bool left(const std::shared_ptr<SubLoadingScene>& scene) {
        return scene->step() == SubLoadingScene::kStepLeft;
    }
};

TEST_F(SubLoadingSceneTest, TheTitlesContentIsDownloadedIntoItsFolderThenTheMyPage) {
    publishTitle("t1");
    auto scene = start();
    EXPECT_EQ(scene->getName(), "SubLoadingScene");
    EXPECT_TRUE(scene->hasLayout());
    EXPECT_EQ(scene->firstLabelText(), "データチェック中...");
    EXPECT_EQ(scene->secondLabelText(), "");
    // With the start on frame 40 this runs 39 frames, the last moment at which nothing may have
    // been requested.
    host_->step(SubLoadingScene::kStartFrame - 1);
    EXPECT_EQ(scene->step(), SubLoadingScene::kStepWaiting);
    EXPECT_EQ(content_.requests("c001/version_a_001.json"), 0) << "nothing before the 40th frame";

    ASSERT_TRUE(stepUntil([&] { return left(scene); }));
    // Comparing the whole list also proves that the phase was changed just once.
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_MY_PAGE});
    EXPECT_EQ(scene->firstLabelText(), "ダウンロード終了!");
    EXPECT_FLOAT_EQ(scene->gauge().shownWidth(), scene->gauge().rect().size.width);
    for (const auto& [path, bytes] : titleContent()) {
        EXPECT_EQ(scenetest::readWhole(cachePath() + "c001/" + path), bytes) << path;
    }
    EXPECT_TRUE(fs::exists(cachePath() + "c001/manifest_a_001.json"))
        << "the manager's copy, in the title's folder";
    EXPECT_EQ(GlobalData::getGlobalData()->dataVersion, 0) << "the data version is not touched here";
}

TEST_F(SubLoadingSceneTest, CurrentContentChangesSceneRightAfterTheWait) {
    publishTitle("t1");
    auto first = start();
    ASSERT_TRUE(stepUntil([&] { return left(first); }));
    // The first run filled the folder and left its requests in the log. Clearing them makes the
    // counts below those of the second run alone.
    content_.clearRequests();
    host_->director().reset();

    auto second = start();
    host_->step(SubLoadingScene::kStartFrame);
    EXPECT_EQ(second->step(), SubLoadingScene::kStepUpdating) << "the check starts on the 40th frame";
    ASSERT_TRUE(stepUntil([&] { return left(second); }));
    EXPECT_EQ(second->firstLabelText(), "ダウンロード終了!");
    // The version file alone decides: it still says "t1", so neither the manifest nor a content
    // file is fetched again.
    EXPECT_EQ(content_.requests("c001/version_a_001.json"), 1);
    EXPECT_EQ(content_.requests("c001/manifest_a_001.json"), 0);
    EXPECT_EQ(content_.requests("c001/scripts/chapter_02_01.bin"), 0);
}

TEST_F(SubLoadingSceneTest, ThePhaseAfterwardsIsTheMyPageOrTheStory) {
    struct Case {
        int stored, then;
    };
    // Only 5 and 8 pass through unchanged. The neighbours 7 and 9, zero and a negative value all
    // become 5, so an unset or odd stored phase still leads somewhere.
    const Case cases[] = {{5, 5}, {8, 8}, {0, 5}, {3, 5}, {7, 5}, {9, 5}, {-4, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(SubLoadingScene::nextPhase(c.stored), c.then) << c.stored;
    }
    publishTitle("t1");
    // This replaces the phase stored by SetUp(), and has to happen before the scene leaves.
    GlobalData::getGlobalData()->setAfterSubLoadingPhase(GlobalData::PHASE_STORY_PLAY);
    auto scene = start();
    ASSERT_TRUE(stepUntil([&] { return left(scene); }));
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_STORY_PLAY})
        << "the story starts without the my page";
}

TEST_F(SubLoadingSceneTest, AMissingLayoutShowsTheGaugeAndLabelsOnAPlainScreen) {
    // No layout is written at this path, so the scene has to build its own gauge and labels. The
    // download then runs to the same end as with a layout.
    GlobalData::getGlobalData()->setSubLoadingSceneName(cachePath() +
                                                        "images/sub_loading/SubLoadingScene042.csb");
    publishTitle("t1");
    auto scene = start();
    EXPECT_FALSE(scene->hasLayout());
    EXPECT_EQ(scene->firstLabelText(), "データチェック中...");
    EXPECT_FLOAT_EQ(scene->gauge().rect().size.width, LoadingGauge::kFallbackWidth);
    ASSERT_TRUE(stepUntil([&] { return left(scene); }));
    EXPECT_EQ(scene->firstLabelText(), "ダウンロード終了!");
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_MY_PAGE});
}

TEST_F(SubLoadingSceneTest, FailuresAreRetriedTwiceOnItsOwnCounterThenTheTitleIsEntered) {
    publishTitle("t1", {"images/bg/bg_room.png"});
    auto scene = start();
    ASSERT_TRUE(stepUntil([&] { return left(scene); }));
    // One first try and two retries make three requests for the file that fails.
    EXPECT_EQ(content_.requests("c001/images/bg/bg_room.png"), 3);
    // The counter is back at zero once the scene gives up, so the next title gets its full number
    // of retries.
    EXPECT_EQ(SubLoadingScene::retryCount(), 0);
    EXPECT_EQ(LoadingScene::retryCount(), 0) << "the start-up update's counter is its own";
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_MY_PAGE});
}

TEST_F(SubLoadingSceneTest, NoPathsFromTheTitleSceneStillEnterTheTitle) {
    // Nothing is published either, so the scene cannot count on any download to finish: it has to
    // reach the stored phase without one.
    GlobalData::getGlobalData()->setSubLoadingManifest("");
    auto scene = start();
    ASSERT_TRUE(stepUntil([&] { return left(scene); }));
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_MY_PAGE});
}

} // namespace
