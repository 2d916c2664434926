#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/KeyCode.h"
#include "engine/core/Layer.h"
#include "engine/ui/Widget.h"

namespace engine {
class ColorLayer;
class Event;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
namespace ui {
class Button;
class Slider;
} // namespace ui
} // namespace engine

// The modal settings panel: BGM, sound-effect and notification switches,
// message-window opacity and text speed, and (in the story) the ways out to
// the my page, the story map and the backlog. Nothing is applied while it is
// open: when it has closed, every changed value is written to the local
// settings store and reported to the handler, then the close code, and the
// panel removes itself.
//
// A selected button is drawn not highlighted, an unselected one highlighted.
class ConfigLayer : public engine::Layer {
public:
    enum State { STATE_IDLE = 0, STATE_OPENING = 1, STATE_CLOSING = 2 };

    // Codes handed to the result handler (code, value).
    enum ResultCode {
        RESULT_MYPAGE = 1,
        RESULT_STORYMAP = 2,
        RESULT_LOG = 3,
        RESULT_BGM = 4,          // value 0/1
        RESULT_SE = 5,           // value 0/1
        RESULT_TEXT_WINDOW = 6,  // value 0..255
        RESULT_TEXT_SPEED = 7,   // value 0, 128, 254 or 255
        RESULT_NOTIFICATION = 8, // value 0/1
        RESULT_OK = 99,          // "bt_ok" and the back key
    };

    enum Variant { VARIANT_STORY = 0, VARIANT_REDUCED = 1 };

    static constexpr const char* kStoryLayout = "images/adv/ConfigScene.csb";
    static constexpr const char* kReducedLayout = "images/adv/ConfigScene2.csb";
    // The text-speed buttons in the order that breaks ties (the last wins).
    static constexpr int kSpeedCount = 4;
    static constexpr std::array<const char*, kSpeedCount> kSpeedButtons = {"bt_txt_slow", "bt_txt_normal",
                                                                           "bt_txt_fast", "bt_txt_full"};
    static constexpr std::array<int, kSpeedCount> kSpeedValues = {0, 128, 254, 255};
    // Where the story stage puts the panel (at the visible origin).
    static constexpr int kStageDepth = 20000;

    using ResultHandler = std::function<void(int code, int value)>;

    static std::shared_ptr<ConfigLayer> create();
    ConfigLayer();
    ~ConfigLayer() override;

    // Keeps the handler and opens the panel; `reduced` is VARIANT_STORY (0)
    // in the story and VARIANT_REDUCED (1) elsewhere. Only the first call counts.
    void disp(ResultHandler handler, int reduced);
    // Starts closing with `code`; ignored for 0, while opening or closing,
    // and once the panel has closed.
    void close(int code);
    void update(float dt) override;
    void onKeyReleased(engine::KeyCode key, engine::Event* event);
    void onEnter() override;
    void cleanup() override;

    int getState() const { return state_; }
    engine::Node* getLayoutRoot() const { return root_.get(); }
    // False while the title's prologue is unfinished ("bt_mypage" and
    // "bt_storymap" are then disabled).
    static bool isPrologueFinished();

private:
    // An on/off pair of buttons for one switch.
    struct SwitchPair {
        std::shared_ptr<engine::ui::Button> on;
        std::shared_ptr<engine::ui::Button> off;
        bool initial = true;
        bool complete() const { return on && off; }
    };

    std::shared_ptr<engine::ui::Button> findButton(const char* name) const;
    void readSettings();
    void findNodes(int reduced);
    void wireExitButton(const std::shared_ptr<engine::ui::Button>& button, int code, bool shown, bool usable);
    void wireSwitch(SwitchPair& pair);
    void onSwitchTouched(SwitchPair& pair, engine::ui::Widget* sender,
                         engine::ui::Widget::TouchEventType type);
    void wireSpeedButtons();
    void onSpeedTouched(int index, engine::ui::Widget::TouchEventType type);
    void installListeners();
    void removeBlocker();
    void startOpening();
    bool advance();
    void finishClosing();
    bool currentSwitch(const SwitchPair& pair) const;
    int currentOpacity() const;
    int currentSpeed() const;

    ResultHandler handler_;
    int state_ = STATE_IDLE;
    float progress_ = 0;
    float step_ = 0;
    int pendingCode_ = 0;
    bool displayed_ = false;
    bool closed_ = false;
    int initialOpacity_ = 255;
    int initialSpeed_ = 128;
    SwitchPair bgm_;
    SwitchPair se_;
    SwitchPair notification_;
    std::shared_ptr<engine::ColorLayer> dim_;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::ui::Button> myPage_;
    std::shared_ptr<engine::ui::Button> storyMap_;
    std::shared_ptr<engine::ui::Button> log_;
    std::shared_ptr<engine::ui::Button> ok_;
    std::shared_ptr<engine::ui::Slider> opacitySlider_;
    std::array<std::shared_ptr<engine::ui::Button>, kSpeedCount> speed_;
    std::shared_ptr<engine::EventListenerTouchOneByOne> touchListener_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
    // Ahead of every button while the panel zooms in or out.
    std::shared_ptr<engine::EventListenerTouchOneByOne> blocker_;
};
