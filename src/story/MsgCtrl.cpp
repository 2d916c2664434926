/*
 * Turns message text into per-cell bytes, colours and delays, then reveals the cells over time.
 * prepare() sizes the window and clears the arrays, regist() parses a line into the next free row,
 * and update() steps the reveal and redraws. currentLine and currentCell mark the first cell still
 * hidden: lines before currentLine are complete, and typing tells whether a cell is being waited
 * for. cancel() moves the mark past the last line, while clear() empties the window.
 */
#include "src/story/MsgCtrl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// One colour for each digit that can follow %C; parsing starts a line with entry 0.
constexpr MsgCtrl::Rgba kDefaultColors[MsgCtrl::kColorCount] = {
    {255, 255, 255, 255}, {255, 0, 0, 255},   {255, 255, 0, 255},   {0, 255, 255, 255}, {0, 255, 0, 255},
    {255, 0, 255, 255},   {255, 127, 0, 255}, {166, 166, 166, 255}, {0, 0, 255, 255},   {255, 155, 205, 255},
};

// Bytes 0xA1 to 0xDF, between the two ranges, are single-byte half-width katakana in Shift_JIS, so
// they take one cell.
bool isLeadByte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool isDigit(uint8_t b) {
    return b >= '0' && b <= '9';
}

} // namespace

MsgCtrl::MsgCtrl() {
    std::copy(std::begin(kDefaultColors), std::end(kDefaultColors), colorTable.begin());
}

MsgCtrl::~MsgCtrl() {
    removeLabels();
}

void MsgCtrl::setSpeed(int value) {
    // The range keeps defaultDelay() between 1 and 4 frames: 255 gives 1, 128 gives 2 and 0 gives
    // 4.
    speed = std::clamp(value, 0, 255);
}

void MsgCtrl::setColor(int index, Rgba color) {
    if (index >= 0 && index < kColorCount) colorTable[static_cast<size_t>(index)] = color;
}

void MsgCtrl::resetCells() {
    typing = false;
    lineCount = 0;
    delayCount = 0;
    frameCount = 0;
    currentLine = 0;
    currentCell = 0;
    // Whole arrays at once: every backlog line laid out or let go clears them.
    std::memset(cellBytes, 0, sizeof cellBytes);
    std::memset(cellColor, 0, sizeof cellColor);
    std::memset(cellDelay, 0, sizeof cellDelay);
    std::memset(smallLine, 0, sizeof smallLine);
    std::memset(lineLength, 0, sizeof lineLength);
}

int MsgCtrl::parseString(int line, const std::string& text) {
    if (line < 0 || line >= kMaxLines) return 0;
    int color = 0;
    int delay = defaultDelay();
    int cells = 0;
    smallLine[line] = 0;
    // Cells past the arrays are dropped; a two-byte character goes whole or not at all.
    const auto put = [&](uint8_t byte, int cellDelayValue) {
        if (cells >= kMaxCells) return;
        cellBytes[line][cells] = byte;
        cellColor[line][cells] = color;
        cellDelay[line][cells] = cellDelayValue;
        ++cells;
    };
    const auto putPair = [&](uint8_t lead, uint8_t trail) {
        if (cells + 2 > kMaxCells) {
            // Closes the line, so that no later single byte slips into the one cell left.
            cells = kMaxCells;
            return;
        }
        put(lead, delay);
        // The reveal stops only at cells with a delay, so a zero here makes both bytes appear in
        // the same step.
        put(trail, 0);
    };
    const size_t end = std::min(text.size(), text.find('\0'));
    const auto at = [&](size_t i) { return i < end ? static_cast<uint8_t>(text[i]) : uint8_t{0}; };
    const auto readNumber = [&](size_t& i, bool& any) {
        long value = 0;
        any = false;
        while (isDigit(at(i))) {
            // The cap keeps a long run of digits from overflowing.
            value = std::min(value * 10 + (at(i) - '0'), 1000000L);
            any = true;
            ++i;
        }
        return static_cast<int>(value);
    };
    size_t i = 0;
    while (i < end) {
        const uint8_t b = at(i);
        if (isLeadByte(b)) {
            if (at(i + 1) != 0) putPair(b, at(i + 1));
            i += 2;
            continue;
        }
        if (b != '%') {
            put(b, delay);
            ++i;
            continue;
        }
        const uint8_t code = at(i + 1);
        i += 2;
        bool any = false;
        switch (code) {
        case '%': put('%', delay); break;
        case '+': smallLine[line] = 1; break;
        case 'C':
        case 'c':
            // Takes one digit only: %C12 selects colour 1 and then shows a 2.
            if (isDigit(at(i))) {
                color = at(i) - '0';
                ++i;
            } else {
                color = 0;
            }
            break;
        case 'F':
        case 'f': {
            const int k = readNumber(i, any);
            // The flag is read now, while parsing, so a later change does not alter the line; an
            // index out of range shows 0.
            const int value = (flagArray && k >= 0 && k < 256) ? flagArray[k] : 0;
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", value);
            for (const char* p = digits; *p; ++p) {
                if (code == 'f') {
                    put(static_cast<uint8_t>(*p), delay);
                } else if (isDigit(static_cast<uint8_t>(*p))) {
                    // Full-width digits follow one another from 0x82 0x4F, so 5 becomes 0x82 0x54.
                    putPair(0x82, static_cast<uint8_t>(0x4F + (*p - '0')));
                } else if (*p == '-') {
                    putPair(0x81, 0x7C);
                }
            }
            break;
        }
        case 'W':
        // Holds for the rest of the line. With no number the delay is 0, and the characters after
        // it appear without a wait of their own.
        case 'w': delay = readNumber(i, any); break;
        default: break; // unknown code: both characters dropped
        }
        if (code == 0) break; // a lone '%' at the end
    }
    return cells;
}

