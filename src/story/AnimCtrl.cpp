/*
 * Runs one animation slot: start puts a picture or a studio animation on the layer given to
 * prepare, and end takes it off again. Neither waits; they set state and step, and update adds
 * step to progress until it reaches one, when the slot goes idle or, after end, loses its node.
 * prepare has to come first, since start does nothing without a layer.
 */
#include "src/story/AnimCtrl.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/layout/Timeline.h"
#include "engine/render/Sprite.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/StageProgress.h"

#include <cstdio>
#include <string>

namespace {

constexpr float kFadeSeconds = 0.25f;

} // namespace

std::string AnimCtrl::animationPath(int number, const char* extension) {
    char name[40];
    // Number 7 with "csb" gives images/anim/007.csb; it is joined on without a separator, so the
    // cache path must end in one.
    std::snprintf(name, sizeof name, "images/anim/%03d.%s", number, extension);
    return PlatformUtil::getCachePath() + name;
}

AnimCtrl::AnimCtrl() = default;

AnimCtrl::~AnimCtrl() = default;

void AnimCtrl::prepare(engine::Node* parent, int index) {
    layer = parent;
    slot = index;
    removeNode();
    state = STATE_IDLE;
    progress = 0;
    step = 0;
    number = 0;
}

void AnimCtrl::removeNode() {
    if (node) node->removeFromParent(true);
    node.reset();
    timeline.reset();
    number = 0;
}

void AnimCtrl::start(int n, bool loop) {
    if (!layer) return;
    removeNode();
    // If nothing can be shown, number stays 0 from removeNode, and a count already running still
    // finishes in update.
    const bool started = n >= kFirstPicture ? startPicture(n) : startStudioAnimation(n, loop);
    if (!started) return;
    number = n;
    state = STATE_START;
    progress = 0;
}

bool AnimCtrl::startPicture(int n) {
    const std::string path = animationPath(n, "png");
    if (!engine::FileUtils::instance().isFileExist(path)) return false;
    auto picture = engine::Sprite::create(path);
    if (!picture) return false;
    const engine::Size vs = engine::Director::instance().getVisibleSize();
    const engine::Vec2 vo = engine::Director::instance().getVisibleOrigin();
    picture->setPosition(vo.x + vs.width / 2, vo.y + vs.height / 2);
    layer->addChild(picture, kDepth);
    // Fully transparent before the action's first step, so the picture does not flash up at full
    // opacity.
    picture->setOpacity(0);
    picture->runAction(engine::FadeIn::create(kFadeSeconds));
    node = picture;
    // Fifteen updates, which at 60 a second match the 0.25 s of the action.
    step = 1.0f / kFadeFrames;
    return true;
}

bool AnimCtrl::startStudioAnimation(int n, bool loop) {
    const std::string path = animationPath(n, "csb");
    if (!engine::FileUtils::instance().isFileExist(path)) return false;
    engine::LoadedLayout loaded = engine::LayoutLoader::load(path);
    if (!loaded) {
        engine::logError("animation " + path + " cannot be loaded");
        return false;
    }
    node = loaded.root;
    timeline = loaded.timeline;
    layer->addChild(node, kDepth);
    if (timeline) {
        timeline->setLastFrameCallFunc([] {});
        timeline->play(0, loop);
    }
    step = 1.0f;
    return true;
}

void AnimCtrl::end() {
    if (!node) return;
    state = STATE_END;
    progress = 0;
    // number is still the one set by start; a studio animation has no fade and goes at the next
    // update.
    if (number >= kFirstPicture) {
        step = 1.0f / kFadeFrames;
        node->runAction(engine::FadeOut::create(kFadeSeconds));
    } else {
        step = 1.0f;
    }
}

void AnimCtrl::update(float) {
    if (state != STATE_START && state != STATE_END) return;
    progress += step;
    if (!stage_progress::reachedOne(progress)) return;
    progress = 1;
    if (state == STATE_END) removeNode();
    state = STATE_IDLE;
}
