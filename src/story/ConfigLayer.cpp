/*
 * Runs a one-shot settings panel through opening, idle and closing. disp() snapshots the stored
 * settings, loads the layout, wires its widgets and starts a zoom, while update() counts frames to
 * decide when each zoom phase is over. While the panel is idle, the widgets themselves hold the
 * user's choices: button highlights for the switches and speed, the slider for opacity. An exit
 * button or the back key calls close(), and the last closing frame compares the widgets with the
 * snapshot, stores and reports the differences, and detaches the panel.
 */
#include "src/story/ConfigLayer.h"

#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Log.h"
#include "engine/core/actions/MoveTo.h"
#include "engine/core/actions/ScaleTo.h"
#include "engine/core/actions/Spawn.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/story/AudioHelper.h"
#include "src/story/StageProgress.h"

#include <algorithm>

namespace {

using TouchType = engine::ui::Widget::TouchEventType;

// Progress added per update() call, whatever the frame time. Opening takes 16 calls and closing
// nominally 17, about 0.27 s and 0.28 s at 60 calls a second, so at that rate each phase outlasts
// the 0.25 s zoom.
constexpr float kOpenStep = 1.0f / 16.0f;
constexpr float kCloseStep = 1.0f / 17.0f;
constexpr float kZoomTime = 0.25f;
constexpr uint8_t kDimOpacity = 192;
constexpr int kButtonSound = 1;
// The modal dialogs' priority: before the widgets of every screen.
constexpr int kBlockerPriority = -1;
// The prologue's chapters are kept on route 0.
constexpr int kPrologueRoute = 0;

void playButtonSound() {
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
}

} // namespace

std::shared_ptr<ConfigLayer> ConfigLayer::create() {
    return std::make_shared<ConfigLayer>();
}

// The listeners are only built here; installListeners() registers them once the panel is
// displayed.
ConfigLayer::ConfigLayer() {
    touchListener_ = engine::EventListenerTouchOneByOne::create();
    touchListener_->setSwallowTouches(true);
    // Every touch that no button of the panel takes stops here.
    touchListener_->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event* event) {
        onKeyReleased(key, event);
    };
    // Claims touches during the zooms and lets them through to the buttons when idle. It is
    // registered by fixed priority, not on a node, and its callback holds a raw `this`, so it must
    // be unregistered before the panel dies.
    blocker_ = engine::EventListenerTouchOneByOne::create();
    blocker_->setSwallowTouches(true);
    blocker_->onTouchBegan = [this](engine::Touch*, engine::Event*) { return state_ != STATE_IDLE; };
}

// During shutdown the Director may already be gone, and the dispatcher is reached through it.
ConfigLayer::~ConfigLayer() {
    if (engine::Director::isAlive()) removeBlocker();
}

void ConfigLayer::cleanup() {
    removeBlocker();
    engine::Layer::cleanup();
}

void ConfigLayer::removeBlocker() {
    if (blocker_->isRegistered())
        engine::Director::instance().getEventDispatcher().removeEventListener(blocker_);
}

// A chapter with no entry counts as unfinished. So does one with times 0, or with times 1 and a
// nonzero status; times 1 with status 0 is finished, and from times 2 on the status no longer
// matters.
bool ConfigLayer::isPrologueFinished() {
    const GlobalData* data = GlobalData::getGlobalData();
    const int chapter = GlobalData::getPrologueEndChapterId(data->titleId);
    const int index = data->getChapterInfoIndex(chapter, kPrologueRoute);
    if (index < 0 || index >= static_cast<int>(data->chapterInfoList.size())) return false;
    const ChapterInfo& info = data->chapterInfoList[static_cast<size_t>(index)];
    return !(info.times == 0 || (info.times == 1 && info.status != 0));
}

