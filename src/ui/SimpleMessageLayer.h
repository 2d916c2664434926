#pragma once

#include <memory>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Layer.h"

namespace engine {
class ColorLayer;
class Label;
} // namespace engine

// A one-line message on a coloured box in the middle of the visible screen
// ("コピーしました"): it stays for 1/3 s, fades out over the next 1/3 s and
// removes itself 41 frames after it was made. The caller only adds it to its
// scene. Each message is announced in the trace as {"message": TEXT}.
class SimpleMessageLayer : public engine::Layer {
public:
    enum State {
        STATE_DONE = 0,
        STATE_SHOWING = 1,
    };

    static constexpr const char* kFontFile = "FOT-RodinNTLGPro-B.ttf";
    static constexpr int kLifeFrames = 41;
    static constexpr float kShowSeconds = 1.0f / 3;
    static constexpr float kFadeSeconds = 1.0f / 3;

    static std::shared_ptr<SimpleMessageLayer> create(const std::string& text, float fontSize,
                                                      engine::Color4B textColor, engine::Color4B boxColor);

    SimpleMessageLayer();

    void update(float dt) override;

    int getState() const { return state_; }
    const std::string& getText() const { return text_; }
    engine::ColorLayer* getBox() const { return box_.get(); }
    engine::Label* getLabel() const { return label_.get(); }

private:
    bool init(const std::string& text, float fontSize, engine::Color4B textColor, engine::Color4B boxColor);

    std::shared_ptr<engine::ColorLayer> box_;
    std::shared_ptr<engine::Label> label_;
    int state_ = STATE_DONE;
    float progress_ = 0;
    float step_ = 0;
    std::string text_;
    float fontSize_ = 0;
    engine::Color4B textColor_;
    engine::Color4B boxColor_;
};
