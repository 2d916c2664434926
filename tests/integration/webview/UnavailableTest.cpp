// The web view where the browser engine cannot start: no display and no
// Xvfb, a sandbox that cannot start or never answers, a session bus without
// its proxy. Each case is its own process (the engine starts once per
// process), with the environment that CMakeLists.txt gives it and the
// reason it expects in VELMONT_EXPECTED_START_ERROR.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/ui/WebView.h"

namespace {

TEST(WebViewUnavailable, SaysWhyAndEveryLoadFailsAtOnceWithoutAskingTheHook) {
    const char* expected = std::getenv("VELMONT_EXPECTED_START_ERROR");
    if (!expected) GTEST_SKIP() << "run by the webview.unavailable_* tests, which set up the machine";
    engine::HeadlessHost host;
    auto scene = engine::Scene::create();
    host.director().runWithScene(scene);
    host.step(1);

    auto view = engine::WebView::create();
    scene->addChild(view);
    EXPECT_FALSE(view->isAvailable());
    EXPECT_NE(view->startError().find(expected), std::string::npos) << view->startError();

    int asked = 0;
    std::vector<std::string> finished, failed;
    view->setOnShouldStartLoading([&](engine::WebView&, const std::string&) {
        ++asked;
        return true;
    });
    view->setOnDidFinishLoading([&](engine::WebView&, const std::string& url) { finished.push_back(url); });
    view->setOnDidFailLoading([&](engine::WebView&, const std::string& url) { failed.push_back(url); });
    view->loadURL("http://127.0.0.1:9/page");
    host.step(1);
    EXPECT_EQ(failed, std::vector<std::string>{"http://127.0.0.1:9/page"});
    view->loadHTMLString("<p>text</p>", "");
    host.step(1);
    EXPECT_EQ(failed.size(), 2u);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(finished.empty());
    view->removeFromParent();
}

} // namespace
