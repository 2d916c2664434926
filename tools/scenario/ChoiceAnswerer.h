#pragma once

#include <deque>
#include <functional>
#include <string>

class AdvGame;

namespace engine {
class HeadlessHost;
class Node;
} // namespace engine

class SelectConfirmDialogLayer;

namespace scenario {

// Answers the choices of a headless run as a reader would: once the choice
// on screen takes touches, it touches the button (SELECT, SELECT2, MAPSEL)
// or the card (SELECT3, scrolling the list to it first) of the next item of
// the list, and OK when a confirmation dialog has opened.
class ChoiceAnswerer {
public:
    using Warn = std::function<void(const std::string&)>;

    ChoiceAnswerer(std::deque<int> items, Warn warn);

    // Called between frames, after the interpreter's update of `frame`.
    void afterUpdate(AdvGame& game, engine::HeadlessHost& host, long frame);
    bool hasItems() const { return !items_.empty(); }

private:
    enum class Step { Item, Confirm };
    static constexpr int kMaxDrags = 20;

    void answerSelect1(AdvGame& game, engine::HeadlessHost& host, long frame);
    void answerSelect3(AdvGame& game, engine::HeadlessHost& host, long frame);
    void confirm(SelectConfirmDialogLayer* dialog, engine::HeadlessHost& host, long frame);
    void tap(engine::HeadlessHost& host, const engine::Node& node);
    void giveUp(long frame, const std::string& why);

    std::deque<int> items_;
    Warn warn_;
    Step step_ = Step::Item;
    int drags_ = 0;
};

} // namespace scenario
