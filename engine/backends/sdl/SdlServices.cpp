#include "engine/backends/sdl/SdlServices.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/core/TaskQueue.h"

namespace engine {

void SdlServices::showMessageBox(const std::string& title, const std::string& message,
                                 const std::vector<std::string>& buttons, std::function<void(int)> onResult) {
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size() && i < 3; ++i) {
        Uint32 flags = 0;
        if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i + 1 == buttons.size()) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data.push_back({flags, static_cast<int>(i), buttons[i].c_str()});
    }
    if (data.empty()) data.push_back({SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, "OK"});
    SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION,    window_,     title.c_str(), message.c_str(),
                           static_cast<int>(data.size()), data.data(), nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        logError(std::string("cannot show a message box: ") + SDL_GetError() + " (" + title + ": " + message +
                 ")");
        pressed = -1;
    }
    if (onResult) TaskQueue::main().post([cb = std::move(onResult), pressed] { cb(pressed); });
}

void SdlServices::setClipboardText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0) logWarning(std::string("clipboard: ") + SDL_GetError());
}

std::string SdlServices::clipboardText() const {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void SdlServices::startTextInput() {
    SDL_StartTextInput();
}
void SdlServices::stopTextInput() {
    SDL_StopTextInput();
}

} // namespace engine
