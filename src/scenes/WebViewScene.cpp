/*
 * Shows one server page in the borrowed shared web view, above a load icon. `build` takes the view
 * over and binds its callbacks, `onEnter` picks the page, and `onExit` gives the view back.
 * Browser and key events do not change the scene themselves: they leave a request or a flag, which
 * the next `update` carries out. The change state only moves forwards, so once a change has begun,
 * later requests from the page or the back key are dropped.
 */
#include "src/scenes/WebViewScene.h"

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/ui/WebView.h"
#include "src/data/GlobalData.h"
#include "src/net/NetAPI.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/ServerConditionHandler.h"
#include "src/scenes/WebPageAddress.h"
#include "src/scenes/WebViewFactory.h"
#include "src/story/AudioHelper.h"
#include "src/ui/InputBlockLayer.h"

#include <cstdio>
#include <map>

namespace {

const engine::Color4B kBackground{255, 233, 233, 255};

constexpr const char* kCommandPrefix = "flwk:";
constexpr const char* kPlayBgm = "flwk:play_bgm_";
constexpr const char* kPlaySe = "flwk:play_se_";

} // namespace

std::shared_ptr<WebViewScene> WebViewScene::create() {
    auto scene = std::make_shared<WebViewScene>();
    scene->build();
    return scene;
}

WebViewScene::WebViewScene() {
    setName("WebViewScene");
}

WebViewScene::~WebViewScene() {
    // Covers a scene that is dropped without `onExit`: the view's callbacks hold a bare `this`,
    // and the view itself lives on.
    life_.end();
}

void WebViewScene::build() {
    auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();

    auto background = engine::ColorLayer::create(kBackground, visible.width, visible.height);
    background->setPosition(origin);
    addChild(background, -1);

    auto icon = engine::LayoutLoader::load(kLoadIconLayout);
    if (icon) {
        loadIcon_ = icon.root;
        // Under the page, which is added later at the same depth: it shows until the page does.
        addChild(loadIcon_, 0);
        icon.timeline->play(0, true);
    } else {
        engine::logWarning(icon.error.toString());
    }

    webView_ = WebViewFactory::create();
    if (webView_) {
        // The shared view may still hang under its last user, with that user's actions and
        // reports; all of these go before this scene adds its own.
        if (webView_->getParent()) {
            webView_->removeFromParent(false);
        }
        webView_->stopAllActions();
        webView_->clearReports();
        // Hidden until a load ends, so the load icon shows in the meantime; `update` makes it
        // visible.
        webView_->setVisible(false);
        // With the anchor in the middle, the position is the centre of the screen: an origin of
        // (0, 80) and a visible size of 640 x 960 give (320, 560).
        webView_->setAnchorPoint({0.5f, 0.5f});
        webView_->setContentSize(visible);
        webView_->setPosition({origin.x + visible.width / 2, origin.y + visible.height / 2});
    } else {
        engine::logError("in-app page: no web view in this build; the page is not shown");
    }

    inputBlock_ = InputBlockLayer::create(true);
    inputBlock_->invalidate();
    addChild(inputBlock_, kInputBlockDepth);

    if (webView_) {
        // The callbacks below capture `this`, so the reports are tied to this scene's life and not
        // to the longer life of the view.
        webView_->setReportOwner(life_.token());
        webView_->setOnShouldStartLoading(
            [this](engine::WebView&, const std::string& url) { return onShouldStartLoading(url); });
        webView_->setOnDidFinishLoading([this](engine::WebView&, const std::string&) { onLoadEnded(); });
        // A failed load counts as an ended one: the view is shown either way, and the player is
        // not left with the load icon for good.
        webView_->setOnDidFailLoading([this](engine::WebView&, const std::string& url) {
            engine::logWarning("in-app page: " + WebPageAddress::withoutQuery(url) + " did not load");
            onLoadEnded();
        });
        addChild(webView_, 0);
    }

    // Only made here; `onEnter` registers it and `onExit` removes it, so a scene that is built but
    // not yet on screen gets no keys.
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKeyReleased(key); };
}

// The page is chosen when the scene comes on: the scene switch writes the
// phase only once it has built the scene.
void WebViewScene::loadFirstPage() {
    phase_ = GlobalData::getGlobalData()->phase;
    if (phase_ == GlobalData::PHASE_WEB_VIEW) {
        char extra[64];
        // A news id of 12 gives "&screen=0&news_id=12". The fixed part has 18 characters and an
        // int at most 11, so 64 is enough.
        std::snprintf(extra, sizeof extra, kNewsExtraFormat, GlobalData::getGlobalData()->newsId);
        loadURL(kNewsController, kNewsAction, extra);
    } else {
        loadURL(kMaintenanceController, kMaintenanceAction, "");
    }
}