void ConfigLayer::disp(ResultHandler handler, int reduced) {
    if (displayed_) return;
    displayed_ = true;
    handler_ = std::move(handler);

    dim_ = engine::ColorLayer::create({0, 0, 0, kDimOpacity});
    addChild(dim_, -1);
    // Must come before findNodes(), which sets the highlights and the slider from these values.
    readSettings();

    const char* file = reduced == VARIANT_STORY ? kStoryLayout : kReducedLayout;
    engine::LoadedLayout layout = engine::LayoutLoader::load(file);
    if (layout) {
        root_ = layout.root;
    } else {
        // Without its layout the panel still dims the story and closes on the back key.
        engine::logError(std::string("settings panel: ") + layout.error.toString());
        // An empty node keeps root_ non-null for the zoom and the lookups; the buttons and slider
        // then come back null, and the wiring and reading code skips them.
        root_ = engine::Node::create();
    }
    findNodes(reduced);
    startOpening();
    installListeners();
    state_ = STATE_OPENING;
    progress_ = 0;
    step_ = kOpenStep;
    scheduleUpdate();
}

// The snapshot serves twice: it sets the widgets on opening, and finishClosing() compares against
// it to find what changed.
void ConfigLayer::readSettings() {
    LocalSettings settings;
    bgm_.initial = settings.bgm();
    se_.initial = settings.se();
    notification_.initial = settings.notification();
    initialOpacity_ = settings.textWindow();
    initialSpeed_ = settings.textSpeed();
}

std::shared_ptr<engine::ui::Button> ConfigLayer::findButton(const char* name) const {
    return root_->findChildByNameRecursive<engine::ui::Button>(name);
}

void ConfigLayer::findNodes(int reduced) {
    const bool story = reduced == VARIANT_STORY;
    const bool prologueDone = isPrologueFinished();
    myPage_ = findButton("bt_mypage");
    storyMap_ = findButton("bt_storymap");
    log_ = findButton("bt_log");
    ok_ = findButton("bt_ok");
    wireExitButton(myPage_, RESULT_MYPAGE, story, prologueDone);
    wireExitButton(storyMap_, RESULT_STORYMAP, story, prologueDone);
    wireExitButton(log_, RESULT_LOG, story, true);
    wireExitButton(ok_, RESULT_OK, true, true);

    bgm_.on = findButton("bt_on_bgm");
    bgm_.off = findButton("bt_off_bgm");
    se_.on = findButton("bt_on_se");
    se_.off = findButton("bt_off_se");
    notification_.on = findButton("bt_on_notification");
    notification_.off = findButton("bt_off_notification");
    for (SwitchPair* pair : {&bgm_, &se_, &notification_})
        wireSwitch(*pair);

    opacitySlider_ = root_->findChildByNameRecursive<engine::ui::Slider>("slider_msgwnd");
    // A stored value outside 0..255 shows at the nearest end (and is stored
    // as that when the panel closes).
    if (opacitySlider_) opacitySlider_->setPercent(std::clamp(initialOpacity_, 0, 255) * 100 / 255);

    // Index i here pairs with kSpeedValues[i], so both tables must keep the same order.
    for (size_t i = 0; i < kSpeedCount; ++i)
        speed_[i] = findButton(kSpeedButtons[i]);
    wireSpeedButtons();
}

// An unusable button stays visible if `shown` is set, but is dimmed and takes no touches. The code
// travels through close() and reaches the handler after the zoom-out.
void ConfigLayer::wireExitButton(const std::shared_ptr<engine::ui::Button>& button, int code, bool shown,
                                 bool usable) {
    if (!button) return;
    button->setVisible(shown);
    if (!usable) {
        button->setEnabled(false);
        button->setBright(false);
    }
    button->addTouchEventListener([this, code](engine::ui::Widget*, TouchType type) {
        if (type != TouchType::Ended) return;
        playButtonSound();
        close(code);
    });
}

// With either button missing, neither is wired and currentSwitch() falls back to the initial
// value. The callbacks keep a reference to `pair`, so it has to be a member that lives as long as
// the panel.
void ConfigLayer::wireSwitch(SwitchPair& pair) {
    if (!pair.complete()) return;
    pair.on->setHighlighted(!pair.initial);
    pair.off->setHighlighted(pair.initial);
    for (const auto& button : {pair.on, pair.off}) {
        button->addTouchEventListener([this, &pair](engine::ui::Widget* sender, TouchType type) {
            onSwitchTouched(pair, sender, type);
        });
    }
}

