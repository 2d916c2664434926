#include "src/scenes/ServerConditionHandler.h"

#include "engine/core/Director.h"
#include "engine/core/HostServices.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TransitionScene.h"
#include "engine/ui/WebView.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/platform/PlatformUtil.h"
#include "src/platform/ServiceSettings.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/WebViewFactory.h"
#include "src/story/AudioHelper.h"

namespace {
using State = ServerConditionHandler::State;

State current = State::Idle;
// Lives for the process: owns the maintenance page's reports and the wait
// for a scene change.
std::shared_ptr<int> handlerLife = std::make_shared<int>(0);
std::weak_ptr<engine::Scene> awaitedScene;
// The director has put the awaited transition on screen.
bool awaitedSceneShown = false;
constexpr const char* kAwaitKey = "condition-scene-change";
// The code whose box is open; kDownloadFailed for a download's box.
constexpr int kDownloadFailed = -1;
constexpr int kMaintenancePageZ = 100000;

int currentPhase() {
    return GlobalData::getGlobalData()->phase;
}

void awaitSceneChange(float) {
    auto* director = &engine::Director::instance();
    auto awaited = awaitedScene.lock();
    if (awaited) {
        if (director->getRunningScene() == awaited.get()) {
            // The transition runs: the new scene is not on screen yet.
            awaitedSceneShown = true;
            return;
        }
        if (!awaitedSceneShown) {
            return; // not handed over yet
        }
    }
    // The change took place: the transition ended (or what it handed over
    // is gone already).
    director->getScheduler().unschedule(handlerLife.get(), kAwaitKey);
    awaitedScene.reset();
    if (current == State::ChangingScene) {
        current = State::Idle;
    }
}

constexpr const char* kKeepPageKey = "condition-maintenance-page";

// The scene that is or is about to be on screen: in a transition, the one coming in.
engine::Scene* sceneForThePage() {
    engine::Scene* running = engine::Director::instance().getRunningScene();
    if (auto* transition = dynamic_cast<engine::TransitionScene*>(running)) {
        return transition->getIncomingScene();
    }
    return running;
}

// The page stays over whatever comes on screen: a condition raised while a
// scene change was under way put it under the scene that was going.
void keepMaintenancePageOnScreen(float) {
    auto view = WebViewFactory::create();
    engine::Scene* scene = sceneForThePage();
    if (!view || !scene || view->getParent() == scene) {
        return;
    }
    if (view->getParent()) {
        view->removeFromParent(false);
    }
    scene->addChild(view, kMaintenancePageZ);
}
} // namespace

void ServerConditionHandler::handle(int code) {
    if (current != State::Idle) {
        engine::logInfo("condition " + std::to_string(code) + " ignored: another one is being handled");
        return;
    }
    switch (code) {
    case NetAPI::kConditionAppTooOld: showBox(code, kAppTooOldTitle, kAppTooOldMessage); break;
    case NetAPI::kConditionDataTooOld: showBox(code, kDataTooOldTitle, kDataTooOldMessage); break;
    case NetAPI::kConditionMaintenance: showMaintenancePage(); break;
    case NetAPI::kConditionNoConnection:
        showBox(code, kNoConnectionTitle,
                currentPhase() == GlobalData::PHASE_LOADING ? kEndAppMessage : kCheckNetworkMessage);
        break;
    default: showBox(code, kUnknownTitle, kEndAppMessage); break;
    }
}

void ServerConditionHandler::downloadFailed() {
    if (current != State::Idle) {
        engine::logInfo("download failure ignored: a condition is being handled");
        return;
    }
    showBox(kDownloadFailed, kDownloadFailedTitle, kEndAppMessage);
}

void ServerConditionHandler::showBox(int code, const std::string& title, const std::string& message) {
    current = State::Boxed;
    PlatformUtil::messageBox([code](int) { onBoxClosed(code); }, title, message, PlatformUtil::kButtonFirst);
}

