// MsgCtrl's drawing: one label per cell, made when text first reaches the
// cell and reused, so that a frame only changes texts, colours, positions
// and visibility.
#include "src/story/MsgCtrl.h"

#include "engine/render/Label.h"
#include "src/platform/CommonUtil.h"

#include <algorithm>

namespace {

constexpr int kOutlineWidth = 3;
constexpr float kOutlineFontShrink = 4.0f;

bool isLeadByte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace

engine::Label* MsgCtrl::label(int line, int cell) const {
    return sharedLabel(line, cell).get();
}

std::shared_ptr<engine::Label> MsgCtrl::sharedLabel(int line, int cell) const {
    if (line < 0 || line >= lines || cell < 0 || cell >= cellsPerLine || labels_.empty()) return nullptr;
    const int index = line * cellsPerLine + cell;
    return labels_[static_cast<size_t>(index)];
}

engine::Label* MsgCtrl::labelFor(int line, int cell, const engine::TTFConfig& config, const std::string& text,
                                 int& firstOutOfOrder) {
    if (line < 0 || line >= lines || cell < 0 || cell >= cellsPerLine) return nullptr;
    if (labels_.empty()) {
        if (!parentNode) return nullptr;
        const int slots = lines * cellsPerLine;
        labels_.resize(static_cast<size_t>(slots));
    }
    const int index = line * cellsPerLine + cell;
    auto& slot = labels_[static_cast<size_t>(index)];
    if (!slot) {
        if (!parentNode) return nullptr;
        // Made in the style and with the text it is about to get: laid out once.
        slot = engine::Label::createWithTTF(config, text);
        slot->setVisible(false);
        parentNode->addChild(slot, zOrder);
        ++labelCount_;
        if (index < highestLabel_) firstOutOfOrder = std::min(firstOutOfOrder, index);
        highestLabel_ = std::max(highestLabel_, index);
    }
    return slot.get();
}

// Labels of one z order draw in the order they joined the parent: made all
// at once they would have joined in index order, so the later cells of a
// line and the later lines come after a label made among them.
void MsgCtrl::restampFrom(int index) {
    for (size_t i = static_cast<size_t>(index) + 1; i < labels_.size(); ++i) {
        if (labels_[i]) labels_[i]->setLocalZOrder(zOrder);
    }
}

void MsgCtrl::removeLabels() {
    for (auto& label : labels_) {
        if (label) label->removeFromParent();
    }
    forgetLabels();
}

void MsgCtrl::forgetLabels() {
    forgetDrawnLines();
    labels_.clear();
    labelCount_ = 0;
    highestLabel_ = -1;
}

void MsgCtrl::hideAllLabels() {
    forgetDrawnLines();
    for (auto& label : labels_) {
        if (label) label->setVisible(false);
    }
}

engine::TTFConfig MsgCtrl::labelConfig() const {
    return outline ? engine::TTFConfig(fontFile, fontSize - kOutlineFontShrink, kOutlineWidth)
                   : engine::TTFConfig(fontFile, fontSize);
}

void MsgCtrl::applyLabelStyle(engine::Label& label, const engine::TTFConfig& config, int line, int cell) {
    label.setTTFConfig(config);
    if (outline) {
        label.enableOutline({0, 0, 0, 255}, kOutlineWidth);
    } else {
        label.disableEffect();
    }
    const int colorIndex = cellColor[line][cell];
    const Rgba c =
        colorTable[static_cast<size_t>(colorIndex >= 0 && colorIndex < kColorCount ? colorIndex : 0)];
    label.setTextColor({c.r, c.g, c.b, c.a});
}

void MsgCtrl::forgetDrawnLines() {
    for (DrawnLine& drawn : drawn_)
        drawn.valid = false;
}

bool MsgCtrl::lineAsDrawn(int line, int x, int y, int count, float scale) {
    if (drawnStyle_.outline != outline || drawnStyle_.fontSize != fontSize ||
        drawnStyle_.colors != colorTable || drawnStyle_.fontFile != fontFile) {
        forgetDrawnLines();
        drawnStyle_ = {fontFile, fontSize, outline, colorTable};
        return false;
    }
    const DrawnLine& drawn = drawn_[static_cast<size_t>(line)];
    const auto cells = static_cast<size_t>(count);
    return drawn.valid && drawn.x == x && drawn.y == y && drawn.count == count && drawn.scale == scale &&
           std::equal(cellBytes[line], cellBytes[line] + cells, drawn.bytes) &&
           std::equal(cellColor[line], cellColor[line] + cells, drawn.colors);
}

void MsgCtrl::keepDrawnLine(int line, int x, int y, int count, float scale) {
    DrawnLine& drawn = drawn_[static_cast<size_t>(line)];
    drawn.valid = true;
    drawn.x = x;
    drawn.y = y;
    drawn.count = count;
    drawn.scale = scale;
    std::copy(cellBytes[line], cellBytes[line] + count, drawn.bytes);
    std::copy(cellColor[line], cellColor[line] + count, drawn.colors);
}

void MsgCtrl::drawCells(int line, int x, int y, int cellCount, float scale) {
    if (line < 0 || line >= kMaxLines) return;
    if (cellCount <= 0) {
        drawn_[static_cast<size_t>(line)].valid = false;
        if (engine::Label* first = label(line, 0)) first->setString(" ");
        return;
    }
    const int count = std::min(cellCount, kMaxCells);
    if (lineAsDrawn(line, x, y, count, scale)) return;
    const int originalX = x;
    const engine::TTFConfig config = labelConfig(); // once, not per cell
    int firstOutOfOrder = kMaxLines * kMaxCells;    // none
    for (int i = 0; i < count;) {
        const int first = i;
        const bool pair = isLeadByte(cellBytes[line][i]) && i + 1 < count;
        i += pair ? 2 : 1;
        // Beyond the prepared cells, or no label to draw with: parsed, not shown.
        if (first >= cellsPerLine || line >= lines || (!parentNode && labels_.empty())) continue;
        const auto* bytes = reinterpret_cast<const char*>(&cellBytes[line][first]);
        const std::string text = CommonUtil::sjisToUtf8C(bytes, static_cast<size_t>(i - first));
        engine::Label* label = labelFor(line, first, config, text, firstOutOfOrder);
        if (!label) continue;
        applyLabelStyle(*label, config, line, first);
        label->setScale(scale);
        // A space is as wide as "-", so that spaced text keeps its rhythm.
        // The "-" is measured on a label of its own: writing it into the
        // cell's label and back would lay that out twice every frame.
        const bool space = text == " ";
        label->setString(text);
        const engine::Label& measured = space ? dashLabel(label->getTTFConfig()) : *label;
        const float width = measured.getContentSize().width * scale;
        const float height = measured.getContentSize().height * scale;
        label->setPosition(static_cast<float>(x) + width / 2, static_cast<float>(y) - height / 2);
        label->setVisible(true);
        x += static_cast<int>(width);
    }
    if (firstOutOfOrder < kMaxLines * kMaxCells) restampFrom(firstOutOfOrder);
    keepDrawnLine(line, originalX, y, count, scale);
}

const engine::Label& MsgCtrl::dashLabel(const engine::TTFConfig& config) {
    if (!dashMeasure) dashMeasure = engine::Label::createWithTTF(config, "-");
    dashMeasure->setTTFConfig(config);
    return *dashMeasure;
}

void MsgCtrl::refresh() {
    const engine::TTFConfig config = labelConfig();
    const int cells = std::max(cellsPerLine, 1);
    for (size_t i = 0; i < labels_.size(); ++i) {
        if (labels_[i] && labels_[i]->isVisible())
            applyLabelStyle(*labels_[i], config, static_cast<int>(i) / cells, static_cast<int>(i) % cells);
    }
}

void MsgCtrl::setParent(engine::Node* node) {
    forgetDrawnLines();
    parentNode = node;
    for (auto& label : labels_) {
        if (!label) continue;
        label->removeFromParent(false);
        if (node) node->addChild(label, zOrder);
    }
}
