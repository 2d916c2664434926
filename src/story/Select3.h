#pragma once

#include "engine/render/TTFConfig.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class Label;
class Node;
} // namespace engine

class QuestionLayer;

// The question choice of SELECT3: a list of cards (QuestionLayer) under up to
// four caption lines, always confirmed. The interpreter polls `state`; when
// it is back to 0 the item at `selectIndex` was chosen.
class Select3 {
public:
    static constexpr int kCaptionCount = 4;
    static constexpr int kItemCount = 8;
    // Lines a card shows.
    static constexpr int kLineCount = 4;

    enum State { STATE_IDLE = 0, STATE_WAITING = 1 };

    Select3() = default;
    ~Select3();
    Select3(const Select3&) = delete;
    Select3& operator=(const Select3&) = delete;

    void prepare(int* flags, int captionX, int captionY, int depth, engine::Node* parent,
                 const std::string& fontFile, int fontSize);
    void clear();
    // `sjis`: Shift_JIS; stored as UTF-8. Lines outside 0..3 are ignored.
    void setCaption(int line, const std::string& sjis);
    // Appends an item of up to four Shift_JIS lines (the ninth item and later
    // are dropped).
    void setItem(int value, const std::vector<std::string>& sjisLines);
    void start();
    void update(float dt);

    // Decides card `index` at once, without touch or confirmation (tests and
    // tools). False unless the question is on screen with that card.
    bool choose(int index);
    // The value of the chosen item (the script position to continue at).
    int chosenValue() const;
    QuestionLayer* question() const { return questionLayer.get(); }

    engine::Node* parentLayer = nullptr;
    int* flagArray = nullptr;
    engine::TTFConfig fontConfig;
    std::shared_ptr<QuestionLayer> questionLayer;
    int state = STATE_IDLE;
    int itemCount = 0;
    int selectIndex = 0;
    std::string captions[kCaptionCount];
    std::vector<std::string> items[kItemCount];
    int itemValues[kItemCount] = {};
    int captionX = 0;
    int captionY = 0;
    int depth = 0;
    std::shared_ptr<engine::Label> captionLabels[kCaptionCount];

private:
    void removeQuestion();
    void createCaptions();
    // Item behind card `card`: cards skip items without lines.
    int itemOfCard(int card) const;
    void onChosen(int card);
};
