/*
 * Shows a loading screen for a number of frames, runs the content update and then changes to the
 * next scene. update() drives the steps: it counts the waiting frames, calls checkFunc() to start
 * update_, and calls leave() once the step is finished. In between, the callbacks of update_ feed
 * the two labels and the gauge, and finishDownload() marks the end without changing the scene
 * itself. The step only moves forward, which keeps the start and the scene change to one run each.
 */
#include "src/scenes/SubLoadingScene.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"
#include "engine/ui/Text.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/net/Config.h"
#include "src/scenes/AppUtil.h"
#include "src/story/AudioHelper.h"

namespace {
constexpr float kLabelFontSize = 32;
constexpr float kFallbackLabelOffsetY = -100;
// Added to the first label's offset: with the gauge centre at y 300 the first label sits at 200
// and the second at 240.
constexpr float kFallbackSecondLabelOffsetY = 40;
constexpr int kLabelZ = 3;

// The labels are either layout widgets or engine labels, so both types are tried. Null or another
// node type gives an empty string.
std::string textOf(const std::shared_ptr<engine::Node>& node) {
    if (auto text = std::dynamic_pointer_cast<engine::ui::Text>(node)) {
        return text->getString();
    }
    if (auto label = std::dynamic_pointer_cast<engine::Label>(node)) {
        return label->getString();
    }
    return {};
}

// The writing side of textOf(): null or another node type is ignored, so a layout with an
// unexpected node under a label's name just shows no text.
void setTextOf(const std::shared_ptr<engine::Node>& node, const std::string& value) {
    if (auto text = std::dynamic_pointer_cast<engine::ui::Text>(node)) {
        text->setString(value);
    } else if (auto label = std::dynamic_pointer_cast<engine::Label>(node)) {
        label->setString(value);
    }
}
} // namespace

// Static, so the value is shared by all objects of the scene and outlives them until
// resetRetryCount() sets it to 0.
int SubLoadingScene::retryCount_ = 0;

std::shared_ptr<SubLoadingScene> SubLoadingScene::create() {
    auto scene = std::make_shared<SubLoadingScene>();
    scene->build();
    return scene;
}

// update_ is the last member declared, so life_ already exists when it is passed in here. The
// callbacks hold a plain `this`, so update_ has to be stopped before the scene goes. The outcome
// is not looked at: whatever it is, the scene goes on to the next phase.
SubLoadingScene::SubLoadingScene()
    : update_(life_, retryCount_,
              {.onProgress = [this](const engine::AssetsManager::Event& event) { onProgress(event); },
               .onFinished = [this](ContentUpdate::Outcome) { finishDownload(); }}) {
    setName("SubLoadingScene");
}

// Repeats the shutdown of onExit() for a scene that was built but never entered. stop() therefore
// has to bear repeated calls, as leave() makes one too.
SubLoadingScene::~SubLoadingScene() {
    life_.end();
    update_.stop();
}

int SubLoadingScene::nextPhase(int stored) {
    if (stored == GlobalData::PHASE_MY_PAGE || stored == GlobalData::PHASE_STORY_PLAY) {
        return stored;
    }
    engine::logWarning("after the title's content: phase " + std::to_string(stored) +
                       " is not a title's entry; "
                       "going to the my page");
    return GlobalData::PHASE_MY_PAGE;
}

void SubLoadingScene::build() {
    const GlobalData& data = *GlobalData::getGlobalData();
    auto win = engine::Director::instance().getWinSize();
    engine::LoadedLayout layout;
    // With no path set the layout stays empty and takes the same branch as one that failed to
    // load.
    if (!data.subLoadingSceneName.empty()) {
        layout = engine::LayoutLoader::load(data.subLoadingSceneName);
    }
    std::shared_ptr<engine::Node> bar;
    if (layout) {
        hasLayout_ = true;
        addChild(layout.root);
        layout.timeline->play(0, true);
        bar = layout.root->findChildByNameRecursive("gauge_bar");
        firstLabel_ = layout.root->findChildByNameRecursive("loading_label");
        secondLabel_ = layout.root->findChildByNameRecursive("loading_label2");
    } else {
        // The title's loading screen is missing: a plain one, progress still shown.
        engine::logError("title loading layout not loaded: " + (data.subLoadingSceneName.empty()
                                                                    ? std::string("no path set")
                                                                    : layout.error.toString()));
        addChild(engine::ColorLayer::create(engine::Color4B{0, 0, 0, 255}));
    }
    // Built before the labels because their fallback places are worked out from its rectangle.
    // `bar` is null here without a layout, or when the layout has no "gauge_bar".
    gauge_.build(layout ? *layout.root : static_cast<engine::Node&>(*this), bar,
                 engine::Vec2{win.width / 2, win.height / 3});
    engine::Vec2 centre{gauge_.rect().origin.x + gauge_.rect().size.width / 2,
                        gauge_.rect().origin.y + gauge_.rect().size.height / 2};
    // Each label is replaced on its own, so a layout with only one of them keeps that one. A
    // replacement becomes a child of the scene, not of the layout.
    if (!firstLabel_) {
        auto label = engine::Label::createWithTTF("", kFont, kLabelFontSize);
        label->setTextColor(engine::Color4B{255, 255, 255, 255});
        label->setPosition(engine::Vec2{centre.x, centre.y + kFallbackLabelOffsetY});
        addChild(label, kLabelZ);
        firstLabel_ = label;
    }
    if (!secondLabel_) {
        auto label = engine::Label::createWithTTF("", kFont, kLabelFontSize);
        label->setTextColor(engine::Color4B{255, 255, 255, 255});
        label->setPosition(
            engine::Vec2{centre.x, centre.y + kFallbackLabelOffsetY + kFallbackSecondLabelOffsetY});
        addChild(label, kLabelZ);
        secondLabel_ = label;
    }
    setFirstLabel(kCheckingText);
    setSecondLabel("");
}

