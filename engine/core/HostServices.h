#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Services that differ between the window host and the headless host and that
// the game reaches without knowing which host runs: native dialogs, the
// clipboard and text input. Results are delivered on the main thread.
class HostServices {
public:
    virtual ~HostServices() = default;

    // Shows a modal message with one to three buttons; `onResult` gets the
    // index of the pressed button (or -1 when the dialog was dismissed).
    virtual void showMessageBox(const std::string& title, const std::string& message,
                                const std::vector<std::string>& buttons,
                                std::function<void(int)> onResult) = 0;
    virtual void setClipboardText(const std::string& text) = 0;
    virtual std::string clipboardText() const = 0;
    virtual void startTextInput() {}
    virtual void stopTextInput() {}
    // Hands an http or https address to the system browser (the window host
    // starts the desktop's opener detached; the headless host records it).
    // False, with `error` set, for any other address or when no opener runs.
    virtual bool openUrl(const std::string& url, std::string* error);
    // Whether `url` may go to the system browser: "http://" or "https://"
    // (any case) with a host, and no control characters. False with `error`
    // saying why.
    static bool isBrowserAddress(const std::string& url, std::string* error);

    // The host that runs now; never null (a host that has not installed its
    // own gets a quiet one that answers every dialog with -1 and keeps the
    // clipboard in memory).
    static HostServices& current();
    static void install(HostServices* services);
};

} // namespace engine
