#pragma once

// The menu, news and page scenes on the headless host: the scene switch
// hooked (a test sees where a scene wanted to go, and the scene stays), the
// server conditions and the sound calls recorded, no browser.
#include "tests/unit/scenes/SceneFixture.h"

#include "engine/core/Trace.h"
#include "engine/ui/Widget.h"
#include "src/net/Config.h"

#include <string>
#include <utility>
#include <vector>

namespace menutest {

struct Change {
    int phase;
    int transition;
    bool operator==(const Change&) const = default;
};

class MenuFixture : public scenetest::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        WebViewFactory::setEnabled(false);
        std::string error;
        ASSERT_TRUE(Config::setAppUrl(appUrl(), error)) << error;
        NetAPI::setNetAPIErrorCallback([this](int code) { conditions_.push_back(code); });
        AppUtil::setChangeSceneHook([this](int phase, int transition) {
            changes_.push_back({phase, transition});
            return false;
        });
        engine::Trace::setSink([this](const engine::TraceEvent& event) {
            if (event.kind() == "audio") audio_calls_.push_back(event.fields().front().second);
        });
    }

    void TearDown() override {
        engine::Trace::setSink(nullptr);
        WebViewFactory::setEnabled(true);
        SceneFixture::TearDown();
    }

    virtual std::string appUrl() const { return "http://127.0.0.1:9/application"; }

    // The audio calls as AudioHelper was asked for them: "playSE 1", "stopBGM".
    std::vector<std::string> audioCalls() const {
        std::vector<std::string> out;
        for (const auto& json : audio_calls_) {
            // {"op":"playSE","n":1}
            const size_t op = json.find("\"op\":\"") + 6;
            std::string text = json.substr(op, json.find('"', op) - op);
            const size_t n = json.find("\"n\":");
            if (n != std::string::npos) text += " " + json.substr(n + 4, json.find('}', n) - n - 4);
            out.push_back(text);
        }
        return out;
    }

    // A tap: down and up at `at` (design units), one frame each.
    void tap(engine::Vec2 at) {
        host_->touchBegan(at);
        host_->step(1);
        host_->touchEnded(at);
        host_->step(1);
    }
    // The centre of `node` on the screen.
    static engine::Vec2 centreOf(const engine::Node& node) {
        const engine::Size size = node.getContentSize();
        return node.convertToWorldSpace({size.width / 2, size.height / 2});
    }

    std::vector<Change> changes_;
    std::vector<int> conditions_;
    std::vector<std::string> audio_calls_;
};

} // namespace menutest
