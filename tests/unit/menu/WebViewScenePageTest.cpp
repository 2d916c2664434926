// The in-app page scene with the real web view, against a page server on
// loopback: the page shown once loaded, the page's own commands to hide and
// show it, a link to another page refused, the move, the tear-down.
#include "tests/unit/scenes/SceneFixture.h"

#include "engine/core/TransitionFade.h"
#include "engine/ui/WebView.h"
#include "src/net/Config.h"
#include "src/scenes/WebViewScene.h"

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class NewsPageServer {
public:
    NewsPageServer() {
        server_.set_keep_alive_max_count(1);
        server_.set_keep_alive_timeout(1);
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                paths_.push_back(req.path);
            }
            res.set_content("<html><head><meta name='viewport' content='width=device-width'></head>"
                            "<body style='margin:0;background:#00ff00'></body></html>",
                            "text/html");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!server_.is_running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
    }
    ~NewsPageServer() {
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> paths() {
        std::lock_guard lock(mutex_);
        return paths_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> paths_;
};

class WebViewScenePage : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        std::string error;
        ASSERT_TRUE(Config::setAppUrl(server_.base() + "/application", error)) << error;
        AppUtil::setChangeSceneHook([](int, int) { return false; });
        GlobalData::getGlobalData()->setPhase(GlobalData::PHASE_WEB_VIEW);
        GlobalData::getGlobalData()->setNewsId(4);
        GlobalData::getGlobalData()->setDataVersion(3);
        scene_ = WebViewScene::create();
        host_->director().runWithScene(scene_);
        host_->step(1);
        if (!scene_->webView() || !scene_->webView()->isAvailable()) {
            GTEST_SKIP() << "no browser here: "
                         << (scene_->webView() ? scene_->webView()->startError() : "no web view");
        }
    }
    void TearDown() override {
        scene_.reset();
        SceneFixture::TearDown();
    }

    bool pageShown() {
        return stepUntil([&] { return scene_->webView()->isVisible(); }, 20);
    }
    // Runs a script in the page and lets its navigation be decided.
    void script(const std::string& js) {
        scene_->evaluateJS(js);
        host_->step(5);
    }

    NewsPageServer server_;
    std::shared_ptr<WebViewScene> scene_;
};

TEST_F(WebViewScenePage, ThePageShowsOnceLoaded) {
    EXPECT_FALSE(scene_->webView()->isVisible());
    ASSERT_TRUE(pageShown());
    const auto paths = server_.paths();
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), "/application/news/detail");
    // The page fills the screen: its green where the node is. The page's
    // picture arrives from the browser in its own time, later on a loaded
    // machine, so frames run until it is there.
    stepUntil(
        [&] {
            const engine::Color4B pixel = host_->pixelAtDesign({375, 667});
            return pixel.g == 255 && pixel.r < 30;
        },
        20);
    const engine::Color4B centre = host_->pixelAtDesign({375, 667});
    EXPECT_EQ(centre.g, 255);
    EXPECT_LT(centre.r, 30);
}

TEST_F(WebViewScenePage, PageCommandsHideAndShowIt) {
    ASSERT_TRUE(pageShown());
    // The page's process runs the script in its own time.
    scene_->evaluateJS("location.href='flwk:invisible'");
    EXPECT_TRUE(stepUntil([&] { return !scene_->webView()->isVisible(); }, 10));
    scene_->evaluateJS("location.href='flwk:visible'");
    EXPECT_TRUE(stepUntil([&] { return scene_->webView()->isVisible(); }, 10));
}

TEST_F(WebViewScenePage, ALinkToAnotherPageOfTheServerLoadsNothing) {
    ASSERT_TRUE(pageShown());
    const std::string before = scene_->webView()->currentURL();
    script("location.href='/application/news/detail?news_id=5'");
    host_->step(20);
    for (const auto& path : server_.paths())
        EXPECT_EQ(path, "/application/news/detail");
    EXPECT_EQ(server_.paths().size(), 1u);
    EXPECT_EQ(scene_->webView()->currentURL(), before);
    EXPECT_EQ(scene_->getChangeState(), WebViewScene::CHANGE_READY);
}

TEST_F(WebViewScenePage, MoveOfHalfASecondTakesThirtyFrames) {
    scene_->webViewMove(0.5f, {375, 300}, {750, 600});
    host_->step(29);
    EXPECT_GT(scene_->getWebViewPosition().y, 300.0f);
    EXPECT_GT(scene_->getWebViewContentSize().height, 600.0f);
    host_->step(1);
    EXPECT_FLOAT_EQ(scene_->getWebViewPosition().y, 300.0f);
    EXPECT_FLOAT_EQ(scene_->getWebViewContentSize().height, 600.0f);
    scene_->webViewMove(0, {375, 667}, {750, 1334});
    EXPECT_FLOAT_EQ(scene_->getWebViewContentSize().height, 1334.0f);
}

TEST_F(WebViewScenePage, LeavingHidesAndEmptiesTheSharedView) {
    ASSERT_TRUE(pageShown());
    auto view = WebViewFactory::create();
    ASSERT_EQ(view.get(), scene_->webView());
    auto next = engine::Scene::create();
    host_->director().replaceScene(next);
    host_->step(2);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->getParent(), nullptr);
    EXPECT_TRUE(
        stepUntil([&] { return view->currentURL() == "about:blank" || view->currentURL().empty(); }, 10))
        << view->currentURL();
    // The view lives on for its other users.
    EXPECT_EQ(WebViewFactory::create(), view);
}

} // namespace

namespace {

class MaintenancePageOverAChange : public scenetest::SceneFixture {};

// The condition arrives while one scene slides out and the next comes in
// (a reply to a request the new scene sent as it was built): the page ends
// up over the scene that stays.
TEST_F(MaintenancePageOverAChange, ThePageFollowsTheSceneComingOn) {
    NewsPageServer server;
    std::string error;
    ASSERT_TRUE(Config::setAppUrl(server.base() + "/application", error)) << error;
    auto going = runPlainScene(GlobalData::PHASE_NEWS_TOP);
    auto coming = engine::Scene::create();
    host_->director().replaceScene(engine::TransitionFade::create(0.5f, coming, engine::Color3B::BLACK));
    ServerConditionHandler::handle(NetAPI::kConditionMaintenance);
    auto view = WebViewFactory::create();
    ASSERT_NE(view, nullptr);
    if (!view->isAvailable()) GTEST_SKIP() << view->startError();
    host_->step(5);
    ASSERT_NE(host_->director().getRunningScene(), coming.get()) << "the change is still under way";
    settleScene();
    ASSERT_EQ(host_->director().getRunningScene(), coming.get());
    EXPECT_EQ(view->getParent(), coming.get());
    EXPECT_TRUE(stepUntil([&] { return view->isVisible(); }, 20));
    EXPECT_EQ(server.paths().back(), "/application/Index/maintenance");
}

} // namespace
