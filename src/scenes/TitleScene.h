#pragma once

#include "engine/core/KeyCode.h"
#include "engine/core/Scene.h"
#include "engine/ui/ScrollViewDelegate.h"
#include "engine/ui/Widget.h"
#include "src/data/Chapter.h"
#include "src/data/ChapterInfo.h"
#include "src/scenes/SceneLife.h"

#include <ctime>
#include <map>
#include <memory>
#include <string>

namespace engine {
class ColorLayer;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
namespace ui {
class ScrollView;
}
} // namespace engine
namespace platform {
class NVCAgreementBridge;
}
class InputBlockLayer;
class ReceiveData;
class ScrollBarView;
class Title;

// The top screen after the start-up content update: one button per title,
// the terms agreement and registration of a new device, the agreement
// again when the terms changed, the "taken over" checks, the whole data set
// of the chosen title, and the hand-over to that title's loading scene.
//
// A press counts only in STATE_IDLE; every other state is a wait, a box on
// screen or the way out, so a press can start one flow at most.
class TitleScene : public engine::Scene, public engine::ui::ScrollViewDelegate {
public:
    enum State {
        STATE_AGREEMENT = 1,        // the terms page is shown
        STATE_REGISTER = 2,         // registration sent
        STATE_TITLE_LIST = 3,       // the title list after registration
        STATE_UPDATE_AGREEMENT = 4, // the agreement update goes out
        STATE_WAITING = 5,          // a reply or a box is awaited
        STATE_IDLE = 6,             // buttons are live
        STATE_TITLE_CHOSEN = 7,     // a title button was pressed
        STATE_ENTER_TITLE = 8,      // the ids of a fresh start are written
        STATE_LOAD = 9,             // the load steps run
        STATE_WAIT_ALL_DATA = 10,   // the whole data set is awaited
        STATE_TO_MY_PAGE = 11,      // off to the title's loading, then its my page
        STATE_TO_STORY = 12,        // off to the title's loading, then the story
        STATE_LEFT = 13,
    };

    // The error code of a reply whose account moved to another device.
    static constexpr int kErrorTakenOver = 5;

    static constexpr const char* kLayout = "images/top/TopScene.csb";
    static constexpr const char* kPageLayout = "images/top/TopPage.csb";
    static constexpr const char* kSubLoadingLayoutFormat = "images/sub_loading/SubLoadingScene%03d.csb";
    static constexpr const char* kSubLoadingManifestFormat = "manifest/manifest_a_%03d.json";
    static constexpr const char* kTitleFolderFormat = "c%03d/";
    static constexpr const char* kTitleButtonFormat = "button%04d";

    static constexpr const char* kTakenOverTitle = "データは他端末に引き継がれました";
    static constexpr const char* kTakenOverRestart = "新たに開始します";
    static constexpr const char* kTakenOverReset = "データを初期化しますか？";
    static constexpr const char* kExitTitle = "アプリを終了します";
    static constexpr const char* kExitMessage = "アプリを終了しますか？";

    static constexpr int kWhiteDepth = 30;
    static constexpr int kInputBlockDepth = 30000;
    static constexpr int kLayoutDepth = 2;
    static constexpr int kGuardDepth = 1;
    static constexpr int kScrollDepth = 0;
    static constexpr float kWhiteFadeSeconds = 1.0f;
    // The pressed title button shows highlighted for this many frames.
    static constexpr int kChosenFrames = 2;

    static std::shared_ptr<TitleScene> create();
    // For the phase table.
    static std::shared_ptr<engine::Scene> createScene() { return create(); }
    TitleScene();
    ~TitleScene() override;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void scrollViewDidScroll(engine::ui::ScrollView* view) override;

    // The agreement version in the global state is older than the terms text.
    static bool isNewAgreement();
    // A title's button is live from its start time up to (not including) its end time.
    static bool isTitleOpen(const Title& title, const std::tm& now);
    // The story-map tab of a chapter's route; tab 1 for a route the chapter does not have.
    static int storyMapTabOf(const Chapter& chapter, int route);

    void onAgreementAgree();
    void onAgreementDecline();
    void loadAllData();
    void endFunc();

    // Reply handlers (public so that a test can hand a reply in directly).
    void onFirstTitleList(ReceiveData* data);
    void onRegist(ReceiveData* data);
    void onTitleList(ReceiveData* data);
    void onUpdateAgreement(ReceiveData* data);
    void onAllData(ReceiveData* data);

    int getState() const { return state_; }
    int getSubStep() const { return subStep_; }
    int getChosenTitleId() const { return chosenTitleId_; }
    bool isContinue() const { return continue_; }
    bool isAgreementShown() const { return bridge_ != nullptr; }
    const Chapter& lastChapter() const { return lastChapter_; }
    const ChapterInfo& lastChapterInfo() const { return lastChapterInfo_; }
    engine::Node* rootLayout() const { return root_.get(); }
    engine::ui::ScrollView* scrollView() const { return scrollView_.get(); }
    engine::ColorLayer* whiteLayer() const { return white_.get(); }
    InputBlockLayer* inputBlock() const { return inputBlock_.get(); }
    // The title buttons by title id.
    const std::map<int, std::shared_ptr<engine::ui::Widget>>& titleButtons() const { return titleButtons_; }

private:
    void build();
    void buildScrollView();
    void placeEdges();
    void wireFixedButtons();
    void applyTitleList(ReceiveData& data);
    bool takeSession(ReceiveData& data);
    void wireTitleButtons();
    void buildGuard();

    void showAgreement();
    void showTakenOverRestart();
    void onTakenOverRestartClosed();
    void onTakenOverResetClosed(int result);
    void onExitBoxClosed(int result);
    static void forgetUser();
    void showWhite();
    void hideWhite();
    void prepareSubLoading(int afterPhase);
    void leaveFor(int phase);

    void onTitleButton(engine::ui::Widget* button, engine::ui::Widget::TouchEventType type);
    void onLastButton(engine::ui::Widget::TouchEventType type);
    void onMenuButton(engine::ui::Widget::TouchEventType type);
    void onTutorialButton(engine::ui::Widget::TouchEventType type);
    void onKeyReleased(engine::KeyCode key);

    SceneLife life_;
    int state_ = STATE_IDLE;
    int subStep_ = 0;
    int frames_ = 0;
    int chosenTitleId_ = 0;
    bool continue_ = false;
    bool titleListApplied_ = false;
    Chapter lastChapter_;
    ChapterInfo lastChapterInfo_;

    std::shared_ptr<engine::ColorLayer> white_;
    std::shared_ptr<InputBlockLayer> inputBlock_;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::Node> page_;
    std::shared_ptr<engine::ui::ScrollView> scrollView_;
    std::shared_ptr<ScrollBarView> scrollBar_;
    std::shared_ptr<engine::Node> guard_;
    std::shared_ptr<engine::EventListenerTouchOneByOne> guardListener_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
    std::shared_ptr<engine::ui::Widget> menuButton_;
    std::shared_ptr<engine::ui::Widget> lastButton_;
    std::shared_ptr<engine::ui::Widget> tutorialButton_;
    std::map<int, std::shared_ptr<engine::ui::Widget>> titleButtons_;
    engine::ui::Widget* pressedTitle_ = nullptr;
    std::unique_ptr<platform::NVCAgreementBridge> bridge_;
};
