/*
 * Pairs message boxes with answers in the order they came, whichever arrives first: a box waits in
 * open_, or an answer waits in answers_. deliver() settles the button, records it in dialogs_ and
 * posts the callback to the main task queue instead of calling it directly. Clipboard text and
 * accepted addresses are kept in memory and traced.
 */
#include "engine/backends/headless/HeadlessServices.h"

#include "engine/core/Log.h"
#include "engine/core/TaskQueue.h"
#include "engine/core/Trace.h"

namespace engine {

namespace {
std::string boxJson(const HeadlessServices::Dialog& dialog) {
    std::string buttons = "[";
    for (size_t i = 0; i < dialog.buttons.size(); ++i) {
        if (i > 0) buttons += ',';
        buttons += TraceEvent::quote(dialog.buttons[i]);
    }
    buttons += ']';
    return "{\"title\":" + TraceEvent::quote(dialog.title) +
           ",\"message\":" + TraceEvent::quote(dialog.message) + ",\"buttons\":" + buttons + "}";
}

void traceAnswer(int button) {
    if (!Trace::enabled()) return;
    TraceEvent event;
    if (button == 0)
        event.add("answer", "ok");
    else if (button == 1)
        event.add("answer", "cancel");
    else
        event.add("answer", button);
    Trace::emit(event);
}
} // namespace

void HeadlessServices::showMessageBox(const std::string& title, const std::string& message,
                                      const std::vector<std::string>& buttons,
                                      std::function<void(int)> onResult) {
    dialogs_.push_back({title, message, buttons});
    if (Trace::enabled()) Trace::emit(TraceEvent().addJson("box", boxJson(dialogs_.back())));
    if (onDialogShown) onDialogShown(dialogs_.back());
    // An index, not a pointer: dialogs_ may move its elements as it grows.
    Open open{dialogs_.size() - 1, std::move(onResult)};
    // Answers are queued only while no box is open, so open_ and answers_ are not both filled, and
    // the next box to open takes the oldest answer.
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

void HeadlessServices::cancelDialog() {
    // The marker takes the same queue as a plain index, so a cancel given early keeps its place
    // until the box and its buttons are known.
    answerDialog(kCancelButton);
}

void HeadlessServices::deliver(Open open, int button) {
    Dialog& dialog = dialogs_[open.index];
    const int count = static_cast<int>(dialog.buttons.size());
    // One button gives 0, two or more give 1; a box without buttons also gives 1, which the range
    // check below turns into -1.
    if (button == kCancelButton) button = count == 1 ? 0 : 1;
    // An index past the buttons counts as dismissing the box.
    if (button < -1 || button >= count) button = -1;
    dialog.answer = button;
    traceAnswer(button);
    if (open.onResult) TaskQueue::main().post([cb = std::move(open.onResult), button] { cb(button); });
}

void HeadlessServices::setClipboardText(const std::string& text) {
    clipboard_ = text;
    if (Trace::enabled()) Trace::emit(TraceEvent().add("clipboard", text));
}

bool HeadlessServices::openUrl(const std::string& url, std::string* error) {
    std::string why;
    if (!isBrowserAddress(url, &why)) {
        logWarning("system browser: " + why);
        if (error) *error = why;
        return false;
    }
    openedUrls_.push_back(url);
    if (Trace::enabled()) Trace::emit(TraceEvent().add("browser", url));
    return true;
}

} // namespace engine
