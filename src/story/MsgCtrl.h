#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Label;
class Node;
struct TTFConfig;
} // namespace engine

// The message window's text: parses a Shift_JIS line with its inline escapes
// into character cells, reveals the cells one by one with per-character
// delays (typewriter) and draws them with one label per cell. A cell's label
// is made when text first reaches the cell and reused for later lines.
class MsgCtrl {
public:
    static constexpr int kMaxLines = 5;
    static constexpr int kMaxCells = 40;
    static constexpr int kColorCount = 10;

    struct Rgba {
        uint8_t r, g, b, a;
        bool operator==(const Rgba&) const = default;
    };

    MsgCtrl();
    ~MsgCtrl();
    MsgCtrl(const MsgCtrl&) = delete;
    MsgCtrl& operator=(const MsgCtrl&) = delete;

    // Sets up a window of lines x cellsPerLine cells whose labels go under
    // `parent` as text reaches them (none when it is null: the window then
    // types without drawing, as in tools and tests).
    void prepare(int* flags, int cellsPerLine, int lineCount, int x, int y, int zOrder, engine::Node* parent,
                 const std::string& fontFile, float fontSize, float smallScale, int speed);
    // Parses `text` (Shift_JIS) as the next line; starts revealing it when
    // nothing is being revealed.
    void regist(const std::string& text);
    void update(float dt);
    // Shows everything registered at once.
    void cancel();
    void clear();
    // Lets go of the labels without taking them off their parent, for a
    // parent that goes away with them: taking thousands of labels off one by
    // one costs time quadratic in their number.
    void forgetLabels();
    // Reapplies colours and the outline setting to the visible labels.
    void refresh();
    // The label of a cell; null until text has reached the cell.
    engine::Label* label(int line, int cell) const;
    std::shared_ptr<engine::Label> sharedLabel(int line, int cell) const;
    int labelCount() const { return labelCount_; }

    void setSpeed(int value);
    void setOutline(bool on) { outline = on; }
    void setColor(int index, Rgba color);
    void setFlag(int* flags) { flagArray = flags; }
    void setParent(engine::Node* node);

    // Lays out the first `cellCount` cells of `line` from (x, y); returns the
    // line height.
    int drawText(int line, int x, int y, int cellCount);
    // Fills the cell arrays of `line` from `text`; returns the cell count.
    int parseString(int line, const std::string& text);

    // Delay of ordinary characters at the current speed, in frames.
    int defaultDelay() const { return (255 - speed) / 85 + 1; }
    bool isTyping() const { return typing; }
    int getLineCount() const { return lineCount; }
    // Cells of `line` on screen now (tools and tests read the window with it).
    int visibleCells(int line) const;
    // The Shift_JIS bytes of the cells of `line` on screen now.
    std::string visibleText(int line) const;

    std::array<Rgba, kColorCount> colorTable{};
    engine::Node* parentNode = nullptr;
    std::string fontFile;
    float fontSize = 12.0f;
    float smallScale = 0.5f;
    bool typing = false;
    int lineCount = 0;
    int delayCount = 0;
    int frameCount = 0;
    int currentLine = 0;
    int currentCell = 0;
    int cellsPerLine = 0;
    int lines = 0;
    int originX = 0;
    int originY = 0;
    int zOrder = 0;
    int lineGap = 1;
    int speed = 128;
    bool outline = false;
    int* flagArray = nullptr;
    std::shared_ptr<engine::Label> dashMeasure; // never shown; see dashLabel
    uint8_t cellBytes[kMaxLines][kMaxCells] = {};
    int cellColor[kMaxLines][kMaxCells] = {};
    int cellDelay[kMaxLines][kMaxCells] = {};
    int smallLine[kMaxLines] = {};
    int lineLength[kMaxLines] = {};

private:
    // Made at the first label: lines x cellsPerLine slots, line by line.
    std::vector<std::shared_ptr<engine::Label>> labels_;
    int labelCount_ = 0;
    // The highest index in labels_ that holds a label, -1 for none.
    int highestLabel_ = -1;

    // What a line's labels were last given, so that a frame that changes
    // nothing on a line (a page waiting for its reader) leaves them alone.
    struct DrawnLine {
        bool valid = false;
        int x = 0;
        int y = 0;
        int count = 0;
        float scale = 0;
        uint8_t bytes[kMaxCells] = {};
        int colors[kMaxCells] = {};
    };
    struct DrawnStyle {
        std::string fontFile;
        float fontSize = 0;
        bool outline = false;
        std::array<Rgba, kColorCount> colors{};
    };
    std::array<DrawnLine, kMaxLines> drawn_{};
    DrawnStyle drawnStyle_;
    void forgetDrawnLines();
    // Whether the cells of `line` would get what they already show.
    bool lineAsDrawn(int line, int x, int y, int count, float scale);
    void keepDrawnLine(int line, int x, int y, int count, float scale);

    void resetCells();
    void hideAllLabels();
    void removeLabels();
    // Moves the reveal to the next cell with a delay, from the current cell on.
    void seekDelayedCell();
    // The cell's label, made under the parent with `config` and `text` when
    // missing; null without a parent or beyond the prepared cells. A label
    // made below the highest index already made lowers `firstOutOfOrder` to
    // its index.
    engine::Label* labelFor(int line, int cell, const engine::TTFConfig& config, const std::string& text,
                            int& firstOutOfOrder);
    // Draws the labels after `index` over it again, as they would be had
    // all been made in index order.
    void restampFrom(int index);
    void drawCells(int line, int x, int y, int cellCount, float scale);
    // The cells' font: smaller and outlined while the outline is on.
    engine::TTFConfig labelConfig() const;
    void applyLabelStyle(engine::Label& label, const engine::TTFConfig& config, int line, int cell);
    // A label showing "-" in `config`: a space cell is as wide as that.
    const engine::Label& dashLabel(const engine::TTFConfig& config);
};
