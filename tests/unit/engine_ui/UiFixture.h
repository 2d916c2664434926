#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"

// A headless host with a running scene, and finger helpers in design units.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        host.director().runWithScene(scene);
        host.step(1);
    }

    static engine::TexturePtr solid(int w, int h, engine::Color4B color = {200, 200, 200, 255}) {
        return engine::Texture::create(engine::Image(w, h, color));
    }
    void tap(engine::Vec2 at) {
        host.touchBegan(at);
        host.touchEnded(at);
    }
    // Began at `from`, one move per frame in `steps` equal parts, ended at `to`.
    void drag(engine::Vec2 from, engine::Vec2 to, int steps = 10) {
        host.touchBegan(from);
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            host.touchMoved(from + (to - from) * t);
            host.step(1);
        }
        host.touchEnded(to);
    }

    engine::HeadlessHost host;
    std::shared_ptr<engine::Scene> scene;
};
