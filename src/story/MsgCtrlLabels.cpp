// MsgCtrl's drawing: one label per cell.
#include "src/story/MsgCtrl.h"

void MsgCtrl::createLabels() {}

void MsgCtrl::removeLabels() {}

void MsgCtrl::hideAllLabels() {}

void MsgCtrl::drawCells(int, int, int, int, float) {}

void MsgCtrl::applyLabelStyle(engine::Label&, int, int) {}

void MsgCtrl::refresh() {}

void MsgCtrl::setParent(engine::Node* node) {
    parentNode = node;
}
