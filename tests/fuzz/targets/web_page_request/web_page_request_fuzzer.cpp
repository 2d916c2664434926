// A page of the server asks the in-app page scene to open addresses: any
// bytes, one address a line (commands with any numbers, the scene's own page
// spelt otherwise, other pages, broken escapes). Deciding on them never
// crashes, starts at most one scene change, and the comparison's normal
// form is stable (normalising twice changes nothing).
#include "engine/audio/RecordingAudioEngine.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/io/SettingsStore.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/WebPageAddress.h"
#include "src/scenes/WebViewFactory.h"
#include "src/scenes/WebViewScene.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

int changes = 0;

engine::HeadlessHost& host() {
    static engine::HeadlessHost* instance = [] {
        engine::SettingsStore::openInstance(":memory:");
        engine::AudioEngine::setInstance(std::make_unique<engine::RecordingAudioEngine>());
        WebViewFactory::setEnabled(false);
        std::string error;
        Config::setAppUrl("http://127.0.0.1:9/application", error);
        NetAPI::setNetAPIErrorCallback([](int) {});
        AppUtil::setChangeSceneHook([](int, int) {
            ++changes;
            return false;
        });
        return new engine::HeadlessHost();
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::HeadlessHost& headless = host();
    GlobalData& global = *GlobalData::getGlobalData();
    global.setPhase(GlobalData::PHASE_WEB_VIEW);
    global.setNewsId(3);
    global.setNewsDetailReturnPhase(GlobalData::PHASE_NEWS_TOP);
    global.setSessionId("s&1");
    changes = 0;
    auto scene = WebViewScene::create();
    headless.director().runWithScene(scene);
    headless.step(1);

    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string url = text.substr(start, end - start);
        const std::string once = WebPageAddress::comparable(url);
        if (WebPageAddress::comparable(once) != once) __builtin_trap();
        scene->onShouldStartLoading(url);
        if (url.empty()) headless.step(1);
        start = end + 1;
    }
    headless.step(2);
    if (changes > 1) __builtin_trap();
    headless.director().reset();
    return 0;
}
