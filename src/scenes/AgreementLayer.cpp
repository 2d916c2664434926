/*
 * Runs the terms viewer as a small state machine: opening, idle, closing, closed. `disp` stores
 * the callback, builds the content through `change` and starts the scaling; `update` then counts
 * progress and moves the state on. Buttons and the back key act only while idle, and either swap
 * the content with `change` or end the viewer with `close`. The result is passed on in
 * `finishClosing`, once the closing count is complete.
 */
#include "src/scenes/AgreementLayer.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widget.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/story/AudioHelper.h"
#include "src/story/StageProgress.h"

namespace {
constexpr int kButtonSound = 1;
constexpr engine::Color4B kDimColor{0, 0, 0, 192};

// Turns "privacy" into "images/top/privacy.csb". The format must contain %s: without it `find`
// returns npos and `replace` throws.
std::string layoutFile(const std::string& kind) {
    std::string file = AgreementLayer::kLayoutFormat;
    return file.replace(file.find("%s"), 2, kind);
}
} // namespace

std::shared_ptr<AgreementLayer> AgreementLayer::create() {
    auto layer = std::make_shared<AgreementLayer>();
    layer->setName("AgreementLayer");
    return layer;
}

int AgreementLayer::buttonMaskOf(const std::string& kind) {
    if (kind == kKindAgreement) {
        return kButtonOk | kButtonCancel;
    }
    if (kind == kKindAgreementAgain || kind == kKindPrivacy) {
        return kButtonClose;
    }
    return kButtonOk;
}

std::string AgreementLayer::textFileOf(const std::string& kind) {
    if (kind == kKindAgreement || kind == kKindAgreementAgain) {
        return kAgreementText;
    }
    if (kind == kKindPrivacy) {
        return kPrivacyText;
    }
    return "";
}

void AgreementLayer::disp(std::function<void(int)> callback, const std::string& kind) {
    callback_ = std::move(callback);
    // `change` comes first because it creates `content_`, which `runScale` uses without a null
    // check.
    change(kind);
    runScale(true);
    installListeners();
    scheduleUpdate();
}

void AgreementLayer::change(const std::string& kind) {
    kind_ = kind;
    mask_ = buttonMaskOf(kind);
    // A switch of kind rebuilds everything, so the old content and dimming go first or they would
    // stay on screen with the new ones.
    if (content_) {
        content_->removeFromParent();
    }
    if (dim_) {
        dim_->removeFromParent();
    }
    textView_.reset();

    content_ = engine::LayoutLoader::createNode(layoutFile(kind));
    contentMissing_ = !content_;
    if (contentMissing_) {
        // The loader logged why. An empty viewer has no button to press, so
        // the back key closes it whatever its kind.
        content_ = engine::Node::create();
        mask_ = kButtonClose;
    }
    content_->setPosition(engine::Vec2());
    addChild(content_, 0);
    const auto& director = engine::Director::instance();
    dim_ = engine::ColorLayer::create(kDimColor, director.getVisibleSize().width,
                                      director.getVisibleSize().height);
    dim_->setPosition(director.getVisibleOrigin());
    addChild(dim_, -1);

    wireButton("close", kButtonClose);
    wireButton("ok", kButtonOk);
    wireButton("cancel", kButtonCancel);
    addText();

    // Set on each rebuild, also when a button switches the kind. There the new content appears
    // without the scaling, but its buttons still wait until `update` reaches idle.
    state_ = STATE_OPENING;
    progress_ = 0;
    step_ = kOpenStep;
}

void AgreementLayer::wireButton(const char* name, int bit) {
    auto button = content_->findChildByNameRecursive<engine::ui::Widget>(name);
    if (!button) {
        return;
    }
    // A button outside the mask gets no listener here, even if the layout contains it.
    if ((mask_ & bit) == 0) {
        return;
    }
    button->addTouchEventListener([this, bit](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
        // Acting on release while idle means that a second tap during the closing animation is
        // ignored.
        if (type == engine::ui::Widget::TouchEventType::Ended && state_ == STATE_IDLE) {
            onButton(bit);
        }
    });
}

