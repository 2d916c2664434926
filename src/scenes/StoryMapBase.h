#pragma once

#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/KeyCode.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutParser.h"
#include "engine/ui/Widget.h"
#include "src/scenes/SceneLife.h"
#include "src/scenes/SearchPathLease.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class ColorLayer;
class EventListenerTouchOneByOne;
namespace ui {
class PageView;
class ScrollView;
} // namespace ui
} // namespace engine
class EventListenerGesture;
class InputBlockLayer;
class ScrollBarView;

// What the story map (one character's routes) and the event story map (one
// event's chapters) share: a root layout with route tabs "tab_001" ...
// "tab_009", one vertically scrolling map page per tab in a page view with
// a wrap-around copy at each end, chapter, letter, still and summary buttons
// on the pages, a swipe between tabs, and the fade to black before the
// story starts. The two scenes supply the file names, the footer, the
// header pictures and where they go when they leave.
//
// States: 0 start-up pause (60 frames, input ignored), 1 idle, 2 busy (a
// page turning, a request or a viewer open), 3 chapter chosen, 4 counting
// down to the scene change, 5 left.
class StoryMapBase : public engine::Scene {
public:
    enum State {
        STATE_START = 0,
        STATE_IDLE = 1,
        STATE_BUSY = 2,
        STATE_CHAPTER_CHOSEN = 3,
        STATE_COUNTDOWN = 4,
        STATE_LEFT = 5,
    };

    static constexpr int kStartFrames = 60;
    // The scene changes when the countdown passes this (on its 33rd frame);
    // back and the event button start at it and change on the next frame.
    static constexpr int kCountdownFrames = 32;
    static constexpr float kFadeSeconds = 1.0f;
    static constexpr float kLongTapSeconds = 1.0f;
    static constexpr float kSwipeDistance = 150;
    static constexpr int kPageViewDepth = 0;
    static constexpr int kGuardDepth = 1;
    static constexpr int kLayoutDepth = 2;
    static constexpr int kFooterDepth = 2;
    static constexpr int kFadeDepth = 30;
    static constexpr int kInputBlockDepth = 30000;
    static constexpr int kBlinkActionTag = 0x6b6c;
    static constexpr float kBlinkSeconds = 0.8f;
    static constexpr float kBlinkRate = 2;

    ~StoryMapBase() override;

    int getState() const { return state_; }
    int getCounter() const { return counter_; }
    int getCurrentTab() const { return currentTab_; }
    int getTabCount() const { return tabCount_; }
    int getChosenChapterId() const { return chosenChapterId_; }
    int getChosenBranchNo() const { return chosenBranchNo_; }
    engine::Size getMapAreaSize() const { return mapAreaSize_; }
    engine::Node* getRootLayout() const { return rootLayout_.get(); }
    engine::Node* getFooterLayout() const { return footerLayout_.get(); }
    engine::ui::PageView* getPageView() const { return pageView_.get(); }
    engine::ColorLayer* getFadeLayer() const { return fadeLayer_.get(); }
    // The scroll view and the scroll bar (null when the content fits) of the
    // page at `page` in the page view.
    engine::ui::ScrollView* getScrollView(size_t page) const;
    ScrollBarView* getScrollBar(size_t page) const;

    // Gives `node` its one blinking action, or stops it and hides the node
    // (the badges of the maps and the my page).
    static void setBlinking(engine::Node& node, bool shown);

    // The page view reported a page turn.
    void pageViewCallBack();
    // Leave for the my page (the event map: back to where it was opened).
    void backToMyPage();
    // A swipe of the gesture listener (story_map::kSwipeLeft and the others).
    void onSwipe(int direction);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

protected:
    StoryMapBase() = default;

    // Builds the whole scene; called once by the scenes' create().
    void build();

    // The parts the two scenes fill in.
    virtual std::string rootLayoutFile() const = 0;
    virtual std::string pageLayoutFile(int tag) const = 0;
    // Builds the footer before the map area is measured.
    virtual void buildFooter() = 0;
    // Pictures of "header" and "banner" (either may be null); returns the
    // height they take from the map area.
    virtual float decorateHeader(engine::Node* header, engine::Node* banner) = 0;
    // The tab to start on and the page shown first.
    virtual int initialTab() const = 0;
    virtual int initialPage() const = 0;
    // Event buttons exist only on the story map.
    virtual bool handlesEventButtons() const = 0;
    // Tab looks (and, on the story map, badges, the seen report and the
    // footer); `pageTurned` after a page turn.
    virtual void refreshTabs(bool pageTurned) = 0;
    // The current tab changed by a press or a turn.
    virtual void storeCurrentTab() {}
    // An event button was pressed (story map only).
    virtual void onEventChosen(int eventId) { (void)eventId; }
    // The countdown ran out: change the scene.
    virtual void leave() = 0;

    // For the scenes.
    std::string contentRoot() const;
    std::string mapFolder() const;
    void replaceFooter(const std::string& file);
    void setTabLooks();
    void startCountdown(int counter);
    void setState(int state) { state_ = state; }
    void setCounter(int counter) { counter_ = counter; }
    const std::map<int, std::shared_ptr<engine::ui::Widget>>& tabs() const { return tabs_; }
    // The page contents (scroll containers) that show `tag`.
    std::vector<engine::Node*> pageContentsOf(int tag) const;
    // A sprite's or image view's picture; false when `node` is neither or
    // the file cannot be read.
    static bool setPicture(engine::Node& node, const std::string& file);

    SceneLife life_;
    int chosenEventId_ = 0;

private:
    struct Page {
        int tag = 0;
        std::shared_ptr<engine::Node> page;
        std::shared_ptr<engine::ui::ScrollView> scrollView;
        std::shared_ptr<ScrollBarView> scrollBar;
    };

    // A layout of the map folder with its timeline looping; null (logged)
    // when it cannot be used. Each file is read and checked once per map:
    // the wrap-around pages and the footer of a tab turned to again are
    // built from the kept description.
    std::shared_ptr<engine::Node> loadLayout(const std::string& file);

    void findTabs();
    void measureMapArea();
    void buildPageView();
    void buildPage(size_t index, int tag);
    void wireMapButtons(engine::Node& content, engine::ui::ScrollView& view);
    void buildListeners();
    void onTabTouched(engine::ui::Widget* tab, engine::ui::Widget::TouchEventType type);
    void onMapButtonTouched(engine::ui::Widget* button, engine::ui::Widget::TouchEventType type);
    void onKeyReleased(engine::KeyCode key);
    void turnTo(int page);
    void openViewer(const std::string& name);
    void onViewerClosed();

    int state_ = STATE_START;
    int counter_ = 0;
    int currentTab_ = 1;
    int tabCount_ = 0;
    int chosenChapterId_ = 0;
    int chosenBranchNo_ = 1;
    engine::Size mapAreaSize_;
    std::vector<Page> pages_;
    std::map<int, std::shared_ptr<engine::ui::Widget>> tabs_;
    std::shared_ptr<engine::Node> rootLayout_;
    std::shared_ptr<engine::Node> footerLayout_;
    std::shared_ptr<engine::ui::PageView> pageView_;
    std::shared_ptr<engine::ColorLayer> fadeLayer_;
    std::shared_ptr<InputBlockLayer> inputBlock_;
    std::shared_ptr<engine::Node> guard_;
    std::shared_ptr<engine::EventListenerTouchOneByOne> guardListener_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
    std::shared_ptr<EventListenerGesture> gestureListener_;
    SearchPathLease mapSearchPath_;
    std::map<std::string, engine::LayoutParser::Result> parsedLayouts_;
};
