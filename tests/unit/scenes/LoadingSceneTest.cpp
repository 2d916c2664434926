// The start-up loading scene against loopback servers: the data version,
// the shared content's update with its gauge, the bounded retries, the
// agreement version, and the change to the title.
#include "LoadingFixture.h"

#include "engine/io/SettingsStore.h"
#include "engine/render/ClippingRectangleNode.h"
#include "src/data/LocalSettings.h"
#include "src/scenes/AgreementVersion.h"
#include "src/scenes/LoadingScene.h"

namespace {

using scenetest::Content;
using scenetest::LoadingFixture;
namespace fs = std::filesystem;

class LoadingSceneTest : public LoadingFixture {
protected:
    void SetUp() override {
        LoadingFixture::SetUp();
        // The count is static: without the reset, a test would inherit the tries an earlier one
        // used up and see fewer requests than it expects.
        LoadingScene::resetRetryCount();
    }

    // The caller shares ownership with the director, so labels, gauge and step can still be read
    // after the scene has asked for its change. A test that needs the scene destroyed must drop
    // this pointer too.
    std::shared_ptr<LoadingScene> start() {
        auto scene = LoadingScene::create();
        host_->director().runWithScene(scene);
        return scene;
    }

    bool left(const std::shared_ptr<LoadingScene>& scene) { return scene->step() == LoadingScene::kStepLeft; }
};

TEST_F(LoadingSceneTest, AFreshInstallDownloadsTheSharedContentThenGoesToTheTitle) {
    publish("v1", sharedContent("3\n"));
    // One of the five assets is held back, which freezes the update at a known point: four of five
    // files.
    content_.hold("sound/bgm/bgm_501.mp3");
    auto scene = start();
    EXPECT_EQ(scene->getName(), "LoadingScene");
    EXPECT_EQ(scene->firstLabelText(), "データチェック中...");
    EXPECT_FLOAT_EQ(scene->gauge().shownWidth(), 0) << "the gauge starts empty";
    ASSERT_NE(scene->loadIcon(), nullptr);

    // Everything but the held file arrives: the gauge and labels show it.
    const float full = scene->gauge().rect().size.width;
    ASSERT_GT(full, 0);
    // The share counts files, not bytes: 4 of 5 is 80%, while the held 8000 bytes are about half
    // of the total. The 0.01 allows for float rounding.
    ASSERT_TRUE(stepUntil([&] { return scene->gauge().shownWidth() >= full * 0.8f - 0.01f; }));
    EXPECT_LT(scene->gauge().shownWidth(), full);
    EXPECT_EQ(scene->step(), LoadingScene::kStepUpdating);
    EXPECT_EQ(scene->firstLabelText(), "80.0%");
    EXPECT_EQ(scene->newDataVersion(), kServerDataVersion);

    content_.release();
    ASSERT_TRUE(stepUntil([&] { return left(scene); }));
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_TITLE});
    EXPECT_EQ(scene->firstLabelText(), "ダウンロード終了!");
    EXPECT_EQ(scene->secondLabelText(), "");
    EXPECT_FLOAT_EQ(scene->gauge().shownWidth(), full);
    EXPECT_FALSE(scene->loadIcon()->isVisible());
    // The content is built a second time here, archive included, so the comparison relies on the
    // same entries giving the same zip bytes.
    for (const auto& [path, bytes] : sharedContent("3\n")) {
        EXPECT_EQ(scenetest::readWhole(cachePath() + path), bytes) << path;
    }
    EXPECT_EQ(LocalSettings().dataVersion(), kServerDataVersion);
    EXPECT_EQ(GlobalData::getGlobalData()->dataVersion, kServerDataVersion);
    EXPECT_TRUE(scene->agreementArchiveUpdated());
    EXPECT_EQ(LocalSettings().agreementFileVersion(), 3);
    EXPECT_EQ(GlobalData::getGlobalData()->agreementFileVersion, 3);
    EXPECT_TRUE(conditions_.empty());
}

TEST_F(LoadingSceneTest, TheWarmUpPageWaitsForTheFirstFrame) {
    publish("v1", sharedContent());
    auto scene = start();
    EXPECT_FALSE(scene->warmUpStarted()) << "nothing of the browser engine before the scene is shown";
    // The two steps are taken singly to pin the frame: after the first the page must not have
    // started, after the second it must have.
    host_->step(1);
    EXPECT_FALSE(scene->warmUpStarted()) << "the first frame is drawn first";
    host_->step(1);
    EXPECT_TRUE(scene->warmUpStarted());
    ASSERT_TRUE(stepUntil([&] { return left(scene); }));
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_TITLE});
}