void ServerConditionHandler::onBoxClosed(int code) {
    switch (code) {
    case NetAPI::kConditionAppTooOld: {
        auto url = platform::ServiceSettings::instance().storePageAddress(Config::appUrl);
        std::string error;
        if (!engine::HostServices::current().openUrl(url, &error)) {
            engine::logError("store page not opened: " + error);
        }
        // The old version cannot go on; the store is where the player goes next.
        endApp();
        break;
    }
    case NetAPI::kConditionDataTooOld:
        GlobalData::restartGlobalData();
        AudioHelper::getInstance()->stopBGM();
        changeSceneAndRelease(GlobalData::PHASE_LOADING);
        break;
    case NetAPI::kConditionNoConnection:
    case kDownloadFailed: runReturnSequence(); break;
    default: endApp(); break;
    }
}

void ServerConditionHandler::runReturnSequence() {
    GlobalData::restartGlobalData();
    if (currentPhase() == GlobalData::PHASE_LOADING) {
        endApp();
        return;
    }
    AudioHelper::getInstance()->stopBGM();
    changeSceneAndRelease(currentPhase() < GlobalData::PHASE_TAKE_OVER ? GlobalData::PHASE_LOADING
                                                                       : GlobalData::PHASE_TITLE);
}

void ServerConditionHandler::changeSceneAndRelease(int phase) {
    current = State::ChangingScene;
    auto handed = AppUtil::switchScene(phase, AppUtil::SCENE_CHANGE_FADE_BLACK);
    if (!handed) {
        current = State::Idle;
        return;
    }
    awaitedScene = handed;
    awaitedSceneShown = false;
    auto& scheduler = engine::Director::instance().getScheduler();
    scheduler.unschedule(handlerLife.get(), kAwaitKey);
    scheduler.schedule(handlerLife.get(), handlerLife, kAwaitKey, awaitSceneChange, 0,
                       engine::Scheduler::kRepeatForever, 0, false);
}

void ServerConditionHandler::showMaintenancePage() {
    current = State::Maintenance;
    AudioHelper::getInstance()->stopBGM();
    auto& director = engine::Director::instance();
    auto view = WebViewFactory::create();
    if (!view) {
        engine::logError("maintenance page not shown: no web view");
        return;
    }
    auto origin = director.getVisibleOrigin();
    auto size = director.getVisibleSize();
    view->clearReports();
    view->setReportOwner(handlerLife);
    view->setOnShouldStartLoading(onMaintenanceShouldStart);
    view->setOnDidFinishLoading(onMaintenanceLoaded);
    view->setOnDidFailLoading([](engine::WebView&, const std::string&) {});
    view->setAnchorPoint({0.5f, 0.5f});
    view->setContentSize(size);
    view->setPosition({origin.x + size.width / 2, origin.y + size.height / 2});
    // The shared view may still hang under a scene that is no longer shown.
    keepMaintenancePageOnScreen(0);
    director.getScheduler().unschedule(handlerLife.get(), kKeepPageKey);
    director.getScheduler().schedule(handlerLife.get(), handlerLife, kKeepPageKey,
                                     keepMaintenancePageOnScreen, 0, engine::Scheduler::kRepeatForever, 0,
                                     false);
    // Over everything the scene shows (its labels, its dialogs).
    view->setLocalZOrder(kMaintenancePageZ);
    view->setVisible(false);
    view->loadURL(Config::appUrl + kMaintenancePath);
}

bool ServerConditionHandler::onMaintenanceShouldStart(engine::WebView&, const std::string& url) {
    if (url == kExitCommand) {
        endApp();
        return false;
    }
    return true;
}

void ServerConditionHandler::onMaintenanceLoaded(engine::WebView& view, const std::string&) {
    view.setVisible(true);
}

void ServerConditionHandler::endApp() {
    if (current != State::Maintenance) {
        current = State::Ending;
    }
    engine::Director::instance().end();
}

ServerConditionHandler::State ServerConditionHandler::state() {
    return current;
}

void ServerConditionHandler::reset() {
    if (engine::Director::isAlive()) {
        engine::Director::instance().getScheduler().unschedule(handlerLife.get(), kAwaitKey);
        engine::Director::instance().getScheduler().unschedule(handlerLife.get(), kKeepPageKey);
    }
    awaitedScene.reset();
    current = State::Idle;
}
