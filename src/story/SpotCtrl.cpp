/*
 * Dims the stage with a dark layer and lights a disc on it. prepare() builds both nodes hidden and
 * must come first; in() draws the disc at its start and shows both, move() slides it and out()
 * hides them. The dot is drawn once at its start, and a move only shifts the node by an offset
 * from there. An action moves the node by time while update() counts calls, and only that count
 * ends the busy state.
 */
#include "src/story/SpotCtrl.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/DrawNode.h"
#include "src/story/StageProgress.h"

namespace {
constexpr int kMoveActionTag = 0x5350; // "SP"
}

SpotCtrl::SpotCtrl() = default;

SpotCtrl::~SpotCtrl() = default;

void SpotCtrl::prepare(engine::Node* parent, int z) {
    layer = parent;
    depth = z;
    // The parent holds its children too, so replacing the pointers alone would leave the nodes of
    // an earlier prepare() on the stage.
    if (dim) dim->removeFromParent(true);
    if (disc) disc->removeFromParent(true);
    const engine::Size vs = engine::Director::instance().getVisibleSize();
    const engine::Vec2 vo = engine::Director::instance().getVisibleOrigin();
    dim = engine::ColorLayer::create(engine::Color4B(0, 0, 0, kDimAlpha), vs.width, vs.height);
    dim->setPosition(vo);
    dim->setVisible(false);
    disc = engine::DrawNode::create();
    disc->setPosition(0, 0);
    disc->setVisible(false);
    // The disc multiplies what is under it by two: it gives back part of the
    // light that the dim layer took.
    disc->setBlendFunc({engine::BlendFactor::DstColor, engine::BlendFactor::One});
    if (layer) {
        layer->addChild(dim, depth);
        layer->addChild(disc, depth + 1);
    }
    state = STATE_IDLE;
    progress = 0;
    step = 0;
}

// An unfinished move loses its action here but not its frame count, so isBusy() can stay true
// until update() has counted it out.
void SpotCtrl::in(int v, int x, int y) {
    value = v;
    x0 = x;
    y0 = y;
    offsetX = offsetY = 0;
    if (!disc || !dim) return;
    disc->stopActionByTag(kMoveActionTag);
    disc->clear();
    disc->setPosition(0, 0);
    // Script y runs downward and the node's upward: y = 334 is drawn at 1334 - 334 = 1000.
    disc->drawDot({static_cast<float>(x), kScreenHeight - static_cast<float>(y)}, kRadius, {1, 1, 1, 1});
    disc->setVisible(true);
    dim->setVisible(true);
}

void SpotCtrl::move(int x, int y, int frames) {
    // Set for 0 frames as well: the step is then 1, so the controller stays busy until the next
    // update().
    state = STATE_MOVE;
    progress = 0;
    step = stage_progress::stepForFrames(frames);
    // An offset from the start point, not a screen position. After in() at (100, 400), a move to
    // (300, 300) gives (200, 100), upward being positive.
    const engine::Vec2 target(static_cast<float>(x - x0), static_cast<float>(y0 - y));
    if (disc) {
        disc->stopActionByTag(kMoveActionTag);
        // A move that interrupts another starts from the place where the earlier one was to end,
        // not from where its action was stopped.
        disc->setPosition(offsetX, offsetY);
        if (frames <= 0) {
            disc->setPosition(target);
        } else {
            // The action runs in seconds, so 30 frames take 0.5 s; it ends together with the count
            // in update() when that is called 60 times a second.
            auto action = engine::EaseInOut::create(
                engine::MoveTo::create(static_cast<float>(frames) / 60.0f, target), 2.0f);
            action->setTag(kMoveActionTag);
            disc->runAction(action);
        }
    }
    offsetX = target.x;
    offsetY = target.y;
}

void SpotCtrl::out() {
    if (dim) dim->setVisible(false);
    if (disc) disc->setVisible(false);
}

void SpotCtrl::update(float) {
    if (state != STATE_MOVE) return;
    progress += step;
    if (stage_progress::reachedOne(progress)) {
        progress = 1;
        state = STATE_IDLE;
    }
}
