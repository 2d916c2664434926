#pragma once

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/Scene.h"

// A running scene and a frame step of exactly 1/60 s, without any host.
class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Director::instance().reset();
        scene = engine::Scene::create();
        engine::Director::instance().runWithScene(scene);
        step(); // the scene starts running on the first frame
        base = engine::Director::instance().getTotalFrames();
    }
    void TearDown() override { engine::Director::instance().reset(); }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine::Director::instance().tick(1.0f / 60);
    }
    // Frames since the fixture started.
    uint64_t frame() const { return engine::Director::instance().getTotalFrames() - base; }

    std::shared_ptr<engine::Scene> scene;
    uint64_t base = 0;
};
