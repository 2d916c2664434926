#pragma once

#include <string>

#include "engine/core/HostServices.h"

struct SDL_Window;

namespace engine {

// Host services of the desktop window: SDL's message box (modal; the answer
// is delivered on the main thread at the next frame), the system clipboard,
// SDL text input, and the desktop's opener for web addresses.
class SdlServices final : public HostServices {
public:
    static constexpr const char* kDefaultOpener = "xdg-open";

    explicit SdlServices(SDL_Window* window) : window_(window) {}

    void showMessageBox(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons, std::function<void(int)> onResult) override;
    void setClipboardText(const std::string& text) override;
    std::string clipboardText() const override;
    void startTextInput() override;
    void stopTextInput() override;
    // Starts the opener with the address as its one argument, without a
    // shell, in a session of its own that outlives the program; does not
    // wait for it. False with `error` (also logged) when the address is not
    // http or https, or the opener is missing or cannot be started.
    bool openUrl(const std::string& url, std::string* error) override;

    // The program openUrl starts: a name looked up in PATH, or a path.
    void setOpenerProgram(std::string program) { opener_ = std::move(program); }
    const std::string& openerProgram() const { return opener_; }

private:
    SDL_Window* window_;
    std::string opener_ = kDefaultOpener;
};

} // namespace engine
