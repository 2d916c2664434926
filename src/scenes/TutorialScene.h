#pragma once

#include "engine/core/KeyCode.h"
#include "engine/core/Layer.h"
#include "engine/ui/PageView.h"

#include <memory>
#include <vector>

namespace engine {
class EventListenerKeyboard;
class Scene;
namespace ui {
class Widget;
}
} // namespace engine

// The tutorial (phase 16): the pages of its layout in a page view, turned by
// a swipe or by the previous and next buttons, a row of page dots (the dot
// of the page shown is dim), and a return button to the title.
//
// Buttons and the back key act only in STATE_IDLE; leaving is final, so a
// second press starts no second change. A layout without its page view
// still shows its buttons (previous and next dim, as there is nothing to
// turn) and still leads back.
class TutorialScene : public engine::Layer {
public:
    enum State { STATE_BUILDING = 0, STATE_IDLE = 1, STATE_LEAVING = 2 };

    static constexpr const char* kLayout = "images/tutorial/MainScene.csb";
    static constexpr const char* kPageViewName = "pages";
    static constexpr const char* kDotFormat = "button%02d";
    // The share of a page a drag must cover to turn it.
    static constexpr float kTurnThreshold = 0.33f;

    static std::shared_ptr<TutorialScene> create();
    static std::shared_ptr<engine::Scene> createScene();
    TutorialScene();

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

    // Brightens and enables the previous and next buttons for the page shown.
    void updateCtrlButtons(engine::ui::PageView* view);
    void pageViewCallBack(engine::ui::PageView* sender, engine::ui::PageView::EventType type);

    int getState() const { return state_; }
    engine::Node* rootLayout() const { return root_.get(); }
    // Null when the layout has none.
    engine::ui::PageView* pageView() const { return pages_.get(); }
    // The dots of the pages, first page first; null where the layout has none.
    const std::vector<std::shared_ptr<engine::ui::Widget>>& dots() const { return dots_; }
    engine::ui::Widget* prevButton() const { return prev_.get(); }
    engine::ui::Widget* nextButton() const { return next_.get(); }

private:
    void init();
    void placeButtons();
    void updateDots(ptrdiff_t current);
    void onPrev();
    void onNext();
    void onReturn();
    void onKeyReleased(engine::KeyCode key);
    ptrdiff_t currentPage() const;
    ptrdiff_t lastPage() const;

    int state_ = STATE_BUILDING;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::ui::PageView> pages_;
    std::vector<std::shared_ptr<engine::ui::Widget>> dots_;
    std::shared_ptr<engine::ui::Widget> prev_;
    std::shared_ptr<engine::ui::Widget> next_;
    std::shared_ptr<engine::ui::Widget> return_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
};
