// The demo content as the build publishes it, served by the reference server
// on a free port: a fresh install starts from the packaged root alone and
// ends with the shared content and title 1's folder, whatever the port.
#include "SceneFixture.h"

#include "app/AppDelegate.h"
#include "engine/net/Manifest.h"
#include "server/GameServer.h"
#include "src/data/LocalSettings.h"
#include "src/net/Config.h"
#include "src/scenes/LoadingScene.h"
#include "src/scenes/SubLoadingScene.h"

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Callers append paths that start with a slash, such as "/server/manifest_a.json", to this
// build-time value.
std::string demoRoot() {
    return VELMONT_DEMO_CONTENT;
}

// A file that can't be opened is not reported here: the text stays empty and goes to the parser as
// it is. Callers therefore assert the result before they dereference it.
std::optional<engine::Manifest> readManifest(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return engine::Manifest::parse(text.str());
}

class DemoContentTest : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // A failed assertion leaves SetUp at once, yet gtest still runs TearDown. From here until
        // the server is made, server_ is null, hence the check in TearDown.
        ASSERT_TRUE(fs::exists(demoRoot() + "/packaged/manifest_a.json"))
            << "the demo content is built with the test";
        WebViewFactory::setEnabled(false);
        // As the app program sets them up.
        engine::FileUtils::instance().setSearchPaths(
            AppDelegate::searchPaths(demoRoot() + "/packaged/", cachePath()));
        engine::FileUtils::instance().setResourceRoot(demoRoot() + "/packaged/");
        server::ServerConfig config;
        config.contentRoot = demoRoot() + "/server";
        config.secretKey = "demo-content-test-key-0123456789";
        server_ = std::make_unique<server::GameServer>(config);
        std::string error;
        ASSERT_TRUE(server_->start(error)) << error;
        // The addresses can only be taken after start(), because the port is not fixed in the
        // configuration.
        ASSERT_TRUE(Config::setAppUrl(server_->appUrl(), error)) << error;
        ASSERT_TRUE(Config::setContUrl(server_->contUrl(), error)) << error;
        NetAPI::setNetAPIErrorCallback([this](int code) { conditions_.push_back(code); });
        // Only the phase is recorded, in order, so a test can compare the whole sequence of scene
        // changes.
        AppUtil::setChangeSceneHook([this](int phase, int) {
            changes_.push_back(phase);
            return false;
        });
        // The counts are static and outlive a scene, so tries used up by an earlier test in the
        // same process would count here too.
        LoadingScene::resetRetryCount();
        SubLoadingScene::resetRetryCount();
    }
    void TearDown() override {
        // The scene goes first, while the server that its requests go to is still running.
        host_->director().reset();
        if (server_) {
            server_->stop();
        }
        // The addresses are static as well; cleared, they can't lead a later test to a stopped
        // server.
        Config::appUrl.clear();
        Config::contUrl.clear();
        WebViewFactory::setEnabled(true);
        engine::FileUtils::instance().setResourceRoot("");
        SceneFixture::TearDown();
    }

    std::unique_ptr<server::GameServer> server_;
    std::vector<int> conditions_;
    std::vector<int> changes_;
};

TEST_F(DemoContentTest, AFreshInstallDownloadsTheSharedContentThenTitleOnesFolder) {
    // The manifest in the server's folder is the yardstick: its asset list says which files must
    // be in the cache at the end.
    auto published = readManifest(demoRoot() + "/server/manifest_a.json");
    ASSERT_TRUE(published);
    EXPECT_EQ(published->packageUrl(), "./") << "relative: any address serves it";
    EXPECT_FALSE(fs::exists(cachePath()));

    auto loading = LoadingScene::create();
    EXPECT_TRUE(loading->gauge().clip() != nullptr);
    host_->director().runWithScene(loading);
    ASSERT_TRUE(stepUntil([&] { return loading->step() == LoadingScene::kStepLeft; }, 60));
    EXPECT_TRUE(conditions_.empty());
    EXPECT_EQ(changes_, std::vector<int>{GlobalData::PHASE_TITLE});
    // Sizes are compared, not bytes. A file that is absent makes file_size throw, which gtest also
    // reports as a failure.
    for (const auto& [path, asset] : published->assets()) {
        EXPECT_EQ(fs::file_size(cachePath() + path), static_cast<uintmax_t>(asset.size)) << path;
    }
    EXPECT_FALSE(fs::exists(cachePath() + "master")) << "the server's own data is not published";
    EXPECT_FALSE(fs::exists(cachePath() + "c001")) << "a title's folder comes with the title";
    EXPECT_EQ(LocalSettings().agreementFileVersion(), 1) << "from the demo's agreement archive";
    EXPECT_EQ(LocalSettings().dataVersion(), 1);

    // What the title scene hands over for title 1.
    GlobalData& data = *GlobalData::getGlobalData();
    // This layout lies in the cache, so it exists only because the first half of the test
    // downloaded it; the two halves can't be swapped.
    data.setSubLoadingSceneName(cachePath() + "images/sub_loading/SubLoadingScene001.csb");
    data.setSubLoadingManifest(cachePath() + "manifest/manifest_a_001.json");
    data.setSubLoadingAssets(cachePath() + "c001/");
    data.setAfterSubLoadingPhase(GlobalData::PHASE_MY_PAGE);
    host_->director().reset();
    auto sub = SubLoadingScene::create();
    EXPECT_TRUE(sub->hasLayout()) << "the title's loading screen came with the shared content";
    host_->director().runWithScene(sub);
    ASSERT_TRUE(stepUntil([&] { return sub->step() == SubLoadingScene::kStepLeft; }, 60));
    auto title = readManifest(demoRoot() + "/server/c001/manifest_a_001.json");
    ASSERT_TRUE(title);
    // The title's manifest lists paths relative to its own folder, so "c001/" is put in front of
    // each.
    for (const auto& [path, asset] : title->assets()) {
        EXPECT_EQ(fs::file_size(cachePath() + "c001/" + path), static_cast<uintmax_t>(asset.size)) << path;
    }
    EXPECT_EQ(changes_, (std::vector<int>{GlobalData::PHASE_TITLE, GlobalData::PHASE_MY_PAGE}));
}

} // namespace
