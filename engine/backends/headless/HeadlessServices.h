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
// box shown is recorded.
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
    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    std::string clipboardText() const override { return clipboard_; }
    void startTextInput() override { textInput_ = true; }
    void stopTextInput() override { textInput_ = false; }
    bool isTextInputActive() const { return textInput_; }

    // Answers the oldest open message box, or the next one to open.
    void answerDialog(int button);
    const std::vector<Dialog>& dialogs() const { return dialogs_; }
    size_t openDialogs() const { return open_.size(); }
    // Called when a message box opens (tools print it in their trace).
    std::function<void(const Dialog&)> onDialogShown;

private:
    struct Open {
        size_t index;
        std::function<void(int)> onResult;
    };
    void deliver(Open open, int button);

    std::vector<Dialog> dialogs_;
    std::deque<Open> open_;
    std::deque<int> answers_;
    std::string clipboard_;
    bool textInput_ = false;
};

} // namespace engine