void WebViewScene::onEnter() {
    engine::Scene::onEnter();
    // A page asked for through `loadURL` before the scene comes on is kept; the phase's own page
    // is only the default.
    if (lastUrl_.empty()) {
        loadFirstPage();
    }
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(keyListener_,
                                                                                             this);
    scheduleUpdate();
}

void WebViewScene::onExit() {
    // The life ends before the view is given back, so no report reaches a scene that is on its way
    // out.
    life_.end();
    unscheduleUpdate();
    engine::Director::instance().getEventDispatcher().removeEventListener(keyListener_);
    releaseWebView();
    engine::Scene::onExit();
}

// The view stays alive for its other users: it only goes blank and hidden.
void WebViewScene::releaseWebView() {
    if (!webView_) {
        return;
    }
    // The maintenance page may have taken the view over; it is its own then.
    if (ServerConditionHandler::state() != ServerConditionHandler::State::Maintenance) {
        webView_->stopAllActions();
        webView_->setVisible(false);
        // Reports are cleared before the blank page is loaded, or that load would be reported to
        // this scene like a real page.
        webView_->clearReports();
        webView_->loadHTMLString("", "");
        if (webView_->getParent() == this) {
            webView_->removeFromParent(false);
        }
    }
    // Gives up this scene's reference only. From here on `loadURL` just records the address, and
    // the position and size getters return default values.
    webView_.reset();
}

void WebViewScene::loadURL(const std::string& controller, const std::string& action,
                           const std::string& extra) {
    // Recorded before the load starts, because `onShouldStartLoading` lets through only an address
    // that matches `lastUrl_`; set later, the scene's own page could be refused. It is recorded
    // without a view too, so `isLastURL` works there.
    lastUrl_ = WebPageAddress::build(controller, action, extra);
    if (webView_) {
        webView_->loadURL(lastUrl_);
    }
}

bool WebViewScene::isLastURL(const std::string& controller, const std::string& action,
                             const std::string& extra) const {
    return !lastUrl_.empty() &&
           WebPageAddress::same(WebPageAddress::build(controller, action, extra), lastUrl_);
}

void WebViewScene::webViewMove(float seconds, engine::Vec2 position, engine::Size size) {
    // Starts from where the view is now, so a move begun during another one takes over from the
    // current place without a jump.
    motion_.start(seconds, getWebViewPosition(), getWebViewContentSize(), position, size);
    // With `seconds` at 0 or below no move is under way, and `update` would never place the view;
    // it is done here instead.
    if (!motion_.moving() && webView_) {
        webView_->setContentSize(size);
        webView_->setPosition(position);
    }
}

void WebViewScene::webViewRunAction(std::shared_ptr<engine::Action> action) {
    if (!webView_) {
        return;
    }
    // Replaces the actions on the view, but not a `webViewMove`, which is driven by `update`. If
    // both run, both write the view's place.
    webView_->stopAllActions();
    webView_->runAction(std::move(action));
}

engine::Vec2 WebViewScene::getWebViewPosition() const {
    return webView_ ? webView_->getPosition() : engine::Vec2{};
}

engine::Size WebViewScene::getWebViewContentSize() const {
    return webView_ ? webView_->getContentSize() : engine::Size{};
}

void WebViewScene::setWebViewVisible(bool visible) {
    if (webView_) {
        webView_->setVisible(visible);
    }
}

void WebViewScene::evaluateJS(const std::string& script) {
    if (webView_) {
        webView_->evaluateJS(script);
    }
}

// ---- the page's requests -------------------------------------------------------

bool WebViewScene::onShouldStartLoading(const std::string& url) {
    // The page's own address is checked first; everything after this point ends in a refused load,
    // even a command that was carried out.
    if (!lastUrl_.empty() && WebPageAddress::same(url, lastUrl_)) {
        return true;
    }
    if (url.compare(0, std::char_traits<char>::length(kCommandPrefix), kCommandPrefix) == 0) {
        runCommand(url);
    } else {
        engine::logInfo("in-app page: refused " + WebPageAddress::withoutQuery(url));
    }
    return false;
}

