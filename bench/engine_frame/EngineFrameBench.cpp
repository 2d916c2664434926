// A story-like frame in the headless host: a full-screen background, three
// full-screen render-texture characters, a message window with 152
// one-character labels whose text changes every frame, and two colour
// layers. Update (actions, timers, label changes) and render (software) are
// measured apart and together.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Actions.h"
#include "engine/core/Scene.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/Label.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

constexpr int kLines = 4;
constexpr int kCells = 38;

TexturePtr background() {
    Image image(750, 1334);
    for (int y = 0; y < 1334; ++y)
        for (int x = 0; x < 750; ++x)
            image.setPixel(x, y, {static_cast<uint8_t>(x / 3), static_cast<uint8_t>(y / 6), 120, 255});
    return Texture::create(std::move(image));
}

// A standing figure: an opaque body with a soft edge, transparent around it.
TexturePtr body(Color4B color) {
    Image image(640, 1280);
    for (int y = 0; y < 1280; ++y) {
        float half = 120 + 140 * std::sin(static_cast<float>(y) / 1280 * 3.1f);
        for (int x = 0; x < 640; ++x) {
            float d = half - std::abs(static_cast<float>(x) - 320);
            if (d <= 0) continue;
            auto a = static_cast<uint8_t>(std::min(255.0f, d * 64));
            image.setPixel(x, y, {color.r, color.g, color.b, a});
        }
    }
    return Texture::create(std::move(image));
}

std::vector<std::string> glyphs() {
    const std::string text =
        "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
        "今日は晴れ、明日も良い天気になるでしょう。";
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size(); i += 3)
        out.push_back(text.substr(i, 3));
    return out;
}

class StoryFrame {
public:
    StoryFrame() : host_(options()), glyphs_(glyphs()) {
        auto scene = Scene::create();
        auto bg = Sprite::createWithTexture(background());
        bg->setPosition(375, 667);
        scene->addChild(bg, 31);
        const Color4B colors[] = {{220, 180, 160, 255}, {160, 190, 230, 255}, {200, 220, 170, 255}};
        for (int slot = 0; slot < 3; ++slot) {
            auto rt = RenderTexture::create(750, 1334);
            auto figure = Sprite::createWithTexture(body(colors[slot]));
            float scale = 750.0f / 640 * 0.8f;
            figure->setScale(scale);
            figure->setPosition(375 + static_cast<float>(slot - 1) * 200, 667 - 100);
            rt->beginWithClear(0, 0, 0, 0);
            rt->render(*figure);
            rt->end();
            rt->getSprite()->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
            rt->setPosition(375, 667);
            scene->addChild(rt, 35);
        }
        auto window = ColorLayer::create({0, 0, 40, 170}, 730, 300);
        window->setPosition(10, 60);
        scene->addChild(window, 40);
        auto fade = ColorLayer::create({255, 255, 255, 40});
        scene->addChild(fade, 45);
        for (int line = 0; line < kLines; ++line) {
            for (int cell = 0; cell < kCells; ++cell) {
                auto label = Label::createWithTTF(" ", "FOT-SeuratProN-L.ttf", 17);
                label->setPosition(56 + static_cast<float>(cell) * 17.5f,
                                   313 - static_cast<float>(line) * 40);
                scene->addChild(label, 50);
                labels_.push_back(label);
            }
        }
        // Something for the action manager to do as well: the window breathes.
        window->runAction(
            RepeatForever::create(Sequence::create(FadeTo::create(1, 150), FadeTo::create(1, 170))));
        scene->schedule([this](float) { changeText(); }, 0, "text");
        host_.director().runWithScene(scene);
        // Warm up: every character rendered once and cached.
        host_.step(static_cast<int>(glyphs_.size()) + 2);
        // To see what is measured: VELMONT_BENCH_FRAME_PNG=frame.png.
        if (const char* path = std::getenv("VELMONT_BENCH_FRAME_PNG")) {
            host_.render();
            host_.writePng(path);
        }
    }

    void update() { host_.director().tick(static_cast<float>(HeadlessHost::kFrameTime)); }
    void render() { host_.render(); }

private:
    static HeadlessHost::Options options() {
        HeadlessHost::Options o;
        o.renderEveryFrame = false;
        return o;
    }
    void changeText() {
        ++frame_;
        for (size_t i = 0; i < labels_.size(); ++i) {
            auto& label = labels_[i];
            label->setString(glyphs_[(i + frame_) % glyphs_.size()]);
            label->setTextColor(i % 7 == 0 ? Color4B{255, 255, 0, 255} : Color4B::WHITE);
            label->setVisible(true);
        }
    }

