/*
 * Takes a modal dialog from opening through idle and closing to closed by adding a fixed step to a
 * progress each frame. `open` and `close` set the state and step and start the matching zoom, and
 * `update` moves on when the progress reaches one.
 */
#include "src/scenes/ZoomDialogLayer.h"

#include "engine/core/Director.h"
#include "engine/render/ColorLayer.h"
#include "src/story/StageProgress.h"

#include <functional>

namespace {
constexpr engine::Color4B kDimColor{0, 0, 0, 192};
}

void ZoomDialogLayer::open(std::shared_ptr<engine::Node> root) {
    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    dim_ = engine::ColorLayer::create(kDimColor, visible.width, visible.height);
    dim_->setPosition(director.getVisibleOrigin());
    addChild(dim_, -1);
    root_ = root ? std::move(root) : engine::Node::create();
    addChild(root_, 0);
    growIn(*root_);
    installListeners();
    state_ = STATE_OPENING;
    progress_ = 0;
    step_ = stage_progress::stepForFrames(kOpenFrames);
    scheduleUpdate();
}

bool ZoomDialogLayer::close(int result) {
    if (result == 0 || state_ != STATE_IDLE) {
        return false;
    }
    state_ = STATE_CLOSING;
    result_ = result;
    progress_ = 0;
    step_ = stage_progress::stepForFrames(kCloseFrames);
    // The shrinking starts from full size, whatever scale the growth left.
    root_->setScale(1);
    shrinkOut(*root_);
    return true;
}

void ZoomDialogLayer::update(float) {
    switch (state_) {
    case STATE_OPENING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) {
            state_ = STATE_IDLE;
        }
        break;
    case STATE_CLOSING:
        // The progress stops at its end while `holdsClosed` keeps the dialog waiting; the question
        // is asked again each frame.
        if (!stage_progress::reachedOne(progress_)) {
            progress_ += step_;
        }
        if (stage_progress::reachedOne(progress_) && !holdsClosed()) {
            finishClosing();
        }
        break;
    default: break;
    }
}

void ZoomDialogLayer::finishClosing() {
    // Set before the result is reported, so a `close` from inside `onClosed` is refused.
    state_ = STATE_CLOSED;
    std::function<void(int)> report = [this](int result) { onClosed(result); };
    finish(report, result_);
}