void WebViewScene::runCommand(const std::string& url) {
    AudioHelper& audio = *AudioHelper::getInstance();
    const int title = GlobalData::getGlobalData()->titleId;
    // Numbered commands come first. One with the right prefix but no usable number falls through
    // to the range warning below, so it is not reported as an unknown command.
    if (auto number = WebPageAddress::commandNumber(url, kPlayBgm)) {
        audio.playBGM(*number, title);
        return;
    }
    if (auto number = WebPageAddress::commandNumber(url, kPlaySe)) {
        audio.playSE(*number, title);
        return;
    }
    if (url.compare(0, std::char_traits<char>::length(kPlayBgm), kPlayBgm) == 0 ||
        url.compare(0, std::char_traits<char>::length(kPlaySe), kPlaySe) == 0) {
        engine::logWarning("in-app page: sound number out of range in " + url);
        return;
    }
    static const std::map<std::string, int> kConditions = {
        {"flwk:error", NetAPI::kConditionNoConnection},
        {"flwk:maintenance", NetAPI::kConditionMaintenance},
        {"flwk:version", NetAPI::kConditionAppTooOld},
        {"flwk:data_version", NetAPI::kConditionDataTooOld},
    };
    // The whole address must match, so a condition with anything added to it counts as unknown.
    if (auto condition = kConditions.find(url); condition != kConditions.end()) {
        NetAPI::raiseCondition(condition->second);
    } else if (url == "flwk:return") {
        // Going back exists only for a news page that is ready; the maintenance page cannot be
        // left this way.
        if (changeState_ == CHANGE_READY &&
            GlobalData::getGlobalData()->phase == GlobalData::PHASE_WEB_VIEW) {
            requestChange(returnPhase(), AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT);
        }
    } else if (url == "flwk:stop_bgm") {
        audio.stopBGM();
    } else if (url == "flwk:pause_bgm") {
        audio.pauseBGM();
    } else if (url == "flwk:resume_bgm") {
        audio.resumeBGM();
    } else if (url == "flwk:invisible") {
        setWebViewVisible(false);
    } else if (url == "flwk:visible") {
        setWebViewVisible(true);
    } else if (url == "flwk:exit") {
        engine::Director::instance().end();
    } else if (url == "flwk:loading") {
        // Only while no change has started: a second change would replace the first one's scene.
        if (changeState_ == CHANGE_NEW || changeState_ == CHANGE_READY) {
            requestChange(GlobalData::PHASE_LOADING, AppUtil::SCENE_CHANGE_FADE_BLACK);
        }
    } else {
        engine::logInfo("in-app page: unknown command " + url);
    }
}

// Records the wish only. The state leaves `CHANGE_READY` at once, so a second "flwk:return" or
// back key in the same frame is ignored, while the change itself waits for `update`, outside the
// browser's callback.
void WebViewScene::requestChange(int phase, int transition) {
    targetPhase_ = phase;
    targetTransition_ = transition;
    changeState_ = CHANGE_REQUESTED;
}

int WebViewScene::returnPhase() {
    const int phase = GlobalData::getGlobalData()->newsDetailReturnPhase;
    return phase == GlobalData::PHASE_NONE ? static_cast<int>(GlobalData::PHASE_MENU) : phase;
}

void WebViewScene::onLoadEnded() {
    loadEnded_ = true;
}

void WebViewScene::onKeyReleased(engine::KeyCode key) {
    if (key != engine::KeyCode::Back || changeState_ != CHANGE_READY ||
        GlobalData::getGlobalData()->phase != GlobalData::PHASE_WEB_VIEW) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    requestChange(returnPhase(), AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT);
}

// ---- per frame -------------------------------------------------------------------

void WebViewScene::update(float dt) {
    AppUtil::update(dt);
    switch (changeState_) {
    // The first frame makes the scene ready; a back key before it does nothing.
    case CHANGE_NEW: changeState_ = CHANGE_READY; break;
    case CHANGE_REQUESTED:
        // Set before the change begins, so the change is started once however many frames this
        // scene still runs.
        changeState_ = CHANGE_CHANGING;
        if (targetPhase_ == GlobalData::PHASE_LOADING) {
            // A restart resets the global data before the loading scene is asked for, so that
            // scene does not start on the old state.
            GlobalData::restartGlobalData();
            AudioHelper::getInstance()->stopBGM();
        }
        AppUtil::changeScene(targetPhase_, targetTransition_);
        break;
    case CHANGE_READY:
    case CHANGE_CHANGING: break;
    }
    // `advance` comes first in the test, so the move runs down even without a view. The size and
    // position read afterwards belong to the new progress.
    if (motion_.advance() && webView_) {
        webView_->setContentSize(motion_.size());
        webView_->setPosition(motion_.position());
    }
    if (loadEnded_) {
        // Cleared once used; otherwise a later "flwk:invisible" would be undone on the next frame.
        loadEnded_ = false;
        setWebViewVisible(true);
    }
}
