// MsgCtrl's drawing: one label per cell, created once and reused, so that a
// frame only changes texts, colours, positions and visibility.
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

void MsgCtrl::createLabels() {
    if (!parentNode) return;
    const engine::TTFConfig config(fontFile, fontSize);
    for (int l = 0; l < lines; ++l) {
        for (int c = 0; c < cellsPerLine; ++c) {
            auto label = engine::Label::createWithTTF(config, "");
            label->setVisible(false);
            parentNode->addChild(label, zOrder);
            labels[l][c] = std::move(label);
        }
    }
}

void MsgCtrl::removeLabels() {
    for (auto& line : labels) {
        for (auto& label : line) {
            if (label) label->removeFromParent();
            label.reset();
        }
    }
}

void MsgCtrl::forgetLabels() {
    for (auto& line : labels) {
        for (auto& label : line)
            label.reset();
    }
}

void MsgCtrl::hideAllLabels() {
    for (auto& line : labels) {
        for (auto& label : line) {
            if (label) label->setVisible(false);
        }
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

void MsgCtrl::drawCells(int line, int x, int y, int cellCount, float scale) {
    if (cellCount <= 0) {
        if (labels[line][0]) labels[line][0]->setString(" ");
        return;
    }
    const int count = std::min(cellCount, kMaxCells);
    const engine::TTFConfig config = labelConfig(); // once, not per cell
    for (int i = 0; i < count;) {
        const int first = i;
        const bool pair = isLeadByte(cellBytes[line][i]) && i + 1 < count;
        i += pair ? 2 : 1;
        engine::Label* label = first < cellsPerLine ? labels[line][first].get() : nullptr;
        if (!label) continue; // beyond the created labels: parsed, not shown
        const auto* bytes = reinterpret_cast<const char*>(&cellBytes[line][first]);
        const std::string text = CommonUtil::sjisToUtf8C(bytes, static_cast<size_t>(i - first));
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
}

const engine::Label& MsgCtrl::dashLabel(const engine::TTFConfig& config) {
    if (!dashMeasure) dashMeasure = engine::Label::createWithTTF(config, "-");
    dashMeasure->setTTFConfig(config);
    return *dashMeasure;
}

void MsgCtrl::refresh() {
    const engine::TTFConfig config = labelConfig();
    for (int l = 0; l < kMaxLines; ++l) {
        for (int c = 0; c < kMaxCells; ++c) {
            if (labels[l][c] && labels[l][c]->isVisible()) applyLabelStyle(*labels[l][c], config, l, c);
        }
    }
}

void MsgCtrl::setParent(engine::Node* node) {
    parentNode = node;
    for (auto& line : labels) {
        for (auto& label : line) {
            if (!label) continue;
            label->removeFromParent(false);
            if (node) node->addChild(label, zOrder);
        }
    }
}