// Cancel on the terms leads to the question, and ok there leads back to the terms. Neither step
// reports a result, so the buttons can end the terms only with `kResultAgreed`.
void AgreementLayer::onButton(int bit) {
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    switch (bit) {
    case kButtonClose: close(kResultClosed); break;
    case kButtonOk:
        if (kind_ == kKindAgreement) {
            close(kResultAgreed);
        } else if (kind_ == kKindCancel) {
            change(kKindAgreement);
        }
        break;
    case kButtonCancel:
        if (kind_ == kKindAgreement) {
            change(kKindCancel);
        }
        break;
    default: break;
    }
}

// The text of the kind in the scroll part of the viewer, read as it lies in
// the downloaded content (not zipped).
void AgreementLayer::addText() {
    const std::string file = textFileOf(kind_);
    if (file.empty()) {
        return;
    }
    auto scroll = engine::LayoutLoader::load(kScrollLayout);
    if (!scroll) {
        engine::logError(scroll.error.toString());
        return;
    }
    scroll.root->setPosition(engine::Vec2());
    // As a child of `content_` the text scales with it and goes away when `change` replaces it.
    content_->addChild(scroll.root);
    if (!scroll.timeline->play(kScrollAnimation, false)) {
        scroll.timeline->play(0, false);
    }
    textView_ = scroll.root->findChildByNameRecursive<engine::ui::ScrollView>(kScrollViewName);
    if (!textView_) {
        engine::logError(std::string(kScrollLayout) + ": no node " + kScrollViewName);
        return;
    }
    AppUtil::setTextScrollView(textView_.get(), PlatformUtil::getCachePath() + file, false);
    textView_->scrollToTop();
}

// The content grows out of (or shrinks into) the centre of the visible area.
void AgreementLayer::runScale(bool opening) {
    const auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    const engine::Vec2 centre(origin.x + visible.width / 2, origin.y + visible.height / 2);
    // An opening still in progress would otherwise pull against the closing actions.
    content_->stopAllActions();
    if (opening) {
        // Scale and position change together so that the middle stays put. With a visible area of
        // 640 x 960 at origin 0, halfway means scale 0.5 and position (160, 240), and the
        // content's point (320, 480) is drawn at x 160 + 320 * 0.5 = 320.
        content_->setScale(0);
        content_->setPosition(centre);
        content_->runAction(engine::Spawn::create(engine::ScaleTo::create(kScaleSeconds, 1.0f),
                                                  engine::MoveTo::create(kScaleSeconds, engine::Vec2())));
    } else {
        content_->runAction(engine::Spawn::create(engine::ScaleTo::create(kScaleSeconds, 0.0f),
                                                  engine::MoveTo::create(kScaleSeconds, centre)));
    }
}

// Only what is there to read again closes on the back key; the terms and
// the question wait for a button (unless there is none to press).
void AgreementLayer::onBackKey() {
    const bool readAgain = kind_ == kKindAgreementAgain || kind_ == kKindPrivacy;
    if (state_ != STATE_IDLE || !(readAgain || contentMissing_)) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    close(kResultClosed);
}

void AgreementLayer::close(int result) {
    if (result == 0 || state_ != STATE_IDLE || !content_) {
        return;
    }
    // Leaving idle here blocks any further `close`, so the first result stands.
    state_ = STATE_CLOSING;
    result_ = result;
    progress_ = 0;
    step_ = kCloseStep;
    runScale(false);
}

void AgreementLayer::update(float) {
    switch (state_) {
    case STATE_OPENING:
        // Progress counts calls, not seconds: a step of 0.25 would get to one on the fourth call.
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) {
            state_ = STATE_IDLE;
        }
        break;
    case STATE_CLOSING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) {
            finishClosing();
        }
        break;
    default: break;
    }
}

void AgreementLayer::finishClosing() {
    // Set before `finish`, so a `close` made from the callback is ignored.
    state_ = STATE_CLOSED;
    finish(callback_, result_);
}
