/*
 * Drives one full-screen colour layer for fades and repeated flashes. prepare() makes the layer,
 * hidden and transparent, before an effect is started; starting one sets the state, the step per
 * frame and an opacity action together. The action changes what is seen, while update() counts the
 * same span in progress and decides when the state moves on. The two run side by side and neither
 * reads the other.
 */
#include "src/story/FadeCtrl.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/ColorLayer.h"
#include "src/story/StageProgress.h"

#include <algorithm>

namespace {

// A count of zero or less is taken as one frame, so the action has a positive duration; 30 frames
// give 0.5 seconds.
float secondsFor(int frames) {
    return static_cast<float>(frames > 0 ? frames : 1) / 60.0f;
}

// Keeps the low eight bits instead of clamping: 256 becomes 0 and -1 becomes 255.
uint8_t colorByte(int value) {
    return static_cast<uint8_t>(value & 0xFF);
}

} // namespace

FadeCtrl::FadeCtrl() = default;

FadeCtrl::~FadeCtrl() = default;

void FadeCtrl::prepare(engine::Node* parent, int depth0, int depth1, int depth2) {
    layer = parent;
    depthTable[0] = depth0;
    depthTable[1] = depth1;
    depthTable[2] = depth2;
    if (layerNode) layerNode->removeFromParent(true);
    const engine::Size vs = engine::Director::instance().getVisibleSize();
    const engine::Vec2 vo = engine::Director::instance().getVisibleOrigin();
    layerNode = engine::ColorLayer::create(engine::Color4B(0, 0, 0, 0), vs.width, vs.height);
    layerNode->setPosition(vo);
    layerNode->setVisible(false);
    if (layer) layer->addChild(layerNode, depthTable[0]);
    state = STATE_IDLE;
    count = 0;
    progress = 0;
    step = 0;
}

void FadeCtrl::placeAt(int depthIndex) {
    if (!layerNode) return;
    // An index outside the table takes the nearest entry: -1 uses the first depth and 5 the last.
    const int index = std::clamp(depthIndex, 0, kDepthCount - 1);
    layerNode->setLocalZOrder(depthTable[index]);
    layerNode->setVisible(true);
}

void FadeCtrl::startFade(int depthIndex, int frames, bool white, bool fromColor) {
    step = stage_progress::stepForFrames(frames);
    progress = 0;
    if (!layerNode) return;
    placeAt(depthIndex);
    // An earlier fade still running would go on changing the opacity set below.
    layerNode->stopAllActions();
    layerNode->setColor(white ? engine::Color3B::WHITE : engine::Color3B::BLACK);
    if (fromColor) {
        state = STATE_FROM_COLOR;
        layerNode->setOpacity(255);
        layerNode->runAction(engine::FadeOut::create(secondsFor(frames)));
    } else {
        state = STATE_TO_COLOR;
        layerNode->setOpacity(0);
        layerNode->runAction(engine::FadeIn::create(secondsFor(frames)));
    }
}

void FadeCtrl::bi(int depthIndex, int, int frames) {
    startFade(depthIndex, frames, false, true);
}

void FadeCtrl::bo(int depthIndex, int, int frames) {
    startFade(depthIndex, frames, false, false);
}

void FadeCtrl::wi(int depthIndex, int, int frames) {
    startFade(depthIndex, frames, true, true);
}

void FadeCtrl::wo(int depthIndex, int, int frames) {
    startFade(depthIndex, frames, true, false);
}

void FadeCtrl::flash(int depthIndex, int frames, int pulses, int red, int green, int blue) {
    count = pulses;
    progress = 0;
    state = STATE_FLASH_UP;
    step = stage_progress::stepForFrames(frames);
    if (!layerNode) return;
    placeAt(depthIndex);
    layerNode->stopAllActions();
    layerNode->setOpacity(0);
    layerNode->setColor(engine::Color3B{colorByte(red), colorByte(green), colorByte(blue)});
    // The duration comes from the step, so the rise lasts as long as the count in update(): a step
    // of 1/30 gives 0.5 seconds.
    layerNode->runAction(engine::FadeIn::create(1.0f / (step * 60.0f)));
}

// A flash in progress keeps counting in update(), but unseen, since only placeAt() makes the layer
// visible again.
void FadeCtrl::clear() {
    if (!layerNode) return;
    layerNode->setVisible(false);
    layerNode->setOpacity(0);
    layerNode->stopAllActions();
}

void FadeCtrl::update(float) {
    const float pulseSeconds = step > 0 ? 1.0f / (step * 60.0f) : 1.0f / 60.0f;
    switch (state) {
    case STATE_TO_COLOR:
    case STATE_FROM_COLOR:
        progress += step;
        if (stage_progress::reachedOne(progress)) {
            progress = 1;
            // After a fade to a colour the layer stays visible instead, and covers the stage until
            // a later effect or clear().
            if (state == STATE_FROM_COLOR && layerNode) layerNode->setVisible(false);
            state = STATE_IDLE;
        }
        break;
    case STATE_FLASH_UP:
        if (stage_progress::reachedOne(progress + step)) {
            progress = 1;
            state = STATE_FLASH_DOWN;
            if (layerNode) {
                layerNode->stopAllActions();
                layerNode->setOpacity(255);
                layerNode->runAction(engine::FadeOut::create(pulseSeconds));
            }
        } else {
            progress += step;
        }
        break;
    case STATE_FLASH_DOWN:
        if (stage_progress::reachedZero(progress - step)) {
            progress = 0;
            // The count is tested as it was before the decrement: with 3 pulses the falls end at
            // 3, 2 and 1, and the last goes idle. A count of 0 still plays one pulse.
            const int before = count--;
            if (before >= 2) {
                state = STATE_FLASH_UP;
                if (layerNode) {
                    layerNode->stopAllActions();
                    layerNode->setOpacity(0);
                    layerNode->runAction(engine::FadeIn::create(pulseSeconds));
                }
            } else {
                if (layerNode) layerNode->setVisible(false);
                state = STATE_IDLE;
            }
        } else {
            progress -= step;
        }
        break;
    default: break;
    }
}
