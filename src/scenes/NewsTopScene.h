#pragma once

#include "engine/core/KeyCode.h"
#include "engine/core/Scene.h"
#include "engine/ui/ScrollViewDelegate.h"
#include "engine/ui/Widget.h"
#include "src/data/News.h"
#include "src/scenes/ScrollGuard.h"

#include <memory>
#include <vector>

namespace engine {
class EventListenerKeyboard;
class Node;
namespace ui {
class ScrollView;
}
} // namespace engine

// The news list (phase 14): every news item of the global state, highest id
// first, its title in its category's colour. A tap opens the item's page
// (phase 15); a touch that scrolls the list opens nothing. Back (the button
// or the key) returns to the menu. Leaving is one change: once one has
// started, nothing else starts another.
class NewsTopScene : public engine::Scene, public engine::ui::ScrollViewDelegate {
public:
    enum State {
        STATE_IDLE = 0,
        STATE_LEFT = 1,
    };

    static constexpr const char* kLayout = "images/news/csd/MainScene.csb";
    static constexpr int kButtonSound = 1;
    // The list's height is the screen's less this (the header).
    static constexpr float kHeaderHeight = 160;
    static constexpr int kListDepth = 1;
    static constexpr int kRootDepth = 2;
    static constexpr int kBackDepth = 3;

    static std::shared_ptr<NewsTopScene> create();
    // For the phase table.
    static std::shared_ptr<engine::Scene> createScene() { return create(); }
    NewsTopScene();

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void scrollViewDidScroll(engine::ui::ScrollView* view) override;
    void onKeyReleased(engine::KeyCode key);

    int getState() const { return state_; }
    bool isTouchInProgress() const { return touchInProgress_; }
    const std::vector<News>& items() const { return items_; }
    const std::vector<std::shared_ptr<engine::Node>>& itemNodes() const { return itemNodes_; }
    engine::ui::ScrollView* scrollView() const { return scrollView_.get(); }
    engine::Node* rootLayout() const { return root_.get(); }

private:
    void init();
    void createNewsList();
    void onItemTouched(engine::ui::Widget* button, engine::ui::Widget::TouchEventType type, int newsId);
    void onBackTouched(engine::ui::Widget::TouchEventType type);
    void leaveFor(int phase, int transition);

    int state_ = STATE_IDLE;
    bool touchInProgress_ = false;
    std::shared_ptr<engine::Node> root_;
    std::vector<News> items_;
    std::vector<std::shared_ptr<engine::Node>> itemNodes_;
    std::vector<std::shared_ptr<engine::ui::Widget>> itemButtons_;
    std::shared_ptr<engine::ui::ScrollView> scrollView_;
    std::shared_ptr<engine::ui::Widget> backButton_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
    ScrollGuard guard_;
};
