#pragma once

#include "engine/core/KeyCode.h"
#include "engine/core/Scene.h"
#include "engine/ui/ScrollViewDelegate.h"
#include "engine/ui/Widget.h"
#include "src/scenes/SceneLife.h"
#include "src/scenes/ScrollGuard.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class EventListenerKeyboard;
class Node;
namespace ui {
class ScrollView;
}
} // namespace engine
class ConfigLayer;
class ReceiveData;
class ScrollBarView;

// The app-wide menu (phase 6), reached from the title screen: the three
// newest news items (each opens its page), and the ways to the news list,
// the settings panel, help, the data take-over, cache clearing and back to
// the title. Nothing answers until the news list has arrived.
class MenuScene : public engine::Scene, public engine::ui::ScrollViewDelegate {
public:
    enum State {
        STATE_WAITING = 0, // for the news list
        STATE_IDLE = 1,
        STATE_SETTINGS = 2, // the settings panel is open
        STATE_LEFT = 5,
    };

    static constexpr const char* kLayout = "images/menu/MenuScene.csb";
    static constexpr const char* kBackground = "images/common/main_bg01.png";
    static constexpr int kButtonSound = 1;
    static constexpr int kShownNews = 3;
    static constexpr float kViewHeight = 560;
    static constexpr int kSettingsDepth = 20000;
    static constexpr int kRootDepth = 2;
    static constexpr int kGuardDepth = 1;
    static constexpr int kListDepth = 0;

    static std::shared_ptr<MenuScene> create();
    // For the phase table.
    static std::shared_ptr<engine::Scene> createScene() { return create(); }
    MenuScene();
    ~MenuScene() override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void scrollViewDidScroll(engine::ui::ScrollView* view) override;
    void onKeyReleased(engine::KeyCode key);
    // The news list's reply (public so that a test can hand one in).
    void onNewsList(ReceiveData* data);

    int getState() const { return state_; }
    engine::Node* rootLayout() const { return root_.get(); }
    engine::ui::ScrollView* scrollView() const { return scrollView_.get(); }
    // The news rows shown, top first, and the ids they open.
    const std::vector<std::shared_ptr<engine::Node>>& newsItems() const { return newsItems_; }
    const std::vector<int>& newsIds() const { return newsIds_; }
    ConfigLayer* settingsPanel() const { return settings_.get(); }

private:
    void build();
    void buildScrollView();
    void wireButtons();
    void showNews();
    void onNewsTouched(engine::ui::Widget* button, engine::ui::Widget::TouchEventType type, int newsId);
    void openSettings();
    void onSettingsResult(int code, int value);
    // A press of a menu button that changes the scene: only in STATE_IDLE.
    void leaveFor(int phase, int transition);

    SceneLife life_;
    int state_ = STATE_WAITING;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::ui::ScrollView> scrollView_;
    std::shared_ptr<engine::Node> container_;
    std::shared_ptr<ScrollBarView> scrollBar_;
    std::vector<std::shared_ptr<engine::Node>> newsItems_;
    std::vector<int> newsIds_;
    engine::ui::Widget* pressedNews_ = nullptr;
    std::shared_ptr<ConfigLayer> settings_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
    ScrollGuard guard_;
};
