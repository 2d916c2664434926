/*
 * Builds a text label inside a box sized to it, and runs its life on two clocks. create() hands
 * the arguments to init(), which lays out the nodes, starts the timed actions and schedules
 * update(). From then on update() counts frames, whatever their duration, and at the end detaches
 * the layer from its parent.
 */
#include "src/ui/SimpleMessageLayer.h"

#include "engine/core/Director.h"
#include "engine/core/Trace.h"
#include "engine/core/actions/DelayTime.h"
#include "engine/core/actions/FadeOut.h"
#include "engine/core/actions/Sequence.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"

namespace {
// Summed in float, 41 steps of 1/41 may land a hair below 1.
constexpr float kProgressTolerance = 1e-4f;

// Builds a new sequence on each call, so the box and the label each run their own.
std::shared_ptr<engine::Sequence> showThenFade() {
    return engine::Sequence::create(engine::DelayTime::create(SimpleMessageLayer::kShowSeconds),
                                    engine::FadeOut::create(SimpleMessageLayer::kFadeSeconds));
}
} // namespace

std::shared_ptr<SimpleMessageLayer> SimpleMessageLayer::create(const std::string& text, float fontSize,
                                                               engine::Color4B textColor,
                                                               engine::Color4B boxColor) {
    auto layer = std::make_shared<SimpleMessageLayer>();
    if (!layer->init(text, fontSize, textColor, boxColor)) return nullptr;
    return layer;
}

SimpleMessageLayer::SimpleMessageLayer() = default;

bool SimpleMessageLayer::init(const std::string& text, float fontSize, engine::Color4B textColor,
                              engine::Color4B boxColor) {
    text_ = text;
    fontSize_ = fontSize;
    textColor_ = textColor;
    boxColor_ = boxColor;

    label_ = engine::Label::createWithTTF(text, kFontFile, fontSize);
    label_->setTextColor(textColor);
    const engine::Size labelSize = label_->getContentSize();

    // Centred in what the screen shows, wherever the policy puts it.
    const engine::Director& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    box_ = engine::ColorLayer::create(boxColor, labelSize.width, labelSize.height);
    box_->setPosition(origin.x + (visible.width - labelSize.width) / 2,
                      origin.y + (visible.height - labelSize.height) / 2);
    // Relative to the box, not the screen: centred across, and half a font size below the middle.
    // A 200 x 40 label at size 24 goes to (100, 8).
    label_->setPosition(labelSize.width / 2, labelSize.height / 2 - fontSize / 2);
    box_->addChild(label_);
    addChild(box_);

    box_->runAction(showThenFade());
    label_->runAction(showThenFade());

    state_ = STATE_SHOWING;
    progress_ = 0;
    // At 60 frames a second 41 steps take about 0.683 s, just longer than the 0.667 s of delay and
    // fade.
    step_ = 1.0f / kLifeFrames;
    scheduleUpdate();
    if (engine::Trace::enabled()) engine::Trace::emit(engine::TraceEvent().add("message", text));
    return true;
}

void SimpleMessageLayer::update(float) {
    if (state_ != STATE_SHOWING) return;
    progress_ += step_;
    // After 40 steps progress is about 0.976, so the tolerance cannot end the message a frame
    // early.
    if (progress_ < 1.0f - kProgressTolerance) return;
    progress_ = 1;
    state_ = STATE_DONE;
    unscheduleUpdate();
    // Kept last because the parent may hold the final reference to this layer; no member is
    // touched afterwards.
    removeFromParent();
}
