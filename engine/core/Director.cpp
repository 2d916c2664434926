/*
 * Steps and draws the running scene, and maps between the design area and the pixels of a target.
 * A requested scene only waits in next_ until applyPendingScene() swaps it in, which tick() does
 * before the actions and again after the scheduler, so replaceScene() does not tear down the scene
 * under its caller. The view queries and the transforms share one rule: a single scale for both
 * axes, the larger ratio for NoBorder and the smaller otherwise.
 */
#include "engine/core/Director.h"

#include <algorithm>

#include "engine/core/PendingWork.h"
#include "engine/core/Scene.h"
#include "engine/core/TaskQueue.h"
#include "engine/core/TransitionScene.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
// Kept outside the singleton so that isAlive() neither creates the director nor touches a
// destroyed one.
bool directorAlive = false;
} // namespace

bool Director::isAlive() {
    return directorAlive;
}

Director& Director::instance() {
    static Director director;
    return director;
}

Director::Director() {
    directorAlive = true;
}

Director::~Director() {
    // Nodes unregister from the members below while they are destroyed.
    running_.reset();
    next_.reset();
    // Cleared only after the scenes are released, so nodes destroyed above still see isAlive()
    // return true.
    directorAlive = false;
}

void Director::setFrameSize(Size pixels) {
    // A zero or negative size is ignored, which keeps the scale above zero for the divisions by
    // it.
    if (pixels.width > 0 && pixels.height > 0) frameSize_ = pixels;
}

void Director::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // A bad size leaves the old one in place, but the policy is taken either way.
    if (width > 0 && height > 0) designSize_ = {width, height};
    policy_ = policy;
}

float Director::viewScale() const {
    float sx = frameSize_.width / designSize_.width;
    float sy = frameSize_.height / designSize_.height;
    // A 750 x 1334 design in a 1500 x 2001 frame has the ratios 2 and 1.5: NoBorder takes 2 and
    // crops the design, the others take 1.5 and leave borders.
    return policy_ == ResolutionPolicy::NoBorder ? std::max(sx, sy) : std::min(sx, sy);
}

Size Director::getVisibleSize() const {
    if (policy_ == ResolutionPolicy::ShowAll) return designSize_;
    float s = viewScale();
    // In that example NoBorder shows 1500 / 2 = 750 by 2001 / 2 = 1000.5 units, and
    // getVisibleOrigin() then gives y = (1334 - 1000.5) / 2 = 166.75.
    return {std::min(designSize_.width, frameSize_.width / s),
            std::min(designSize_.height, frameSize_.height / s)};
}

Vec2 Director::getVisibleOrigin() const {
    Size visible = getVisibleSize();
    return {(designSize_.width - visible.width) / 2, (designSize_.height - visible.height) / 2};
}

Transform Director::designToTargetTransform(float targetWidth, float targetHeight) const {
    float sx = targetWidth / designSize_.width;
    float sy = targetHeight / designSize_.height;
    float s = policy_ == ResolutionPolicy::NoBorder ? std::max(sx, sy) : std::min(sx, sy);
    float offsetX = (targetWidth - designSize_.width * s) / 2;
    float offsetY = (targetHeight - designSize_.height * s) / 2;
    // Design y grows upward, target rows grow downward.
    return {s, -s, offsetX, targetHeight - offsetY};
}

Vec2 Director::convertFrameToDesign(Vec2 framePoint) const {
    return designToTargetTransform(frameSize_.width, frameSize_.height).inverse().apply(framePoint);
}

void Director::runWithScene(std::shared_ptr<Scene> scene) {
    next_ = std::move(scene);
}

void Director::replaceScene(std::shared_ptr<Scene> scene) {
    if (scene) next_ = std::move(scene);
}

void Director::applyPendingScene() {
    if (!next_) return;
    // next_ is emptied before any scene callback runs, so a replaceScene() made inside one is kept
    // for the next pass.
    auto next = std::move(next_);
    next_.reset();
    auto old = running_;
    bool nextIsTransition = dynamic_cast<TransitionScene*>(next.get()) != nullptr;
    // Done while the old scene is still running, because scene-graph listeners are passed over
    // once their node stops running.
    eventDispatcher_.cancelAllTouches();
    if (old && !nextIsTransition) {
        // A transition ends the outgoing scene itself when it is done.
        old->onExitTransitionDidStart();
        old->onExit();
        old->cleanup();
    }
    running_ = next;
    eventDispatcher_.setScene(running_.get());
    // The incoming scene of a finished transition is already running.
    if (!running_->isRunning()) running_->onEnter();
    if (!nextIsTransition) running_->onEnterTransitionDidFinish();
}

void Director::tick(float dt) {
    ++frames_;
    // Libraries with an event loop of their own (the browser engine) move
    // first, so what they finished reaches the game in this frame.
    PendingWork::runPumps();
    TaskQueue::main().drain();
    applyPendingScene();
    actionManager_.update(dt);
    scheduler_.update(dt);
    // Without this second pass, a scene requested by an action or a timer would not be drawn until
    // the frame after.
    applyPendingScene();
}

void Director::render(Renderer& renderer) {
    renderer.clear(Color4B::BLACK);
    if (!running_) {
        renderer.finish();
        return;
    }
    VisitState root;
    root.toTarget = designToTargetTransform(static_cast<float>(renderer.targetWidth()),
                                            static_cast<float>(renderer.targetHeight()));
    running_->visit(renderer, root);
    renderer.finish();
}

void Director::reset() {
    next_.reset();
    if (running_) {
        // The local keeps the scene alive through its exit and cleanup, while running_ and the
        // dispatcher already no longer point to it.
        auto old = std::move(running_);
        running_.reset();
        eventDispatcher_.setScene(nullptr);
        // A transition cut short: its incoming scene already runs.
        auto* transition = dynamic_cast<TransitionScene*>(old.get());
        // Holds the incoming scene through the transition's own exit and cleanup, whatever
        // references those drop.
        std::shared_ptr<Scene> incoming = transition && transition->getIncomingScene()
                                              ? transition->getIncomingScene()->sharedScene()
                                              : nullptr;
        old->onExit();
        old->cleanup();
        if (incoming && incoming->isRunning()) {
            incoming->onExit();
            incoming->cleanup();
        }
    }
    // Cancelled before the listeners are removed, so that fixed-priority ones that claimed a touch
    // can still hear its end.
    eventDispatcher_.cancelAllTouches();
    eventDispatcher_.removeAllEventListeners();
    eventDispatcher_.setEnabled(true);
    actionManager_.removeAllActions();
    scheduler_.unscheduleAll();
    TaskQueue::main().clear();
    frameSize_ = {kDesignWidth, kDesignHeight};
    designSize_ = {kDesignWidth, kDesignHeight};
    policy_ = ResolutionPolicy::ShowAll;
    interval_ = 1.0 / 60;
    frames_ = 0;
    animating_ = true;
    endRequested_ = false;
}

} // namespace engine