TEST_F(LoadingSceneTest, ASecondStartDownloadsNothingAndKeepsTheAgreementVersion) {
    publish("v1", sharedContent());
    auto first = start();
    ASSERT_TRUE(stepUntil([&] { return left(first); }));
    // No published archive carries 9, so it serves as a marker: reading the archive again would
    // put 3 back.
    LocalSettings().setAgreementFileVersion(9);
    // From here the counts belong to the second start alone.
    content_.clearRequests();

    host_->director().reset();
    auto second = start();
    ASSERT_TRUE(stepUntil([&] { return left(second); }));
    EXPECT_EQ(content_.requests("version_a.json"), 1);
    EXPECT_EQ(content_.requests("manifest_a.json"), 0) << "same version: no manifest fetched";
    EXPECT_EQ(content_.requests("text/agreement2.zip"), 0);
    EXPECT_FALSE(second->agreementArchiveUpdated());
    EXPECT_EQ(LocalSettings().agreementFileVersion(), 9) << "no new archive, no new version";
    EXPECT_FLOAT_EQ(second->gauge().shownWidth(), second->gauge().rect().size.width)
        << "current content fills the gauge at once";
    // The list is not cleared between the starts, so it holds one change for each.
    EXPECT_EQ(changes_, (std::vector<int>{GlobalData::PHASE_TITLE, GlobalData::PHASE_TITLE}));
}

TEST_F(LoadingSceneTest, ANewAgreementArchiveInALaterVersionIsRead) {
    publish("v1", sharedContent("3\n"));
    auto first = start();
    ASSERT_TRUE(stepUntil([&] { return left(first); }));
    ASSERT_EQ(LocalSettings().agreementFileVersion(), 3);

    // v2 changes another file only: the version stays.
    Content v2 = sharedContent("3\n");
    // The archive is copied from the cache rather than built again, so its bytes, and with them
    // the size and hash in the manifest, are certain to match v1.
    v2["text/agreement2.zip"] = scenetest::readWhole(cachePath() + "text/agreement2.zip");
    v2["scripts/common.bin"] = "changed";
    publish("v2", v2);
    // Again a marker: the archive says 3, so a 5 that survives shows it was not read.
    LocalSettings().setAgreementFileVersion(5);
    host_->director().reset();
    auto second = start();
    ASSERT_TRUE(stepUntil([&] { return left(second); }));
    EXPECT_FALSE(second->agreementArchiveUpdated());
    EXPECT_EQ(LocalSettings().agreementFileVersion(), 5);

    // v3 brings new terms.
    Content v3 = v2;
    // Different bytes give a different hash in the v3 manifest, and that makes the archive count
    // as new. Its version text has no line end this time.
    v3["text/agreement2.zip"] = agreementArchive("4");
    publish("v3", v3);
    host_->director().reset();
    auto third = start();
    ASSERT_TRUE(stepUntil([&] { return left(third); }));
    EXPECT_TRUE(third->agreementArchiveUpdated());
    EXPECT_EQ(LocalSettings().agreementFileVersion(), 4);
}

TEST_F(LoadingSceneTest, FailedAssetsAreFetchedTwiceMoreThenTheSceneGoesOnWithoutThem) {
    // The last argument names a file that the manifest lists with size and hash but the content
    // server does not have, so each request for it fails.
    publish("v1", sharedContent("6\n"), "", "manifest_a.json", "version_a.json", {"scripts/common.bin"});
    auto scene = start();
    ASSERT_TRUE(stepUntil([&] { return left(scene); }));
    EXPECT_EQ(content_.requests("scripts/common.bin"), 3) << "the first try and two re-downloads";
    EXPECT_EQ(LoadingScene::retryCount(), 0) << "reset once the scene gave up";
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_TITLE});
    EXPECT_EQ(scene->firstLabelText(), "ダウンロード終了!");
    EXPECT_EQ(LocalSettings().dataVersion(), kServerDataVersion);
    // Nothing was committed: the new archive is not in place, its version not taken.
    EXPECT_FALSE(scene->agreementArchiveUpdated());
    // The archive itself is served, yet it must not appear in the cache: one asset that can't be
    // had keeps the whole version out. The stored agreement version stays 0 although the published
    // archive says 6.
    EXPECT_FALSE(fs::exists(cachePath() + "text/agreement2.zip"));
    EXPECT_EQ(LocalSettings().agreementFileVersion(), 0);
}

