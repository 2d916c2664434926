/*
 * Feeds a queue of item indices to the choices of a running game as synthetic touches. On an
 * update, step Item touches the button or card for the front index, or drags the list towards it,
 * and step Confirm touches OK in the dialog that this opened. When something is not ready yet,
 * nothing is done and the next update tries again. An index leaves the queue once its choice is
 * answered, or with a warning when it cannot be.
 */
#include "tools/scenario/ChoiceAnswerer.h"

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Touch.h"
#include "engine/ui/TableView.h"
#include "engine/ui/Widget.h"
#include "src/platform/CommonUtil.h"
#include "src/story/AdvGame.h"
#include "src/story/ChoiceLayout.h"
#include "src/story/QuestionLayer.h"
#include "src/story/SelectConfirmDialogLayer.h"

namespace scenario {

namespace {

constexpr float kDragDistance = 300;
constexpr engine::Vec2 kCardCentre{343, 90}; // in the cell, as QuestionLayer places it

} // namespace

ChoiceAnswerer::ChoiceAnswerer(std::deque<int> items, Warn warn)
    : items_(std::move(items)), warn_(std::move(warn)) {}

void ChoiceAnswerer::afterUpdate(AdvGame& game, engine::HeadlessHost& host, long frame) {
    if (items_.empty()) return;
    switch (game.gamePhase) {
    case AdvGame::PHASE_SELECT:
    case AdvGame::PHASE_MAPSEL: answerSelect1(game, host, frame); break;
    case AdvGame::PHASE_SELECT3: answerSelect3(game, host, frame); break;
    default:
        // Outside a choice the state starts afresh, so a half-done answer or a drag count does not
        // carry over to the next one.
        step_ = Step::Item;
        drags_ = 0;
        break;
    }
}

void ChoiceAnswerer::giveUp(long frame, const std::string& why) {
    warn_("update " + std::to_string(frame) + ": " + why);
    items_.pop_front();
    step_ = Step::Item;
    drags_ = 0;
}

void ChoiceAnswerer::tap(engine::HeadlessHost& host, const engine::Node& node) {
    const engine::Vec2 at = ChoiceLayout::worldCentre(node);
    host.touchBegan(at);
    host.touchEnded(at);
}

void ChoiceAnswerer::answerSelect1(AdvGame& game, engine::HeadlessHost& host, long frame) {
    Select1& select = game.select1;
    if (step_ == Step::Confirm) {
        confirm(select.openDialog(), host, frame);
        return;
    }
    if (select.state != Select1::STATE_WAITING || select.openDialog()) return;
    const int index = items_.front();
    engine::Node* button = select.button(index);
    if (!button) {
        giveUp(frame, "the choice has no item " + std::to_string(index));
        return;
    }
    tap(host, *button);
    // Relies on the touch being handled within tap. With no dialog open, the touch itself counts
    // as the answer.
    if (select.openDialog()) {
        step_ = Step::Confirm;
    } else {
        items_.pop_front();
    }
}

void ChoiceAnswerer::answerSelect3(AdvGame& game, engine::HeadlessHost& host, long frame) {
    QuestionLayer* question = game.select3.question();
    if (step_ == Step::Confirm) {
        confirm(question ? question->openDialog() : nullptr, host, frame);
        return;
    }
    if (!question || question->state != QuestionLayer::STATE_IDLE || question->openDialog()) return;
    const int index = items_.front();
    if (index >= question->itemCount()) {
        giveUp(frame, "the question has no card " + std::to_string(index));
        return;
    }
    engine::ui::TableView& table = *question->tableView();
    // A moving list would shift the card between measuring and touching it, so wait until it
    // rests.
    if (table.isDragging() || table.isMovingByItself()) return;

    engine::ui::TableViewCell* cell = table.cellAtIndex(index);
    engine::Touch finger(0, cell ? cell->convertToWorldSpace(kCardCentre) : engine::Vec2());
    const bool inSight = cell && CommonUtil::checkTouch(&table, &finger);
    if (!inSight) {
        // Scroll as a finger would: up to reach the cards below, down for those above.
        if (++drags_ > kMaxDrags) {
            // Twenty drags have not brought the card into sight; dropping it keeps the run from
            // dragging for ever.
            giveUp(frame, "card " + std::to_string(index) + " does not scroll into sight");
            return;
        }
        const engine::Vec2 centre = ChoiceLayout::worldCentre(table);
        // World y grows upwards, so a card below the middle has the smaller y and the finger has
        // to move up.
        bool below = cell && cell->convertToWorldSpace(kCardCentre).y < centre.y;
        // With no cell for the index, the other cells tell the side: for card 5, finding one of 0
        // to 4 means it lies below, finding none means it is taken to lie above.
        for (ptrdiff_t j = 0; !cell && j < index; ++j)
            below = below || table.cellAtIndex(j) != nullptr; // cards above it are in sight
        const float direction = below ? 1.0f : -1.0f;
        const engine::Vec2 from = centre;
        const engine::Vec2 to{from.x, from.y + direction * kDragDistance};
        host.touchBegan(from);
        host.touchMoved({from.x, (from.y + to.y) / 2});
        host.touchMoved(to);
        host.touchEnded(to);
        return;
    }
    const engine::Vec2 at = cell->convertToWorldSpace(kCardCentre);
    host.touchBegan(at);
    host.touchEnded(at);
    if (question->openDialog()) {
        step_ = Step::Confirm;
        drags_ = 0;
    } else {
        giveUp(frame, "touching card " + std::to_string(index) + " asked nothing");
    }
}

void ChoiceAnswerer::confirm(SelectConfirmDialogLayer* dialog, engine::HeadlessHost& host, long frame) {
    if (!dialog) {
        giveUp(frame, "the confirmation closed before it was answered");
        return;
    }
    if (dialog->state != SelectConfirmDialogLayer::STATE_IDLE) return;
    engine::ui::Widget* ok = dialog->okButton();
    if (!ok || !ok->isVisible()) {
        giveUp(frame, "the confirmation has no OK button");
        return;
    }
    tap(host, *ok);
    // The index stayed queued until now, so a confirmation that fails drops this one in giveUp and
    // not the next.
    items_.pop_front();
    step_ = Step::Item;
    drags_ = 0;
}

} // namespace scenario
