#pragma once

#include "engine/core/Geometry.h"
#include "engine/render/TTFConfig.h"

#include <memory>
#include <string>

namespace engine {
class EventListenerTouchOneByOne;
class Label;
class Node;
class Sprite;
class Touch;
} // namespace engine

class SelectConfirmDialogLayer;

// The choice of SELECT, SELECT2 and MAPSEL: up to four buttons that slide in
// from the right, caption lines at the top left and, for map choices, a clue
// picture beside each button. Immediate (a touch decides) or confirmed (a
// touch asks first). The interpreter polls `state`; when it is back to 0 the
// item at `selectIndex` was chosen.
class Select1 {
public:
    static constexpr int kCaptionCount = 4;
    static constexpr int kItemCount = 8;
    // The layout has four buttons, so only the first four items can be shown.
    static constexpr int kButtonCount = 4;
    static constexpr const char* kLayoutFile = "images/adv/SelectScene.csb";

    enum Type { TYPE_IMMEDIATE = 0, TYPE_CONFIRMED = 1 };
    enum State { STATE_IDLE = 0, STATE_APPEARING = 1, STATE_WAITING = 2, STATE_LEAVING = 3 };

    Select1() = default;
    ~Select1();
    Select1(const Select1&) = delete;
    Select1& operator=(const Select1&) = delete;

    // The clue picture `number` of a map choice's item.
    static std::string cluePicture(int number);

    void prepare(int* flags, int captionX, int captionY, int depth, engine::Node* parent,
                 const std::string& fontFile, int fontSize);
    void clear();
    void setType(int value) { type = value; }
    void setOutline(bool on) { outline = on; }
    // `sjis`: Shift_JIS; stored as UTF-8. Lines outside 0..3 are ignored.
    void setCaption(int line, const std::string& sjis);
    // Appends an item (the ninth and later are dropped).
    void setItem(int value, int ignored, const std::string& sjis, int cluePicture);
    void start();
    void decide();
    void refresh();
    void update(float dt);

    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    void onTouchEnded(engine::Touch* touch);

    // Decides item `index` at once, without touch or confirmation (tests and
    // tools). False unless the choice waits for a touch and shows the item.
    bool choose(int index);
    // The value of the chosen item (the script position to continue at).
    int chosenValue() const;
    // The button of item `index` when it is shown, else null.
    engine::Node* button(int index) const;
    SelectConfirmDialogLayer* openDialog() const { return dialog.get(); }

    engine::Node* parentLayer = nullptr;
    int* flagArray = nullptr;
    engine::TTFConfig fontConfig;
    int type = TYPE_IMMEDIATE;
    int state = STATE_IDLE;
    int itemCount = 0;
    int selectIndex = 0;
    std::string captions[kCaptionCount];
    std::string itemTexts[kItemCount];
    int itemValues[kItemCount] = {};
    int itemClues[kItemCount] = {};
    float progress = 0;
    float step = 0;
    int captionX = 0;
    int captionY = 0;
    int depth = 0;
    std::shared_ptr<engine::EventListenerTouchOneByOne> touchListener;
    std::shared_ptr<engine::Node> root;
    std::shared_ptr<engine::Label> captionLabels[kCaptionCount];
    std::shared_ptr<engine::Node> itemButtons[kItemCount];
    std::shared_ptr<engine::Label> itemLabels[kItemCount];
    std::shared_ptr<engine::Sprite> clueSprites[kItemCount];
    std::shared_ptr<SelectConfirmDialogLayer> dialog;
    bool outline = false;

private:
    void removeLayout();
    void removeListener();
    void closeDialog();
    void showItem(int index, float visibleWidth);
    void createCaptions();
    void applyCaptionStyle(engine::Label& label) const;
    void installListener();
    void confirm();
    void onDialogResult(int result);
    bool advance();
};