TEST_F(LoadingSceneTest, AFailureThatARetryMendsEndsWithTheWholeVersion) {
    publish("v1", sharedContent("2\n"), "", "manifest_a.json", "version_a.json", {"scripts/common.bin"});
    auto scene = start();
    // Both conditions are needed before the file is supplied: a request has gone out and a retry
    // has been counted. Supplied earlier, the file might arrive on the first try and no retry
    // would be tested.
    ASSERT_TRUE(stepUntil(
        [&] { return content_.requests("scripts/common.bin") >= 1 && LoadingScene::retryCount() >= 1; }));
    // These bytes must match the size and hash already published. They do, since the agreement
    // version passed to sharedContent() changes only the archive.
    content_.put("scripts/common.bin", sharedContent()["scripts/common.bin"]);
    ASSERT_TRUE(stepUntil([&] { return left(scene); }));
    EXPECT_EQ(scenetest::readWhole(cachePath() + "scripts/common.bin"),
              sharedContent()["scripts/common.bin"]);
    EXPECT_EQ(LocalSettings().agreementFileVersion(), 2);
}

// Events 1 and 2 end a run without a retry of failed assets to ask for:
// the scene starts the update again, twice at most, then goes on.
TEST_F(LoadingSceneTest, AnUnreadableRemoteVersionOrManifestIsRetriedTwiceThenTheSceneGoesOn) {
    // Each case breaks one published file, and `counted` names the file whose requests show how
    // many times the update was started.
    struct Case {
        const char* name;
        std::function<void(nettest::ContentServer&)> breakIt;
        const char* counted;
    };
    const Case cases[] = {
        {"no version file", [](nettest::ContentServer& c) { c.remove("version_a.json"); }, "version_a.json"},
        {"a manifest that is not one",
         [](nettest::ContentServer& c) { c.put("manifest_a.json", "{\"format\": 1, \"assets\": 3"); },
         "manifest_a.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the scene, the recorded changes and the retry count of
        // the case before are cleared first.
        host_->director().reset();
        changes_.clear();
        LoadingScene::resetRetryCount();
        // Publishing again also puts back the file that the previous case removed or replaced; the
        // break must come after it, or it would be overwritten.
        publish("v1", sharedContent());
        c.breakIt(content_);
        content_.clearRequests();
        auto scene = start();
        ASSERT_TRUE(stepUntil([&] { return left(scene); }));
        // The first run and two repeats make three requests.
        EXPECT_EQ(content_.requests(c.counted), 3);
        EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_TITLE});
        // The data version comes from the game server, so it is stored even though the content
        // could not be updated.
        EXPECT_EQ(LocalSettings().dataVersion(), kServerDataVersion);
        EXPECT_EQ(LoadingScene::retryCount(), 0);
    }
}

TEST_F(LoadingSceneTest, NoLocalManifestFinishesAtOnce) {
    // SetUp wrote this manifest, the only local one on a fresh install. It holds the address of
    // the version file, so without it there is nothing to ask for.
    fs::remove(dir_ / "packaged/manifest_a.json");
    publish("v1", sharedContent());
    auto scene = start();
    ASSERT_TRUE(stepUntil([&] { return left(scene); }));
    EXPECT_EQ(content_.requests("version_a.json"), 0);
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_TITLE});
}

TEST_F(LoadingSceneTest, AnUnreachableGameServerRaisesNoConnectionAndTheSceneWaits) {
    // The address set in SetUp stays in place, so the scene asks a port where nothing answers.
    // TearDown calls stop() once more.
    game_->stop();
    publish("v1", sharedContent());
    auto scene = start();
    ASSERT_TRUE(stepUntil([&] { return !conditions_.empty(); }));
    EXPECT_EQ(conditions_, std::vector<int>{NetAPI::kConditionNoConnection});
    // Thirty more frames show that the scene stays at this step and does not move on by itself
    // after the error.
    host_->step(30);
    EXPECT_EQ(scene->step(), LoadingScene::kStepWaitingVersion);
    EXPECT_EQ(content_.requests("version_a.json"), 0) << "no update before the data version";
    EXPECT_TRUE(changes_.empty());
}