void ConfigLayer::onSwitchTouched(SwitchPair& pair, engine::ui::Widget* sender, TouchType type) {
    engine::ui::Button* partner = sender == pair.on.get() ? pair.off.get() : pair.on.get();
    if (type == TouchType::Ended) {
        playButtonSound();
        sender->setHighlighted(false);
        // Exactly one of the two ends up highlighted. Tapping the button that is already selected
        // leaves the selection as it was.
        partner->setHighlighted(true);
    } else if (type == TouchType::Canceled) {
        // The finger slid off: the button goes back to what it was.
        if (!partner->isHighlighted()) sender->setHighlighted(true);
    }
}

// All four buttons are needed, otherwise none is wired and the stored speed is kept. A stored
// speed outside the table, say 100, leaves all four highlighted, meaning none selected.
void ConfigLayer::wireSpeedButtons() {
    for (const auto& button : speed_)
        if (!button) return;
    for (size_t i = 0; i < kSpeedCount; ++i) {
        speed_[i]->setHighlighted(kSpeedValues[i] != initialSpeed_);
        speed_[i]->addTouchEventListener(
            [this, i](engine::ui::Widget*, TouchType type) { onSpeedTouched(static_cast<int>(i), type); });
    }
}

void ConfigLayer::onSpeedTouched(int index, TouchType type) {
    auto& touched = speed_[static_cast<size_t>(index)];
    if (type == TouchType::Ended) {
        playButtonSound();
        for (const auto& button : speed_)
            button->setHighlighted(button != touched);
    } else if (type == TouchType::Canceled) {
        // Another button that is not highlighted holds the selection, so the touched one was
        // unselected and gets its highlight back. Without such a button the touched one is left
        // alone, since it may be the selected one.
        bool otherSelected = false;
        for (const auto& button : speed_)
            otherSelected = otherSelected || (button != touched && !button->isHighlighted());
        if (otherSelected) touched->setHighlighted(true);
    }
}

// Moving from the centre to the origin while scaling from 0 to 1 makes the panel grow out of the
// screen's centre. With a width of 1280, halfway through the root stands at x = 320 with scale
// 0.5, so layout point 640 shows at 320 + 320 = 640.
void ConfigLayer::startOpening() {
    const engine::Size visible = engine::Director::instance().getVisibleSize();
    addChild(root_, 0);
    root_->setScale(0);
    root_->setPosition(visible.width / 2, visible.height / 2);
    root_->runAction(engine::Spawn::create(engine::ScaleTo::create(kZoomTime, 1),
                                           engine::MoveTo::create(kZoomTime, engine::Vec2(0, 0))));
}

// Restores listeners lost when the panel left the stage, such as the blocker dropped by cleanup().
// A panel not yet displayed, or already closed, gets none.
void ConfigLayer::onEnter() {
    engine::Layer::onEnter();
    if (displayed_ && !closed_) installListeners();
}

void ConfigLayer::installListeners() {
    // On the panel itself: its buttons (drawn above it) hear a touch first,
    // the story beneath never.
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    // The registration checks let disp() and onEnter() both call this in either order without
    // adding a listener twice.
    if (!touchListener_->isRegistered())
        dispatcher.addEventListenerWithSceneGraphPriority(touchListener_, this);
    if (!keyListener_->isRegistered()) dispatcher.addEventListenerWithSceneGraphPriority(keyListener_, this);
    if (!blocker_->isRegistered()) dispatcher.addEventListenerWithFixedPriority(blocker_, kBlockerPriority);
}

void ConfigLayer::onKeyReleased(engine::KeyCode key, engine::Event*) {
    if (key == engine::KeyCode::Back) close(RESULT_OK);
}

void ConfigLayer::close(int code) {
    if (code == 0 || state_ != STATE_IDLE || !displayed_ || closed_) return;
    // Leaving idle at once makes a second close() a no-op and turns the blocker on, so the first
    // code wins.
    state_ = STATE_CLOSING;
    pendingCode_ = code;
    progress_ = 0;
    step_ = kCloseStep;
    const engine::Size visible = engine::Director::instance().getVisibleSize();
    // The opening phase ends by frame count and the zoom by time, so at a high frame rate the
    // zoom-in may still be running. It is stopped so that two zooms don't drive the root together.
    root_->stopAllActions();
    root_->setScale(1);
    root_->runAction(engine::Spawn::create(
        engine::ScaleTo::create(kZoomTime, 0),
        engine::MoveTo::create(kZoomTime, engine::Vec2(visible.width / 2, visible.height / 2))));
}

