/*
 * Shows a label on a plain background and runs the back key through a small state machine. Idle
 * accepts the key, Asking waits for the message box, and Leaving is final. create must be used to
 * make the scene, build prepares the label and listener, and onEnter and onExit register and
 * remove that listener.
 */
#include "src/scenes/PlaceholderScene.h"

#include "engine/core/Director.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"
#include "src/data/GlobalData.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"

namespace {
constexpr const char* kFont = "FOT-RodinNTLGPro-B.ttf";
constexpr const char* kExitBoxTitle = "アプリを終了します";
constexpr const char* kExitBoxMessage = "アプリを終了しますか？";
} // namespace

std::shared_ptr<PlaceholderScene> PlaceholderScene::create(int phase, const std::string& sceneClassName) {
    // The constructor alone leaves keyListener_ null, so build has to run before the scene is
    // entered.
    auto scene = std::make_shared<PlaceholderScene>(phase, sceneClassName);
    scene->build();
    return scene;
}

PlaceholderScene::PlaceholderScene(int phase, std::string sceneClassName)
    : phase_(phase), sceneClassName_(std::move(sceneClassName)) {
    // Reads the member, because the parameter has already been moved from.
    setName(sceneClassName_);
}

void PlaceholderScene::build() {
    auto size = engine::Director::instance().getWinSize();
    addChild(engine::ColorLayer::create(engine::Color4B{40, 44, 52, 255}));
    // For a phase 14 named NewsTopScene the lines read "NewsTopScene", "phase 14" and
    // "(placeholder: back key goes to the title)".
    std::string text = sceneClassName_ + "\nphase " + std::to_string(phase_) + "\n(placeholder: back key " +
                       (phase_ == GlobalData::PHASE_TITLE ? "ends the app)" : "goes to the title)");
    auto label = engine::Label::createWithTTF(text, kFont, 32, {}, engine::TextHAlignment::Center);
    label->setTextColor(engine::Color4B{255, 255, 255, 255});
    label->setPosition(engine::Vec2{size.width / 2, size.height / 2});
    addChild(label);

    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKeyReleased(key); };
}

void PlaceholderScene::onEnter() {
    engine::Scene::onEnter();
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(keyListener_,
                                                                                             this);
    scheduleUpdate();
}

void PlaceholderScene::onExit() {
    // From here on, an answer to a message box still open is dropped and cannot reach
    // onExitBoxClosed.
    life_.end();
    unscheduleUpdate();
    engine::Director::instance().getEventDispatcher().removeEventListener(keyListener_);
    engine::Scene::onExit();
}

void PlaceholderScene::update(float dt) {
    AppUtil::update(dt);
    switch (state_) {
    case State::Idle:
    case State::Asking:
    case State::Leaving: break;
    }
}

void PlaceholderScene::onKeyReleased(engine::KeyCode key) {
    if (key != engine::KeyCode::Back || state_ != State::Idle) {
        return;
    }
    if (phase_ == GlobalData::PHASE_TITLE) {
        // Set before the box opens, so that a second press is ignored and an immediate answer is
        // not overwritten by Asking.
        state_ = State::Asking;
        PlatformUtil::messageBox(life_.bind([this](int result) { onExitBoxClosed(result); }), kExitBoxTitle,
                                 kExitBoxMessage, PlatformUtil::kButtonFirst | PlatformUtil::kButtonSecond);
        return;
    }
    state_ = State::Leaving;
    AppUtil::changeScene(GlobalData::PHASE_TITLE, AppUtil::SCENE_CHANGE_FADE_BLACK);
}

// Only the first button ends the app. Any other result returns to Idle, so the back key can ask
// again.
void PlaceholderScene::onExitBoxClosed(int result) {
    if (result == PlatformUtil::kButtonFirst) {
        state_ = State::Leaving;
        engine::Director::instance().end();
        return;
    }
    state_ = State::Idle;
}