TEST_F(LoadingSceneTest, TheSoundSwitchesAreAppliedOnTheWayOut) {
    // Settings and helper start out opposite for both sounds, so each switch has to change, one in
    // each direction, for the test to pass.
    engine::SettingsStore::instance().setBool("bgm", false);
    engine::SettingsStore::instance().setBool("se", true);
    AudioHelper::getInstance()->setSoundSwitchBGM(true);
    AudioHelper::getInstance()->setSoundSwitchSE(false);
    publish("v1", sharedContent());
    auto scene = start();
    ASSERT_TRUE(stepUntil([&] { return left(scene); }));
    EXPECT_FALSE(AudioHelper::getInstance()->soundSwitchBGM);
    EXPECT_TRUE(AudioHelper::getInstance()->soundSwitchSE);
}

TEST_F(LoadingSceneTest, ASceneThatGoesDuringTheUpdateLeavesNothingRunning) {
    publish("v1", sharedContent());
    content_.hold("sound/bgm/bgm_501.mp3");
    auto scene = start();
    // A gauge above zero means that at least one file has arrived, while the held one keeps the
    // update from ending: the scene is stopped midway.
    ASSERT_TRUE(stepUntil(
        [&] { return scene->step() == LoadingScene::kStepUpdating && scene->gauge().shownWidth() > 0; }));
    std::weak_ptr<LoadingScene> watched = scene;
    // The test's own pointer must go first; as long as it is held, the director's reset could not
    // destroy the scene.
    scene.reset();
    host_->director().reset(); // the scene goes: its update stops, its worker is joined
    EXPECT_TRUE(watched.expired());
    content_.release();
    // A few frames give any callback left over from the update the chance to run and show itself
    // in the checks below.
    host_->step(10);
    EXPECT_FALSE(fs::exists(cachePath() + "text/agreement2.zip")) << "nothing half-updated was committed";
    EXPECT_TRUE(changes_.empty());
}

TEST(PageWait, EndsWhenThePageAnswersOrAfterTenSeconds) {
    PageWait answered;
    answered.begin();
    EXPECT_FALSE(answered.tick(1.0f / 60));
    // Settling does not end the wait by itself; the next tick reports it, and the wait does not
    // count as timed out.
    answered.settle();
    EXPECT_TRUE(answered.tick(1.0f / 60));
    EXPECT_FALSE(answered.timedOut());

    PageWait silent;
    silent.begin();
    int frames = 0;
    // Ten seconds at 60 ticks a second are 600 ticks. The tick that ends the wait is not counted,
    // so about 599 is expected, and the bounds leave one either way for float rounding. The limit
    // of 2000 keeps a wait that doesn't end from hanging the test.
    while (!silent.tick(1.0f / 60) && frames < 2000) {
        ++frames;
    }
    EXPECT_GE(frames, 598);
    EXPECT_LE(frames, 600);
    EXPECT_TRUE(silent.timedOut());

    PageWait never;
    EXPECT_TRUE(never.settled()) << "no page started: nothing to wait for";
}

TEST(LoadingGauge, ProgressTexts) {
    EXPECT_EQ(LoadingGauge::bytePercentText(0), "");
    // The choice is made on the rounded text: 0.04 would print as 0.0, so the byte text is left
    // empty just as for 0. The file text does show "0.0%".
    EXPECT_EQ(LoadingGauge::bytePercentText(0.04f), "") << "reads (0.0%)";
    EXPECT_EQ(LoadingGauge::bytePercentText(12.5f), "(12.5%)");
    EXPECT_EQ(LoadingGauge::bytePercentText(100), "(100.0%)");
    EXPECT_EQ(LoadingGauge::filePercentText(0), "0.0%");
    EXPECT_EQ(LoadingGauge::filePercentText(12.5f), "12.5%");
}

