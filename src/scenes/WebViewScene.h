#pragma once

#include "engine/core/KeyCode.h"
#include "engine/core/Scene.h"
#include "src/scenes/SceneLife.h"
#include "src/scenes/WebViewMotion.h"

#include <memory>
#include <string>

namespace engine {
class Action;
class EventListenerKeyboard;
class Node;
class WebView;
} // namespace engine
class InputBlockLayer;

// A page of the game server in the shared web view (phase 15: a news item's
// page; any other phase: the server's maintenance page). Only the page the
// scene loaded itself may load; every other address the page asks for is
// refused, and the "flwk:" ones among them are the page's commands to the
// app (music, sound, visibility, going back, server conditions, a restart,
// the end of the app).
class WebViewScene : public engine::Scene {
public:
    // The change state: only one scene change is ever started.
    enum ChangeState {
        CHANGE_NEW = 0,
        CHANGE_READY = 1,
        CHANGE_REQUESTED = 2,
        CHANGE_CHANGING = 3,
    };

    static constexpr const char* kLoadIconLayout = "images/common/load_icon/LoadIcon.csb";
    static constexpr const char* kNewsController = "news";
    static constexpr const char* kNewsAction = "detail";
    static constexpr const char* kNewsExtraFormat = "&screen=0&news_id=%d";
    static constexpr const char* kMaintenanceController = "index";
    static constexpr const char* kMaintenanceAction = "maintenance";
    static constexpr int kInputBlockDepth = 30000;
    static constexpr int kButtonSound = 1;

    static std::shared_ptr<WebViewScene> create();
    // For the phase table.
    static std::shared_ptr<engine::Scene> createScene() { return create(); }
    WebViewScene();
    ~WebViewScene() override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    void loadURL(const std::string& controller, const std::string& action, const std::string& extra);
    bool isLastURL(const std::string& controller, const std::string& action, const std::string& extra) const;
    void webViewMove(float seconds, engine::Vec2 position, engine::Size size);
    void webViewRunAction(std::shared_ptr<engine::Action> action);
    engine::Vec2 getWebViewPosition() const;
    engine::Size getWebViewContentSize() const;
    void setWebViewVisible(bool visible);
    void evaluateJS(const std::string& script);
    bool isSceneChangeOK() const { return changeState_ == CHANGE_READY; }

    // The web view's reports (public so that the page's logic can be driven
    // without a browser). True lets the load go on.
    bool onShouldStartLoading(const std::string& url);
    void onLoadEnded();
    void onKeyReleased(engine::KeyCode key);

    int getChangeState() const { return changeState_; }
    int getTargetPhase() const { return targetPhase_; }
    int getTargetTransition() const { return targetTransition_; }
    const std::string& getLastURL() const { return lastUrl_; }
    engine::WebView* webView() const { return webView_.get(); }
    InputBlockLayer* inputBlock() const { return inputBlock_.get(); }
    const WebViewMotion& motion() const { return motion_; }

private:
    void build();
    void loadFirstPage();
    // A "flwk:" command of the page; anything else does nothing.
    void runCommand(const std::string& url);
    void requestChange(int phase, int transition);
    // The phase the page goes back to: the news return phase, the menu when none is set.
    static int returnPhase();
    void releaseWebView();

    SceneLife life_;
    std::shared_ptr<engine::WebView> webView_;
    std::shared_ptr<engine::Node> loadIcon_;
    std::shared_ptr<InputBlockLayer> inputBlock_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
    std::string lastUrl_;
    int changeState_ = CHANGE_NEW;
    int targetPhase_ = 0;
    int targetTransition_ = 0;
    int phase_ = 0;
    bool loadEnded_ = false;
    WebViewMotion motion_;
};
