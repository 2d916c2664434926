// The layout loader on arbitrary text: it either refuses the file with a
// located message or builds a tree whose timeline plays, whose widgets take
// touches and whose nodes can be drawn.
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutLoader.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

engine::HeadlessHost& host() {
    static engine::HeadlessHost* instance = [] {
        // Missing pictures are expected here; their warnings would drown the output.
        engine::setLogLevel(engine::LogLevel::Error);
        engine::HeadlessHost::Options options;
        options.frameSize = {75, 133};
        auto* h = new engine::HeadlessHost(options);
        h->director().runWithScene(engine::Scene::create());
        h->step(1);
        return h;
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& h = host();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto layout = engine::LayoutLoader::loadFromString(text, "fuzz.csb");
    if (!layout) {
        if (layout.error.message.empty() || layout.error.file != "fuzz.csb") std::abort();
        return 0;
    }
    if (!layout.timeline) std::abort();
    auto* scene = h.director().getRunningScene();
    scene->addChild(layout.root);
    layout.timeline->play(0, true);
    // A drag across the screen and a tap, wherever the widgets happen to be.
    uint32_t seed = 2166136261u;
    for (uint8_t b : text)
        seed = (seed ^ b) * 16777619u;
    engine::Vec2 from{static_cast<float>(seed % 750), static_cast<float>((seed >> 10) % 1334)};
    h.touchBegan(from);
    for (int i = 1; i <= 4; ++i) {
        h.touchMoved(from + engine::Vec2{static_cast<float>(i * 40), static_cast<float>(i * 25)});
        h.step(1);
    }
    h.touchEnded(from + engine::Vec2{160, 100});
    h.touchBegan(from);
    h.touchEnded(from);
    h.step(2);
    h.render();
    layout.root->removeFromParent();
    h.step(1);
    return 0;
}