TEST(LoadingGauge, ShowsItsShareOfTheScaleNodesBox) {
    auto parent = engine::Node::create();
    auto scale = engine::Node::create();
    scale->setContentSize({600, 24});
    scale->setPosition({375, 420});
    scale->setLocalZOrder(4);
    parent->addChild(scale);
    LoadingGauge gauge;
    gauge.build(*parent, scale, {0, 0});
    // The node's position is its centre: 375 - 600 / 2 = 75 and 420 - 24 / 2 = 408.
    EXPECT_EQ(gauge.rect(), engine::Rect(75, 408, 600, 24));
    EXPECT_EQ(scale->getParent(), static_cast<engine::Node*>(gauge.clip())) << "moved into the clipping node";
    EXPECT_EQ(gauge.clip()->getParent(), parent.get());
    // The clipping node takes over the scale node's z-order, so the gauge keeps its place among
    // its siblings.
    EXPECT_EQ(gauge.clip()->getLocalZOrder(), 4);
    EXPECT_FLOAT_EQ(gauge.shownWidth(), 0);
    // A quarter of the 600 wide box is 150. The values after it, 250 and -3, are held to the range
    // 0 to 100 and give the full width and none.
    gauge.setPercent(25);
    EXPECT_FLOAT_EQ(gauge.shownWidth(), 150);
    gauge.setPercent(250);
    EXPECT_FLOAT_EQ(gauge.shownWidth(), 600);
    gauge.setPercent(-3);
    EXPECT_FLOAT_EQ(gauge.shownWidth(), 0);
}

TEST(LoadingGauge, WithoutAScaleNodeAPlainBarStandsIn) {
    auto parent = engine::Node::create();
    LoadingGauge gauge;
    // With a null scale node the third argument places the bar: its x, 375, becomes the middle of
    // the fallback width.
    gauge.build(*parent, nullptr, {375, 400});
    EXPECT_FLOAT_EQ(gauge.rect().size.width, LoadingGauge::kFallbackWidth);
    EXPECT_FLOAT_EQ(gauge.rect().origin.x + gauge.rect().size.width / 2, 375);
    gauge.setFull();
    EXPECT_FLOAT_EQ(gauge.shownWidth(), LoadingGauge::kFallbackWidth);
}

TEST(AgreementVersion, TheLeadingDecimalNumber) {
    struct Case {
        const char* text;
        int version;
    };
    // Leading blanks and a UTF-8 byte order mark are skipped, and reading stops at the first
    // character that is not a digit. Text without a number gives 0, and so does one too large for
    // an int. The byte order mark is a separate literal because the 5 after it would otherwise be
    // read as part of the hex escape.
    const Case cases[] = {
        {"3", 3},
        {"3\n", 3},
        {"12\r\n", 12},
        {"  7 ", 7},
        {"42abc", 42},
        {"\xEF\xBB\xBF"
         "5\n",
         5},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"99999999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgreementVersion::parse(c.text), c.version) << '"' << c.text << '"';
    }
}

// Reading an archive needs only the temporary folder, so this fixture does without the servers of
// LoadingFixture.
class AgreementArchiveTest : public scenetest::SceneFixture {};

TEST_F(AgreementArchiveTest, TheVersionIsReadFromInsideTheArchiveOnly) {
    auto zip = [&](const std::string& name, const std::vector<zipfixture::Entry>& entries) {
        std::string path = (dir_ / name).string();
        EXPECT_TRUE(zipfixture::writeZip(path, entries));
        return path;
    };
    EXPECT_EQ(AgreementVersion::readFromArchive(zip(
                  "a.zip",
                  {{"text/", ""}, {"text/agreement.txt", "terms"}, {"text/agreement_version_a.txt", "8"}})),
              8);
    // The version file is found at the top of the archive as well as under "text/".
    EXPECT_EQ(AgreementVersion::readFromArchive(zip("b.zip", {{"agreement_version_a.txt", "11"}})), 11);
    // An archive without the file gives no value, which callers can tell apart from the 0 that
    // parse() returns for unreadable text.
    EXPECT_EQ(AgreementVersion::readFromArchive(zip("c.zip", {{"text/agreement.txt", "terms"}})),
              std::nullopt);
    // One byte over the limit is enough to be refused, although the entry consists of digits only.
    EXPECT_EQ(AgreementVersion::readFromArchive(
                  zip("d.zip", {{"text/agreement_version_a.txt",
                                 std::string(AgreementVersion::kMaxVersionFileBytes + 1, '1')}})),
              std::nullopt)
        << "an entry far too large for a version is not read";
    EXPECT_EQ(AgreementVersion::readFromArchive((dir_ / "none.zip").string()), std::nullopt);
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the next line reads it.
    std::ofstream(dir_ / "junk.zip") << "not a zip";
    EXPECT_EQ(AgreementVersion::readFromArchive((dir_ / "junk.zip").string()), std::nullopt);
}

} // namespace
