#pragma once

#include "engine/core/HostServices.h"

struct SDL_Window;

namespace engine {

// Host services of the desktop window: SDL's message box (modal; the answer
// is delivered on the main thread at the next frame), the system clipboard
// and SDL text input.
class SdlServices final : public HostServices {
public:
    explicit SdlServices(SDL_Window* window) : window_(window) {}

    void showMessageBox(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons, std::function<void(int)> onResult) override;
    void setClipboardText(const std::string& text) override;
    std::string clipboardText() const override;
    void startTextInput() override;
    void stopTextInput() override;

private:
    SDL_Window* window_;
};

} // namespace engine