    HeadlessHost host_;
    std::vector<std::string> glyphs_;
    std::vector<std::shared_ptr<Label>> labels_;
    size_t frame_ = 0;
};

StoryFrame& story() {
    static StoryFrame frame;
    return frame;
}

void BM_StoryFrameUpdate(benchmark::State& state) {
    auto& s = story();
    for (auto _ : state)
        s.update();
    state.SetItemsProcessed(state.iterations());
}

void BM_StoryFrameRender(benchmark::State& state) {
    auto& s = story();
    for (auto _ : state)
        s.render();
    state.SetItemsProcessed(state.iterations());
}

void BM_StoryFrameUpdateAndRender(benchmark::State& state) {
    auto& s = story();
    for (auto _ : state) {
        s.update();
        s.render();
    }
    state.SetItemsProcessed(state.iterations());
}

// What a label pays for a text it has never shown (the glyph cache is
// emptied each time, so SDL_ttf renders the character).
void BM_LabelFirstShowOfACharacter(benchmark::State& state) {
    auto& s = story();
    (void)s; // the director and fonts are set up
    auto label = Label::createWithTTF("あ", "FOT-SeuratProN-L.ttf", 34);
    size_t i = 0;
    auto chars = glyphs();
    for (auto _ : state) {
        GlyphCache::instance().clear();
        label->setString(chars[i++ % chars.size()]);
        benchmark::DoNotOptimize(label->getContentSize());
    }
    state.SetItemsProcessed(state.iterations());
}

// New texts of characters shown before, in three styles (an outlined
// message cell, a name plate, a button title), the run cache emptied each
// time: what a choice, a name or a title costs when its text is new.
void BM_LabelKnownCharactersInThreeStyles(benchmark::State& state) {
    auto& s = story();
    (void)s; // the director and fonts are set up
    const std::vector<std::string> texts = {"今日はいい天気", "どうする？", "名前を入力", "一緒に帰ろう",
                                            "また明日ね",     "ありがとう", "さよなら",   "こんにちは"};
    const TTFConfig styles[] = {TTFConfig("FOT-SeuratProN-L.ttf", 30, 3),
                                TTFConfig("FOT-SeuratProN-L.ttf", 34), TTFConfig("FOT-SeuratProN-L.ttf", 26)};
    std::vector<std::shared_ptr<Label>> labels;
    for (const auto& style : styles)
        labels.push_back(Label::createWithTTF(style, texts[0]));
    size_t i = 0;
    for (auto _ : state) {
        GlyphCache::instance().clear();
        const std::string& text = texts[++i % texts.size()];
        for (auto& label : labels) {
            label->setString(text);
            benchmark::DoNotOptimize(label->getContentSize());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(labels.size()));
}

// A background picture narrower than the screen, scaled up to fill it. While
// it stands still the resampled picture is kept and copied; while it pans
// (by a fraction of a pixel each frame) it is resampled every frame.
void scaledPicture(benchmark::State& state, bool moving) {
    HeadlessHost::Options o;
    o.renderEveryFrame = false;
    HeadlessHost host(o);
    auto scene = Scene::create();
    Image image(640, 1138, {90, 120, 150, 255});
    auto bg = Sprite::createWithTexture(Texture::create(std::move(image)));
    bg->setScale(750.0f / 640);
    bg->setPosition(375, 667);
    scene->addChild(bg);
    host.director().runWithScene(scene);
    host.step(1);
    float x = 375;
    for (auto _ : state) {
        if (moving) bg->setPositionX(x += 0.3f);
        host.render();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ScaledFullScreenPicture(benchmark::State& state) {
    scaledPicture(state, false);
}
void BM_ScaledFullScreenPictureMoving(benchmark::State& state) {
    scaledPicture(state, true);
}

BENCHMARK(BM_StoryFrameUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScaledFullScreenPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScaledFullScreenPictureMoving)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelFirstShowOfACharacter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LabelKnownCharactersInThreeStyles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoryFrameRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoryFrameUpdateAndRender)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