void MsgCtrl::regist(const std::string& text) {
    if (lineCount >= kMaxLines) return; // beyond the window's capacity: dropped
    const int line = lineCount;
    lineLength[line] = parseString(line, text);
    // While an earlier line is still typing, the new one is only stored; seekDelayedCell() reaches
    // it later.
    if (!typing) {
        currentLine = line;
        currentCell = 0;
        int first = -1;
        for (int c = 0; c < lineLength[line]; ++c) {
            if (cellDelay[line][c] > 0) {
                first = c;
                break;
            }
        }
        if (first >= 0) {
            currentCell = first;
            delayCount = cellDelay[line][first];
            typing = true;
        } else {
            currentLine = line + 1; // nothing to wait for: shown complete
        }
    }
    ++lineCount;
}

void MsgCtrl::seekDelayedCell() {
    while (currentLine < lineCount) {
        for (int c = currentCell; c < lineLength[currentLine]; ++c) {
            if (cellDelay[currentLine][c] > 0) {
                currentCell = c;
                delayCount = cellDelay[currentLine][c];
                return;
            }
        }
        ++currentLine;
        currentCell = 0;
    }
    typing = false;
}

void MsgCtrl::update(float) {
    if (typing) {
        // A delay of 2 takes two updates: the first lowers it to 1, the second shows the cell.
        const bool advance = delayCount <= 1;
        --delayCount;
        if (advance) {
            ++currentCell;
            delayCount = 0;
            seekDelayedCell();
        }
    }
    int y = originY;
    for (int l = 0; l < lines && l < kMaxLines; ++l) {
        const int shown = visibleCells(l);
        if (l < currentLine || (typing && l == currentLine)) {
            // Lower lines have a smaller y: a full-size line in a font of 24 with a gap of 1 puts
            // the next one 25 below.
            y -= drawText(l, originX, y, shown) + lineGap;
        }
    }
    ++frameCount;
}

int MsgCtrl::visibleCells(int line) const {
    if (line < 0 || line >= kMaxLines || line >= lineCount) return 0;
    if (line < currentLine) return lineLength[line];
    if (typing && line == currentLine) return std::min(currentCell, lineLength[line]);
    return 0;
}

std::string MsgCtrl::visibleText(int line) const {
    const int n = visibleCells(line);
    if (n <= 0) return {};
    return std::string(reinterpret_cast<const char*>(cellBytes[line]), static_cast<size_t>(n));
}

void MsgCtrl::cancel() {
    currentLine = lineCount;
    currentCell = 0;
    typing = false;
}

void MsgCtrl::clear() {
    for (int& length : lineLength)
        length = 0;
    lineCount = 0;
    currentLine = 0;
    currentCell = 0;
    hideAllLabels();
    typing = false;
}

void MsgCtrl::prepare(int* flags, int cellsPerLineValue, int lineCountValue, int x, int y, int z,
                      engine::Node* parent, const std::string& font, float size, float smallLineScale,
                      int speedValue) {
    // Comes before the new sizes because label slots are numbered line * cellsPerLine + cell;
    // labels made for the old width would land on the wrong cells.
    removeLabels();
    flagArray = flags;
    cellsPerLine = std::clamp(cellsPerLineValue, 0, kMaxCells);
    lines = std::clamp(lineCountValue, 0, kMaxLines);
    originX = x;
    originY = y;
    zOrder = z;
    parentNode = parent;
    fontFile = font;
    fontSize = size;
    smallScale = smallLineScale;
    resetCells();
    setSpeed(speedValue);
}

int MsgCtrl::drawText(int line, int x, int y, int cellCount) {
    if (line < 0 || line >= kMaxLines) return 0;
    const float scale = smallLine[line] ? smallScale : 1.0f;
    // The height comes from the font size, not the labels, so a line with nothing visible yet
    // takes its full room.
    const int height = static_cast<int>(scale * fontSize);
    drawCells(line, x, y, cellCount, scale);
    return height;
}
