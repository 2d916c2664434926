/*
 * Runs a modal dialog that deletes a folder and then says if that failed. disp() builds the layout
 * and enters STATE_DELETING; from there update() adds step_ to progress_ on each frame until it
 * reaches one, which moves the dialog from deleting to opening to idle. close() is accepted in
 * idle only and starts a last run of the same kind, at whose end the stored result and callback go
 * to finish().
 */
#include "src/scenes/CacheClearFinishLayer.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/ContainedTreeRemoval.h"
#include "engine/io/FileUtils.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/Label.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/AudioHelper.h"
#include "src/story/StageProgress.h"

namespace {
// Two updates reach one (0.5, then 1.0), so the deletion runs on the second update after disp()
// and not inside that call.
constexpr float kDeleteStep = 0.5f;
constexpr int kButtonSound = 1;
constexpr engine::Color4B kMessageColor{60, 20, 40, 255};
} // namespace

std::shared_ptr<CacheClearFinishLayer> CacheClearFinishLayer::create() {
    return std::make_shared<CacheClearFinishLayer>();
}

CacheClearFinishLayer::CacheClearFinishLayer()
    : target_(PlatformUtil::getCachePath()), dataFolder_(engine::FileUtils::instance().writablePath()) {
    setName("CacheClearFinishLayer");
}

// Both paths are read when deleteContent() runs, so a call has to come before that to have an
// effect.
void CacheClearFinishLayer::setTarget(std::string path, std::string dataFolder) {
    target_ = std::move(path);
    dataFolder_ = std::move(dataFolder);
}

void CacheClearFinishLayer::disp(std::function<void(int)> callback) {
    callback_ = std::move(callback);
    mask_ = 0;
    root_ = engine::LayoutLoader::createNode(kLayout);
    if (!root_) root_ = engine::Node::create(); // the loader logged why; the back key still closes
    addChild(root_, 0);
    if (auto ok = root_->findChildByNameRecursive<engine::ui::Widget>("bt_ok")) {
        mask_ |= kOk;
        ok->setTouchEnabled(true);
        ok->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
            if (type != engine::ui::Widget::TouchEventType::Ended || state_ != STATE_IDLE) return;
            AudioHelper::getInstance()->playSE(kButtonSound, 0);
            close(kOk);
        });
    }
    growIn(*root_);
    installListeners();
    state_ = STATE_DELETING;
    progress_ = 0;
    step_ = kDeleteStep;
    scheduleUpdate();
}

void CacheClearFinishLayer::update(float) {
    switch (state_) {
    case STATE_DELETING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) {
            deleteContent();
            state_ = STATE_OPENING;
            progress_ = 0;
            step_ = kOpenStep;
        }
        break;
    case STATE_OPENING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) state_ = STATE_IDLE;
        break;
    case STATE_CLOSING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) {
            // The state is final before finish() gets the callback, and nothing follows it: the
            // owner may drop its reference there, as CacheClearScene::onFinishClosed does.
            state_ = STATE_CLOSED;
            finish(callback_, result_);
        }
        break;
    default: break;
    }
}

// The folder record and the textures are dropped before the result is looked at, so this happens
// after a failed removal too.
void CacheClearFinishLayer::deleteContent() {
    deletionRan_ = true;
    const auto result = engine::ContainedTreeRemoval::remove(target_, dataFolder_);
    // Picture look-ups trust that the data folder exists once made sure of.
    engine::FileUtils::instance().forgetWritableFolder();
    // Pictures decoded from the deleted files must not be shown again from memory.
    engine::TextureCache::instance().removeAllTextures();
    if (result.ok()) return;
    deletionFailed_ = true;
    engine::logError("cache clear: " + result.message);
    showFailure();
}

// The message goes into the layout's own node if that is a Text or a Label. A missing node gives
// null, both casts then fail, and a new label is added, as it is for a node of another type.
void CacheClearFinishLayer::showFailure() {
    shownMessage_ = kFailedText;
    auto node = root_->findChildByNameRecursive(kMessageNode);
    if (auto* text = dynamic_cast<engine::ui::Text*>(node.get())) {
        text->setString(shownMessage_);
        return;
    }
    if (auto* label = dynamic_cast<engine::Label*>(node.get())) {
        label->setString(shownMessage_);
        return;
    }
    // A layout without the message node still says it.
    const engine::Size visible = engine::Director::instance().getVisibleSize();
    failureLabel_ = engine::Label::createWithTTF(shownMessage_, kFont, kMessageFontSize, {},
                                                 engine::TextHAlignment::Center);
    failureLabel_->setTextColor(kMessageColor);
    failureLabel_->setPosition(engine::Vec2(visible.width / 2, visible.height / 2));
    root_->addChild(failureLabel_, 100);
}

// The back key closes once the deletion has run and the dialog is open,
// whether or not the layout has its button.
void CacheClearFinishLayer::onBackKey() {
    close(kOk);
}

// The idle check makes presses during deletion, opening or closing do nothing, so the first
// accepted result stands.
void CacheClearFinishLayer::close(int result) {
    if (state_ != STATE_IDLE) return;
    state_ = STATE_CLOSING;
    result_ = result;
    progress_ = 0;
    step_ = kCloseStep;
    shrinkOut(*root_);
}
