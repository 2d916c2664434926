#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/HostServices.h"

namespace engine {

// Host services without a person in front of the screen: a message box
// waits until an answer is given (from the input script or a test), and the
// answer is delivered on the main thread at the next frame. Every message
// box shown and every address handed to the browser is recorded, and each
// is announced in the trace (see docs/hosts.md).
class HeadlessServices final : public HostServices {
public:
    struct Dialog {
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        int answer = -2; // -2 while open
    };

    void showMessageBox(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons, std::function<void(int)> onResult) override;
    void setClipboardText(const std::string& text) override;
    std::string clipboardText() const override { return clipboard_; }
    void startTextInput() override { textInput_ = true; }
    void stopTextInput() override { textInput_ = false; }
    bool isTextInputActive() const { return textInput_; }
    // Records an http or https address instead of starting a browser.
    bool openUrl(const std::string& url, std::string* error) override;

    // Answers the oldest open message box, or the next one to open.
    void answerDialog(int button);
    // Presses the cancelling button of the oldest open (or the next) box:
    // the second one, or the only one of a box with one button.
    void cancelDialog();
    const std::vector<Dialog>& dialogs() const { return dialogs_; }
    size_t openDialogs() const { return open_.size(); }
    // Called when a message box opens (tools print it in their trace).
    std::function<void(const Dialog&)> onDialogShown;

    // Addresses handed to openUrl and accepted, oldest first.
    const std::vector<std::string>& openedUrls() const { return openedUrls_; }

private:
    struct Open {
        size_t index;
        std::function<void(int)> onResult;
    };
    // Queued in place of a button index: resolved when the box is known.
    static constexpr int kCancelButton = -100;

    void deliver(Open open, int button);

    std::vector<Dialog> dialogs_;
    std::deque<Open> open_;
    std::deque<int> answers_;
    std::vector<std::string> openedUrls_;
    std::string clipboard_;
    bool textInput_ = false;
};

} // namespace engine
