#pragma once

#include "engine/core/Scene.h"
#include "engine/ui/Widget.h"
#include "src/scenes/MyPageRules.h"
#include "src/scenes/SceneLife.h"
#include "src/scenes/ScrollGuard.h"
#include "src/scenes/SearchPathLease.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace ui {
class Button;
class PageView;
class ScrollView;
} // namespace ui
} // namespace engine
class InputBlockLayer;
class ReceiveData;
class ScrollBarView;

// The home screen of one title (phase 5, the title id in the global state):
// the title's characters as a carousel of pages, each with a continue button
// for the chapter of that character played last, the story map and the
// character's profile; a second tab lists the title's events. Settings,
// help, the nickname and the way back to the title sit in the header.
//
// On entry it asks for a nickname when the title has none, logs in,
// reports the events shown as seen and, for a player who has not finished
// the prologue, starts the story by itself after 45 frames.
class MyPageScene : public engine::Scene {
public:
    enum State {
        STATE_ENTRY = 1,          // running the entry step `getStep()`
        STATE_WAITING = 2,        // for a reply or a dialog of the entry
        STATE_PROLOGUE_CHECK = 3, // deciding whether the story starts by itself
        STATE_IDLE = 4,           // buttons live
        STATE_DIALOG = 5,         // a dialog or an event update is open
        STATE_LEFT = 6,           // a scene change has started
        STATE_COUNTDOWN = 7,      // counting down to the prologue
    };
    enum EntryStep { STEP_NAME_INPUT = 0, STEP_LOGIN = 1, STEP_UPDATE_EVENT = 2, STEP_END = 3 };
    enum Tab { TAB_CHARACTERS = 0, TAB_EVENTS = 1 };

    static constexpr int kPrologueCountdown = 45;
    static constexpr int kErrorTakenOver = 5;
    static constexpr int kHelpIdOffset = 50;
    static constexpr int kBackgroundDepth = -1;
    static constexpr int kScrollViewDepth = 0;
    static constexpr int kGuardDepth = 1;
    static constexpr int kLayoutDepth = 2;
    static constexpr int kCarouselDepth = 1;
    static constexpr int kDialogDepth = 10;
    static constexpr int kSettingsDepth = 20000;
    static constexpr int kInputBlockDepth = 30000;
    static constexpr float kTabBarHeight = 70;
    static constexpr float kViewOverlap = 2;
    static constexpr float kScrollBarSlack = 1;
    static constexpr float kBackgroundLift = 10;
    static constexpr float kPageTurnShare = 1.0f / 3;

    static constexpr const char* kRootLayout = "c%03d/images/mypage/MyPageScene.csb";
    static constexpr const char* kCharactersLayout = "images/mypage/MyPageCont.csb";
    static constexpr const char* kEventsLayout = "c%03d/images/mypage/MyPageContEvent.csb";
    static constexpr const char* kCarouselLayout = "c%03d/images/mypage/CharactersScene.csb";
    static constexpr const char* kBackground = "images/common/main_bg01.png";
    static constexpr const char* kTakenOverTitle = "データは他端末に引き継がれました";
    static constexpr const char* kTakenOverMessage = "データを初期化しますか？";

    static std::shared_ptr<MyPageScene> create();
    // create() as the scene switch's factory.
    static std::shared_ptr<engine::Scene> createScene();
    MyPageScene();
    ~MyPageScene() override;

    int getState() const { return state_; }
    int getStep() const { return step_; }
    int getCountdown() const { return countdown_; }
    int getTab() const { return tab_; }
    int getCurrentCharacterId() const { return currentCharacterId_; }
    int getContinueChapterId() const { return continueChapterId_; }
    int getContinueRoute() const { return continueRoute_; }
    const std::string& getEventIdList() const { return eventIdList_; }
    const my_page::Carousel& getCarousel() const { return carousel_; }
    engine::Node* getRootLayout() const { return root_.get(); }
    engine::Node* getCharactersContent() const;
    engine::Node* getEventsContent() const;
    engine::ui::ScrollView* getCharactersView() const { return charactersView_.get(); }
    engine::ui::ScrollView* getEventsView() const { return eventsView_.get(); }
    engine::ui::PageView* getPageView() const { return pageView_.get(); }
    InputBlockLayer* getInputBlock() const { return inputBlock_.get(); }
    // The first node named `name` in the header layout or either content.
    std::shared_ptr<engine::Node> findNode(const std::string& name) const;

    // The page view reported a page turn.
    void pageViewCallBack();
    // Tab looks, event badges and (on the events tab, when idle) the seen report.
    void updateTabs();
    // The current character's continue button, labels, story map and badge.
    void updateCtrlButtons();
    // A button press as the buttons make it ("bt_continue", "btn_event_3", ...);
    // ignored unless idle.
    void press(const std::string& name);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

private:
    void build();
    void placeHeader(const engine::Vec2& origin);
    void buildScrollViews();
    std::shared_ptr<engine::ui::ScrollView> buildScrollView(const std::shared_ptr<engine::Node>& content,
                                                            int tag, std::shared_ptr<ScrollBarView>& bar);
    void buildCarousel();
    void buildBackground();
    void buildGuard();
    void wireButtons();
    void wireButton(const std::shared_ptr<engine::Node>& node, bool swallow);
    void onButtonTouched(engine::ui::Widget* button, engine::ui::Widget::TouchEventType type);
    void turnPage(int by);
    void refreshIndicators();
    bool isCurrentPageClosed() const;

    // Entry steps.
    void runEntryStep();
    void nameInput();
    void onFirstNameClosed();
    void login();
    void onLogin(ReceiveData* data);
    void onTakenOverClosed(int result);
    void updateEvent();
    void checkPrologue();

    // Event updates, in batches the server takes; `done` after the last reply.
    void sendEventUpdates(std::vector<std::string> batches, std::function<void()> done);
    void sendNextEventBatch();
    void onEventsReported(ReceiveData* data);

    // Button actions.
    void leaveTo(int phase, int transition, bool block);
    void openStoryMap();
    void openCharacterDetail();
    void startContinue();
    void openSettings();
    void onSettingsResult(int code, int value);
    void openHelp();
    void openNameChange();
    void openEvent(int eventId);
    void selectTab(int tab);
    void backToIdle();

    int state_ = STATE_ENTRY;
    int step_ = STEP_NAME_INPUT;
    int countdown_ = 0;
    int tab_ = TAB_CHARACTERS;
    int currentCharacterId_ = 0;
    int continueChapterId_ = 0;
    int continueRoute_ = 0;
    std::string eventIdList_;
    std::vector<int> shownEventIds_;
    my_page::Carousel carousel_;
    std::vector<int> pageTags_;

    std::vector<std::string> pendingEventBatches_;
    std::function<void()> eventBatchesDone_;

    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::ui::ScrollView> charactersView_;
    std::shared_ptr<engine::ui::ScrollView> eventsView_;
    std::shared_ptr<ScrollBarView> charactersBar_;
    std::shared_ptr<ScrollBarView> eventsBar_;
    std::shared_ptr<engine::ui::PageView> pageView_;
    std::shared_ptr<InputBlockLayer> inputBlock_;
    ScrollGuard guard_;
    SearchPathLease searchPath_;
    SceneLife life_;
};
