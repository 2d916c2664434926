/*
 * Puts one picture on a layer, lets sprite actions animate it, and takes it off again after a
 * fixed number of frames. prepare() comes before start(), which shows nothing without a layer. The
 * actions run by themselves; update() counts frames apart from them, moving the state from showing
 * to ending to idle, and clear() can cut this short at any point.
 */
#include "src/story/CutIn.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/StageProgress.h"

CutIn::CutIn() = default;

CutIn::~CutIn() = default;

void CutIn::prepare(int px, int py, int z, engine::Node* parent) {
    x = px;
    y = py;
    depth = z;
    layer = parent;
    clear();
    state = STATE_IDLE;
    number = 0;
    progress = 0;
    step = 0;
}

void CutIn::start(int n) {
    // Drops a picture still on screen, so a failed load below leaves the state idle.
    clear();
    number = n;
    const std::string name = pictureName(n);
    auto picture = engine::Sprite::create(PlatformUtil::getCachePath() + name);
    if (!picture || !layer) {
        engine::logErrorOnce("cut-in " + name + " cannot be shown");
        return;
    }
    const engine::Vec2 vo = engine::Director::instance().getVisibleOrigin();
    const engine::Size size = picture->getContentSize();
    // Its top-left corner at (x, y) from the visible origin.
    picture->setPosition(static_cast<float>(x) + vo.x + size.width / 2,
                         static_cast<float>(y) + vo.y - size.height / 2);
    layer->addChild(picture, depth);
    picture->setScale(1.0f, 0.01f);
    picture->runAction(engine::Sequence::create(
        engine::ScaleTo::create(0.25f, 1.0f, 1.0f), engine::DelayTime::create(1.0f),
        engine::Spawn::create(engine::ScaleTo::create(0.25f, 4.0f), engine::FadeOut::create(0.25f))));
    sprite = picture;
    state = STATE_SHOW;
    progress = 0;
    // The 77 and 17 counted frames outlast the 1.5 seconds of actions, 90 frames at 60 a second,
    // so the burst is over before update() removes the picture.
    step = 1.0f / kShowFrames;
}

void CutIn::clear() {
    if (sprite) sprite->removeFromParent(true);
    sprite.reset();
    state = STATE_IDLE;
}

void CutIn::update(float) {
    if (state != STATE_SHOW && state != STATE_END) return;
    progress += step;
    if (!stage_progress::reachedOne(progress)) return;
    if (state == STATE_SHOW) {
        state = STATE_END;
        progress = 0;
        step = 1.0f / kEndFrames;
    } else {
        clear();
    }
}