// Relies on disp() and close() having reset progress_ and set step_ for their phase.
bool ConfigLayer::advance() {
    progress_ += step_;
    return stage_progress::reachedOne(progress_);
}

void ConfigLayer::update(float) {
    switch (state_) {
    case STATE_OPENING:
        if (advance()) state_ = STATE_IDLE;
        break;
    case STATE_CLOSING:
        // The panel may be destroyed by the time this returns, so no member may be used after it.
        if (advance()) finishClosing();
        break;
    default: break;
    }
}

bool ConfigLayer::currentSwitch(const SwitchPair& pair) const {
    return pair.complete() ? !pair.on->isHighlighted() : pair.initial;
}

// Without a slider the initial value is returned, so finishClosing() sees no change. The ends map
// exactly: 0 % to 0 and 100 % to 255.
int ConfigLayer::currentOpacity() const {
    if (!opacitySlider_) return initialOpacity_;
    // The percent is 0..100, so adding a half rounds correctly: 50 % gives 128.
    const float opacity = static_cast<float>(opacitySlider_->getPercent()) * 255.0f / 100.0f;
    return static_cast<int>(opacity + 0.5f); // NOLINT(bugprone-incorrect-roundings)
}

int ConfigLayer::currentSpeed() const {
    for (const auto& button : speed_)
        if (!button) return initialSpeed_;
    // Stays at the stored speed if no button is selected. If the buttons for 0 and 254 were both
    // unhighlighted, the later one would win and give 254.
    int speed = initialSpeed_;
    for (size_t i = 0; i < kSpeedCount; ++i)
        if (!speed_[i]->isHighlighted()) speed = kSpeedValues[i];
    return speed;
}

void ConfigLayer::finishClosing() {
    auto keep = sharedFromThis(); // the handler may drop the last other reference
    state_ = STATE_IDLE;
    // Set before any handler call, so a close() made from inside the handler is ignored.
    closed_ = true;
    unscheduleUpdate();
    removeBlocker();

    LocalSettings settings;
    auto report = [this](int code, int value) {
        if (handler_) handler_(code, value);
    };
    // A failed write is only logged; the handler still gets the new value, so the choice is
    // reported even if it was not stored.
    auto written = [](bool ok, const char* key) {
        if (!ok) engine::logWarning(std::string("settings panel: could not store \"") + key + "\"");
    };
    const bool bgm = currentSwitch(bgm_);
    if (bgm != bgm_.initial) {
        // Each value is stored before it is reported, so the handler runs after the write attempt
        // for that setting.
        written(settings.setBgm(bgm), "bgm");
        report(RESULT_BGM, bgm ? 1 : 0);
    }
    const bool se = currentSwitch(se_);
    if (se != se_.initial) {
        written(settings.setSe(se), "se");
        report(RESULT_SE, se ? 1 : 0);
    }
    const bool notification = currentSwitch(notification_);
    if (notification != notification_.initial) {
        written(settings.setNotification(notification), "notification");
        report(RESULT_NOTIFICATION, notification ? 1 : 0);
    }
    const int opacity = currentOpacity();
    if (opacity != initialOpacity_) {
        written(settings.setTextWindow(opacity), "text_window");
        report(RESULT_TEXT_WINDOW, opacity);
    }
    const int speed = currentSpeed();
    if (speed != initialSpeed_) {
        written(settings.setTextSpeed(speed), "text_speed");
        report(RESULT_TEXT_SPEED, speed);
    }
    // The close code goes last, so the handler knows every change before it acts on the exit.
    // Turning BGM off and leaving by "bt_ok" gives (4, 0), then (99, 0). The panel is detached
    // only after that.
    report(pendingCode_, 0);
    removeFromParent();
}
