#include "engine/backends/headless/HeadlessServices.h"

#include "engine/core/TaskQueue.h"

namespace engine {

void HeadlessServices::showMessageBox(const std::string& title, const std::string& message,
                                      const std::vector<std::string>& buttons,
                                      std::function<void(int)> onResult) {
    dialogs_.push_back({title, message, buttons});
    if (onDialogShown) onDialogShown(dialogs_.back());
    Open open{dialogs_.size() - 1, std::move(onResult)};
    if (!answers_.empty()) {
        int button = answers_.front();
        answers_.pop_front();
        deliver(std::move(open), button);
        return;
    }
    open_.push_back(std::move(open));
}

void HeadlessServices::answerDialog(int button) {
    if (open_.empty()) {
        answers_.push_back(button);
        return;
    }
    Open open = std::move(open_.front());
    open_.pop_front();
    deliver(std::move(open), button);
}

void HeadlessServices::deliver(Open open, int button) {
    Dialog& dialog = dialogs_[open.index];
    // An index past the buttons counts as dismissing the box.
    if (button < -1 || button >= static_cast<int>(dialog.buttons.size())) button = -1;
    dialog.answer = button;
    if (open.onResult) TaskQueue::main().post([cb = std::move(open.onResult), button] { cb(button); });
}

} // namespace engine