void SubLoadingScene::onEnter() {
    engine::Scene::onEnter();
    scheduleUpdate();
}

void SubLoadingScene::onExit() {
    life_.end();
    update_.stop();
    unscheduleUpdate();
    engine::Scene::onExit();
}

void SubLoadingScene::update(float dt) {
    AppUtil::update(dt);
    switch (step_) {
    case kStepWaiting:
        if (++frameCount_ >= kStartFrame) {
            // Set before checkFunc(), which can finish at once when no paths are set. Set
            // afterwards, it would overwrite kStepFinished and the scene would never leave.
            step_ = kStepUpdating;
            checkFunc();
        }
        break;
    case kStepFinished: leave(); break;
    // While updating, the callbacks of update_ move the step on; after leaving there is nothing
    // more to do.
    default: break;
    }
}

void SubLoadingScene::checkFunc() {
    const GlobalData& data = *GlobalData::getGlobalData();
    // A missing path ends the step as a finished download would, so the user is not held on this
    // screen.
    if (data.subLoadingManifest.empty() || data.subLoadingAssets.empty()) {
        engine::logError("title content not checked: no manifest or folder set");
        finishDownload();
        return;
    }
    update_.start(data.subLoadingManifest, data.subLoadingAssets, Config::contUrl);
}

void SubLoadingScene::onProgress(const engine::AssetsManager::Event& event) {
    // Progress on the version and manifest files is skipped, so the gauge and labels follow the
    // content files alone.
    if (event.assetId == engine::AssetsManager::kVersionId ||
        event.assetId == engine::AssetsManager::kManifestId) {
        return;
    }
    setSecondLabel(LoadingGauge::bytePercentText(event.percent));
    setFirstLabel(LoadingGauge::filePercentText(event.percentByFile));
    gauge_.setPercent(event.percentByFile);
}

void SubLoadingScene::finishDownload() {
    // The comparison also covers kStepLeft: a late second call would otherwise bring back
    // kStepFinished and start the scene change again.
    if (step_ >= kStepFinished) {
        return;
    }
    step_ = kStepFinished;
    setFirstLabel(kFinishedText);
    setSecondLabel("");
    gauge_.setFull();
}

void SubLoadingScene::leave() {
    // The worker is joined before the scene change is asked for, so it is no longer running when
    // the next scene starts.
    update_.joinWorker();
    gauge_.setFull();
    LocalSettings settings;
    AudioHelper::getInstance()->setSoundSwitchBGM(settings.bgm());
    AudioHelper::getInstance()->setSoundSwitchSE(settings.se());
    // update() can run again while the screen fades; with the step moved on it does not call
    // leave() a second time.
    step_ = kStepLeft;
    update_.stop();
    AppUtil::changeScene(nextPhase(GlobalData::getGlobalData()->afterSubLoadingPhase),
                         AppUtil::SCENE_CHANGE_FADE_BLACK);
}

void SubLoadingScene::setFirstLabel(const std::string& text) {
    setTextOf(firstLabel_, text);
}

void SubLoadingScene::setSecondLabel(const std::string& text) {
    setTextOf(secondLabel_, text);
}

std::string SubLoadingScene::firstLabelText() const {
    return textOf(firstLabel_);
}

std::string SubLoadingScene::secondLabelText() const {
    return textOf(secondLabel_);
}
