#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Layer.h"
#include "engine/ui/ScrollViewDelegate.h"
#include "src/story/MsgCtrl.h"

namespace engine {
class ColorLayer;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
class Sprite;
namespace ui {
class Button;
class ScrollView;
} // namespace ui
} // namespace engine
class AdvGame;
class ScrollBarView;

// The backlog: a modal overlay of the story play scene that lays the lines
// of the interpreter's text log out bottom-up in a vertical scroll view
// (newest at the bottom) and closes with its close button. The story stage
// creates one per script and opens it from "bt_log" or the settings panel;
// the interpreter stays in its backlog phase while isActive().
class BackLogLayer : public engine::Layer, public engine::ui::ScrollViewDelegate {
public:
    enum State { STATE_IDLE = 0, STATE_OPENING = 1, STATE_CLOSING = 2 };

    static constexpr int kLogEntries = 28;
    static constexpr int kLogColumns = 4;
    static constexpr int kControllerCount = kLogEntries * kLogColumns;
    static constexpr int kFlagCount = 256; // the interpreter's flags
    static constexpr float kViewWidth = 555;
    static constexpr float kViewHeight = 672;
    static constexpr int kLineHeight = 28;
    static constexpr int kCellsPerLine = 38;
    static constexpr float kFontSize = 26;
    static constexpr const char* kFontFile = "FOT-SeuratProN-L.ttf";
    static constexpr const char* kBasePicture = "images/adv/back_log_base.png";
    static constexpr const char* kClosePicture = "images/common/bt_close.png";
    static constexpr const char* kClosePressedPicture = "images/common/bt_close_on.png";
    static constexpr int kMenuDepth = 1002;
    // Where the story stage puts the layer: (ox, oy + kStageOffsetY), depth kStageDepth.
    static constexpr int kStageDepth = 20000;
    static constexpr float kStageOffsetY = 80;

    using TextLog = std::array<std::array<std::string, kLogColumns>, kLogEntries>;

    // One displayed line: its entry and column in the text log.
    struct LogLine {
        int entry = 0;
        int column = 0;
        bool operator==(const LogLine&) const = default;
    };

    static std::shared_ptr<BackLogLayer> create();
    BackLogLayer();
    ~BackLogLayer() override;

    // Opens the backlog on the text log of `game` (nothing while active).
    void show(AdvGame* game);
    bool isActive() const;
    // True for a Shift_JIS text that begins with "【" and ends with "】".
    static bool isNamePlate(const std::string& sjis);
    void menuCloseCallback();

    // The lines an opening shows, newest (lowest) first: up to 28 entries
    // back from the newest finished one, columns 3 down to 0, empty columns
    // skipped, and the speaker plate of the page still on screen left out.
    static std::vector<LogLine> selectLines(const TextLog& log, int counter);

    void update(float dt) override;
    void scrollViewDidScroll(engine::ui::ScrollView* view) override;
    void onEnter() override;

    int getState() const { return state_; }
    int getLineCount() const { return lineCount_; }
    engine::ui::ScrollView* getScrollView() const { return scrollView_.get(); }
    ScrollBarView* getScrollBar() const { return scrollBar_.get(); }
    // Null until the first opening makes the close menu.
    engine::ui::Button* getCloseButton() const { return closeButton_.get(); }
    engine::Node* getCloseMenu() const { return closeMenu_.get(); }
    // The controller of displayed line `index`; a line is laid out only
    // while it is in or near the view, and one that is not has no labels.
    const MsgCtrl& getLineController(int index) const;
    bool isLineLaidOut(int index) const;
    int getLaidOutLineCount() const { return laidOutCount_; }
    // Lines laid out at one time at most; past it the lines farthest from
    // the view are let go (three views' worth: scrolling back and forth
    // between two places lays out nothing again).
    static constexpr int kMaxLaidOutLines = 72;
    // Lines laid out beyond each edge of the view, so that a line is ready
    // before it scrolls in.
    static constexpr int kLayOutMargin = 2;

private:
    void buildCloseMenu();
    void installListeners();
    bool advance();
    void finishOpening();
    void finishClosing();
    void layOutNearView();
    void layOutLine(int index);
    void letGoOfLine(int index, std::vector<std::shared_ptr<engine::Node>>& leaving);

    int state_ = STATE_IDLE;
    float progress_ = 0;
    float step_ = 0;
    int lineCount_ = 0;
    // The interpreter's flags at the opening: lines laid out later read
    // them without the game, which may go before the backlog closes.
    std::array<int, kFlagCount> flags_{};
    std::shared_ptr<engine::EventListenerTouchOneByOne> touchListener_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
    std::shared_ptr<engine::Node> closeMenu_;
    std::shared_ptr<engine::ui::Button> closeButton_;
    std::shared_ptr<engine::ui::ScrollView> scrollView_;
    std::shared_ptr<engine::ColorLayer> container_;
    std::shared_ptr<engine::Sprite> base_;
    std::shared_ptr<engine::ColorLayer> dim_;
    std::shared_ptr<ScrollBarView> scrollBar_;
    // Made as openings need them (a stage makes a backlog it may never
    // open), kept for the next opening.
    std::vector<std::unique_ptr<MsgCtrl>> lines_;
    // The opening's log and its shown lines, laid out as they come near.
    TextLog log_;
    std::vector<LogLine> shown_;
    std::vector<bool> laidOut_;
    int laidOutCount_ = 0;
};
